/*
 * Opens its own X connection and maps a borderless window the size of the default screen that
 * listens for button presses and exposure; the other methods query the server through that same
 * connection. If no display opens, display_ stays null and no window is made.
 */
#include "tests/support/desktop_window.h"

#include <X11/Xlib.h>

DesktopWindow::DesktopWindow(unsigned long colour) {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, DisplayWidth(display_, screen),
                                  DisplayHeight(display_, screen), 0, 0, colour);
    XSelectInput(display_, window_, ButtonPressMask | ExposureMask);
    XMapWindow(display_, window_);
    // Waits until the server has handled the create and map requests.
    XSync(display_, False);
}

DesktopWindow::~DesktopWindow() {
    if (display_) XCloseDisplay(display_);
}

int DesktopWindow::clicks() {
    int n = 0;
    // The sync pulls in events the server already has; exposure events are drained but not
    // counted.
    XSync(display_, False);
    while (XPending(display_)) {
        XEvent e;
        XNextEvent(display_, &e);
        n += e.type == ButtonPress;
    }
    return n;
}

bool DesktopWindow::viewable(unsigned long window) {
    XWindowAttributes a;
    return XGetWindowAttributes(display_, window, &a) && a.map_state == IsViewable;
}

void DesktopWindow::position(unsigned long window, int* x, int* y) {
    XWindowAttributes a;
    XGetWindowAttributes(display_, window, &a);
    *x = a.x;
    *y = a.y;
}

std::vector<unsigned long> DesktopWindow::stacking() {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    // XQueryTree lists the root's children bottom first; its buffer is freed with XFree.
    XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &n);
    std::vector<unsigned long> out(children, children + n);
    if (children) XFree(children);
    return out;
}
