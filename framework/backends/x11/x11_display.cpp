#include "framework/backends/x11/x11_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <cmath>

#include "framework/backends/x11/x11_connection_loss.h"
#include "framework/backends/x11/x11_display_record.h"

X11DisplayPtr open_x11_display() {
    // Other threads hold connections of their own; Xlib's shared state needs this.
    XInitThreads();
    Display* d = XOpenDisplay(nullptr);
    if (!d) return nullptr;
    end_process_on_x11_connection_loss(d);
    return X11DisplayPtr(new X11Display{d});
}

void close_x11_display(X11Display* display) {
    if (!display) return;
    XCloseDisplay(display->display);
    delete display;
}

void* x11_native_display(X11Display& display) { return display.display; }

namespace {
// Structure events come for a window itself too; only those about another one count.
void stacking_event(Window event_window, Window subject, bool override_redirect, bool mapped, WindowEvent* out) {
    if (event_window == subject) return;
    out->kind = WindowEventKind::stacking;
    out->subject = subject;
    out->override_redirect = override_redirect;
    out->mapped = mapped;
}
}  // namespace

bool next_x11_event(X11Display& x, WindowEvent* out) {
    if (XPending(x.display) == 0) return false;
    XEvent e;
    XNextEvent(x.display, &e);
    *out = WindowEvent{};
    out->window = e.xany.window;
    if (e.type == x.compositor_event_type) {
        out->kind = WindowEventKind::compositor;
        return true;
    }
    switch (e.type) {
    case ButtonPress:
    case ButtonRelease:
        out->kind = e.type == ButtonPress ? WindowEventKind::button_press : WindowEventKind::button_release;
        out->button = static_cast<int>(e.xbutton.button);
        break;
    case KeyPress:
        out->kind = XLookupKeysym(&e.xkey, 0) == XK_Escape ? WindowEventKind::escape_key : WindowEventKind::other_key;
        break;
    // A child of the watched root: another top-level window changed.
    case ConfigureNotify:
        stacking_event(e.xconfigure.event, e.xconfigure.window, e.xconfigure.override_redirect, true, out);
        break;
    case MapNotify:
        stacking_event(e.xmap.event, e.xmap.window, e.xmap.override_redirect, true, out);
        break;
    case UnmapNotify:
        stacking_event(e.xunmap.event, e.xunmap.window, false, false, out);
        break;
    case DestroyNotify:
        stacking_event(e.xdestroywindow.event, e.xdestroywindow.window, false, false, out);
        break;
    case Expose:
        // One repaint for a burst of exposures.
        out->kind = e.xexpose.count == 0 ? WindowEventKind::expose : WindowEventKind::other;
        break;
    default:
        break;
    }
    return true;
}

void wait_for_x11_events(X11Display& x, double timeout_seconds) {
    XFlush(x.display);
    if (XPending(x.display) > 0 || timeout_seconds <= 0) return;
    pollfd fd{ConnectionNumber(x.display), POLLIN, 0};
    // To the deadline itself: whole milliseconds rounded up lose a frame in every few.
    const double whole = std::floor(timeout_seconds);
    const timespec timeout{static_cast<time_t>(whole), static_cast<long>((timeout_seconds - whole) * 1e9)};
    ppoll(&fd, 1, &timeout, nullptr);
}

void flush_x11(X11Display& x) { XFlush(x.display); }

void watch_x11_stacking(X11Display& x) {
    XSelectInput(x.display, DefaultRootWindow(x.display), SubstructureNotifyMask);
}

// A client's resources share the bits above the server's resource mask, which is
// 0x1FFFFF unless the server was started for more than 256 clients.
bool x11_same_client(unsigned long a, unsigned long b) { return (a >> 21) == (b >> 21); }

void sync_x11(X11Display& x) { XSync(x.display, False); }

void grab_x11_pointer(X11Display& x, unsigned long window) {
    XGrabPointer(x.display, window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                 GrabModeAsync, None, None, CurrentTime);
}

void ungrab_x11_pointer(X11Display& x) { XUngrabPointer(x.display, CurrentTime); }

void focus_x11_window(X11Display& x, unsigned long window, bool only_if_unfocused) {
    if (only_if_unfocused) {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(x.display, &focus, &revert);
        if (focus != None && focus != PointerRoot && focus != DefaultRootWindow(x.display)) return;
    }
    XSetInputFocus(x.display, window, RevertToPointerRoot, CurrentTime);
}
