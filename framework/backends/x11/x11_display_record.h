// The record behind X11Display, for the files of this backend.
#pragma once

#include <X11/Xlib.h>

struct X11Display {
    Display* display;
};
