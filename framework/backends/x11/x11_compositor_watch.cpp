#include "framework/backends/x11/x11_compositor_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <string>

#include "framework/backends/x11/x11_display_record.h"

bool watch_x11_compositor(X11Display& x) {
    Display* d = x.display;
    int event_base = 0, error_base = 0;
    if (!XFixesQueryExtension(d, &event_base, &error_base)) return false;
    int major = 0, minor = 0;
    // Selection events came with version 1; the client must say which version it speaks.
    if (!XFixesQueryVersion(d, &major, &minor) || major < 1) return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(d));
    // A compositor that quits, crashes or closes its owner window ends its ownership
    // without setting a new owner: all three are watched.
    XFixesSelectSelectionInput(d, DefaultRootWindow(d), XInternAtom(d, name.c_str(), False),
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    x.compositor_event_type = event_base + XFixesSelectionNotify;
    return true;
}
