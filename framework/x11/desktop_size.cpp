/*
 * Reads the default screen's size in pixels over a brief X display connection; false when no
 * display opens.
 */
#include "framework/desktop_size.h"

#include <X11/Xlib.h>

bool query_desktop_size(int* width, int* height) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    const int screen = DefaultScreen(d);
    *width = DisplayWidth(d, screen);
    *height = DisplayHeight(d, screen);
    XCloseDisplay(d);
    return true;
}
