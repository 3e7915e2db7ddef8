// The record behind X11Display, for the files of this backend.
#pragma once

#include <X11/Xlib.h>

struct X11Display {
    Display* display;
    // The event XFixes sends when the compositor's selection changes hands; -1 until watched.
    int compositor_event_type = -1;
};
