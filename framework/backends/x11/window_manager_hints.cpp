/*
 * Writes the hints each window carries: one string as both instance and class name, the title both
 * as the legacy name and as UTF-8 _NET_WM_NAME, and the EWMH state and type atoms.
 */
#include "framework/backends/x11/window_manager_hints.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstring>

namespace {
Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }
}  // namespace

void set_window_manager_hints(Display* d, Window w, const char* class_name, const char* title) {
    XClassHint class_hint;
    class_hint.res_name = const_cast<char*>(class_name);
    class_hint.res_class = const_cast<char*>(class_name);
    XSetClassHint(d, w, &class_hint);
    XStoreName(d, w, title);
    // The title must be non-null and NUL-terminated, since its length comes from strlen.
    XChangeProperty(d, w, atom(d, "_NET_WM_NAME"), atom(d, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), static_cast<int>(std::strlen(title)));
    // PropModeReplace sets the whole state list, so any state set before is dropped, and the count
    // of 3 must match this array.
    Atom states[] = {atom(d, "_NET_WM_STATE_ABOVE"), atom(d, "_NET_WM_STATE_SKIP_TASKBAR"),
                     atom(d, "_NET_WM_STATE_SKIP_PAGER")};
    XChangeProperty(d, w, atom(d, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states), 3);
    Atom type = atom(d, "_NET_WM_WINDOW_TYPE_UTILITY");
    XChangeProperty(d, w, atom(d, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
}
