// What our windows tell a window manager, pager or taskbar about themselves.
#pragma once

#include <X11/Xlib.h>

// Class and title (also as UTF-8 _NET_WM_NAME); above normal windows, out of taskbars and
// pagers, a utility window. Windows that get no frame from a window manager still carry
// them, for the pagers and taskbars that list every window.
void set_window_manager_hints(Display* d, Window w, const char* class_name, const char* title);
