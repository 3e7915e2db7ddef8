// A plain window covering the test's screen below everything, in a desktop colour, which
// records the clicks that reach it and tells how the server stacks and places windows.
#pragma once

#include <vector>

typedef struct _XDisplay Display;

class DesktopWindow {
public:
    explicit DesktopWindow(unsigned long colour = 0x336699);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    Display* display() const { return display_; }
    // Clicks received since the last call.
    int clicks();
    bool viewable(unsigned long window);
    void position(unsigned long window, int* x, int* y);
    // The top-level windows, bottom first.
    std::vector<unsigned long> stacking();

private:
    Display* display_ = nullptr;
    unsigned long window_ = 0;
};
