// A per-pixel-alpha widget window of the overlay: borderless, above normal windows, no
// taskbar entry, showing a premultiplied image with a whole-window alpha on top.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct WidgetWindowConfig {
    std::string class_name;  // also the title
    int x = 187, y = 50, width = 20, height = 20;
    unsigned long owner = 0;  // the window that owns this one (the panel); 0 for none
};

class WidgetWindow {
public:
    virtual ~WidgetWindow() = default;
    virtual unsigned long id() const = 0;
    // The image shown from now on: premultiplied B, G, R, A bytes, top row first. The window
    // takes its size; clicks reach it only where the image is not transparent.
    virtual void SetImage(const std::uint32_t* pixels, int width, int height) = 0;
    // Shows the image at (x, y) with the whole-window alpha (255 as drawn); alpha 0 hides the
    // window, so it takes no clicks. Only a change reaches the window system.
    virtual void Draw(int x, int y, std::uint8_t alpha) = 0;
    // All pointer events go to this window until the release.
    virtual void CapturePointer() = 0;
    virtual void ReleasePointer() = 0;
    // False once the capture has ended without ReleasePointer: the window was hidden or
    // unmapped, or the window system took the pointer back. Its release then goes elsewhere
    // or nowhere, so whoever holds the widget must let go of it.
    virtual bool HoldsPointer() const = 0;
};

using WidgetWindowPtr = std::unique_ptr<WidgetWindow>;

// A window with no window system behind it (headless sessions and logic tests): it keeps
// what it was asked to show, and counts the changes a real one would send.
class NullWidgetWindow final : public WidgetWindow {
public:
    explicit NullWidgetWindow(const WidgetWindowConfig& config);
    unsigned long id() const override { return id_; }
    void SetImage(const std::uint32_t* pixels, int width, int height) override;
    void Draw(int x, int y, std::uint8_t alpha) override;
    void CapturePointer() override { captured = true; }
    void ReleasePointer() override { captured = false; }
    bool HoldsPointer() const override { return captured; }

    WidgetWindowConfig config;
    int x = 0, y = 0, width = 0, height = 0;
    int alpha = 0;
    bool shown = false;
    bool captured = false;  // hiding the window ends it, as unmapping does on a real one; a test
                            // clears it to stand for the window system taking the pointer back
    int changes = 0;  // requests a window system would have had

private:
    unsigned long id_;
};

// Makes the widget windows of the session's window system.
using WidgetWindowMaker = std::function<WidgetWindowPtr(const WidgetWindowConfig&)>;
