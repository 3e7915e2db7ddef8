// One X connection of the program (the character thread has its own) and its events.
// No X11 header is needed to use it.
#pragma once

#include <memory>

#include "framework/windows/window_event.h"

struct X11Display;
void close_x11_display(X11Display* display);
struct X11DisplayCloser {
    void operator()(X11Display* display) const { close_x11_display(display); }
};
using X11DisplayPtr = std::unique_ptr<X11Display, X11DisplayCloser>;

// The display named by DISPLAY; null when there is none.
X11DisplayPtr open_x11_display();
// The Xlib Display*, for backend code that takes it as an opaque context.
void* x11_native_display(X11Display& display);

// Reports every top-level window's map, unmap and configure as stacking events.
void watch_x11_stacking(X11Display& display);
// True when both windows were made by the same client (connection).
bool x11_same_client(unsigned long a, unsigned long b);

// Takes the next waiting event; false when none waits.
bool next_x11_event(X11Display& display, WindowEvent* event);
// Sends what is buffered, then sleeps until an event arrives or the timeout passes.
void wait_for_x11_events(X11Display& display, double timeout_seconds);
void flush_x11(X11Display& display);
// Sends what is buffered and waits until the server has done it.
void sync_x11(X11Display& display);

// All pointer events go to the window while a button is held over it.
void grab_x11_pointer(X11Display& display, unsigned long window);
void ungrab_x11_pointer(X11Display& display);
// Gives the window the keyboard focus; only_if_unfocused leaves a focused application alone.
void focus_x11_window(X11Display& display, unsigned long window, bool only_if_unfocused);
