// Announces a work area on an X display as a window manager would (Xvfb has none):
// _NET_SUPPORTING_WM_CHECK, _NET_SUPPORTED with _NET_WORKAREA, and the area itself.
// Usage: announce_work_area x y width height   (on $DISPLAY)
// It stays connected until killed or the server ends: Xvfb clears the root window's
// properties when its last client leaves.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: announce_work_area x y width height\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "announce_work_area: no display\n");
        return 1;
    }
    Window root = DefaultRootWindow(display);
    auto atom = [&](const char* name) { return XInternAtom(display, name, False); };
    // The root window serves as the manager's check window: it names itself.
    Window check = root;
    XChangeProperty(display, root, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&check), 1);
    Atom supported[] = {atom("_NET_WORKAREA"), atom("_NET_CURRENT_DESKTOP"), atom("_NET_SUPPORTING_WM_CHECK")};
    XChangeProperty(display, root, atom("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(supported), 3);
    long desktop = 0;
    XChangeProperty(display, root, atom("_NET_CURRENT_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&desktop), 1);
    XChangeProperty(display, root, atom("_NET_NUMBER_OF_DESKTOPS"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&(desktop = 1)), 1);
    long area[4];
    for (int i = 0; i < 4; ++i) area[i] = std::atol(argv[i + 1]);
    XChangeProperty(display, root, atom("_NET_WORKAREA"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(area), 4);
    XSync(display, False);
    std::printf("announced\n");
    std::fflush(stdout);
    XEvent event;
    for (;;) XNextEvent(display, &event);  // ends with the connection
}
