/*
 * Reads the pointer through Xlib and gives its position in the coordinates of the default screen's
 * root window.
 */
#include "framework/backends/x11/x11_cursor_position.h"

#include <X11/Xlib.h>

bool x11_query_cursor_position(void* context, int& x, int& y) {
    auto* display = static_cast<Display*>(context);
    if (!display) return false;
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &window_x, &window_y,
                       &mask))
        return false;
    // These are the root coordinates, not the window ones, so the position is the same whichever
    // window holds the pointer.
    x = root_x;
    y = root_y;
    return true;
}
