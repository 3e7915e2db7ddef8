/*
 * Opens a short-lived connection to the default display, reads the default screen's size in pixels
 * and closes it; false when opening fails.
 */
#include "framework/windows/desktop_size.h"

#include <X11/Xlib.h>

#include "framework/backends/x11/x11_connection_loss.h"

bool query_desktop_size(int* width, int* height) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    end_process_on_x11_connection_loss(d);
    const int screen = DefaultScreen(d);
    *width = DisplayWidth(d, screen);
    *height = DisplayHeight(d, screen);
    XCloseDisplay(d);
    return true;
}
