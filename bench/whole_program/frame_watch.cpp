// Counts the frames a program presents on an X display, from outside the program: a change
// of a top-level window's contents raises a damage event (taken away at once, so the next
// change raises another), and the events of one frame (the shape, the image) come within a
// few milliseconds of server time. Watches windows of one WM_CLASS. A watcher kept off the
// processor for more than a frame counts low.
//
//   bench_frame_watch CLASS [PID_FILE]
//
// Prints "ready" once it watches, "first_frame_at SECONDS" (CLOCK_REALTIME, since the epoch)
// when the first frame of a CLASS window arrives, and "mark SECONDS FRAMES" on every SIGUSR1
// (SECONDS on CLOCK_MONOTONIC). Ends on SIGTERM or when the display goes. With PID_FILE (the
// program's process id, written once it is started) it also prints "first_frame_cpu_ms MS":
// the processor time the program had used when its first frame arrived.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

namespace {

// Frames start at least 16 ms apart; the events of one frame can spread over several
// milliseconds of server time. A frame is counted at an event 12 ms or more after the first
// event of the frame before.
constexpr unsigned long kNextFrameMs = 12;

double clock_seconds(clockid_t id) {
    timespec t{};
    clock_gettime(id, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

struct Watched {
    Damage damage = 0;
    bool checked = false;  // class read once it was set
    bool match = false;
};

std::string class_of(Display* d, Window w) {
    XClassHint hint{};
    if (!XGetClassHint(d, w, &hint)) return {};
    std::string name = hint.res_class ? hint.res_class : "";
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return name;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

// utime + stime of every thread of the process named in the file, in milliseconds; -1 when
// the file or the process is not there.
long process_cpu_ms(const std::string& pid_file) {
    FILE* f = std::fopen(pid_file.c_str(), "r");
    if (!f) return -1;
    long pid = 0;
    const bool read = std::fscanf(f, "%ld", &pid) == 1;
    std::fclose(f);
    if (!read || pid <= 0) return -1;
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* s = std::fopen(path.c_str(), "r");
    if (!s) return -1;
    char line[1024] = {};
    const bool got = std::fgets(line, sizeof line, s) != nullptr;
    std::fclose(s);
    const char* after_name = got ? std::strrchr(line, ')') : nullptr;
    if (!after_name) return -1;
    // Fields after the name: state is the 3rd of the line, utime the 14th and stime the 15th.
    unsigned long utime = 0, stime = 0;
    if (std::sscanf(after_name + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return -1;
    return static_cast<long>((utime + stime) * 1000 / static_cast<unsigned long>(sysconf(_SC_CLK_TCK)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s WM_CLASS [PID_FILE]\n", argv[0]);
        return 2;
    }
    const std::string wanted = argv[1];
    const std::string pid_file = argc == 3 ? argv[2] : "";
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "frame_watch: cannot open the display\n");
        return 1;
    }
    int damage_event = 0, damage_error = 0;
    if (!XDamageQueryExtension(d, &damage_event, &damage_error)) {
        std::fprintf(stderr, "frame_watch: the display has no DAMAGE extension\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);  // windows vanish between an event and our request
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);

    std::map<Window, Watched> windows;
    auto watch = [&](Window w) {
        if (windows.count(w)) return;
        // One event until the damage is taken away again: a frame's many rectangles would
        // flood the server (and load it) as raw reports.
        windows[w] = Watched{XDamageCreate(d, w, XDamageReportNonEmpty)};
    };
    Window root_return, parent, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, root, &root_return, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) watch(children[i]);
        if (children) XFree(children);
    }
    XFlush(d);

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGUSR1);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int sfd = signalfd(-1, &signals, SFD_CLOEXEC);
    XSync(d, False);
    std::printf("ready\n");
    std::fflush(stdout);

    long frames = 0;
    bool first_seen = false;
    bool have_frame = false;
    unsigned long frame_start = 0;
    auto drain = [&] {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == CreateNotify) {
                watch(e.xcreatewindow.window);
            } else if (e.type == DestroyNotify) {
                windows.erase(e.xdestroywindow.window);
            } else if (e.type == damage_event + XDamageNotify) {
                const auto& de = reinterpret_cast<const XDamageNotifyEvent&>(e);
                auto it = windows.find(de.drawable);
                if (it == windows.end()) continue;
                XDamageSubtract(d, it->second.damage, None, None);
                if (!it->second.checked) {
                    const std::string c = class_of(d, de.drawable);
                    if (!c.empty()) {
                        it->second.checked = true;
                        it->second.match = c == wanted;
                    }
                }
                if (!it->second.match) continue;
                if (!first_seen) {
                    first_seen = true;
                    std::printf("first_frame_at %.6f\n", clock_seconds(CLOCK_REALTIME));
                    if (!pid_file.empty()) std::printf("first_frame_cpu_ms %ld\n", process_cpu_ms(pid_file));
                    std::fflush(stdout);
                }
                if (!have_frame || de.timestamp - frame_start >= kNextFrameMs) {
                    ++frames;
                    frame_start = de.timestamp;
                    have_frame = true;
                }
            }
        }
    };
    for (;;) {
        drain();
        pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {sfd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[0].revents & (POLLERR | POLLHUP)) break;
        if (fds[1].revents & POLLIN) {
            signalfd_siginfo info{};
            if (read(sfd, &info, sizeof info) != sizeof info) continue;
            if (info.ssi_signo != SIGUSR1) break;
            // Count what the server has already sent before the mark.
            XSync(d, False);
            drain();
            std::printf("mark %.3f %ld\n", clock_seconds(CLOCK_MONOTONIC), frames);
            std::fflush(stdout);
        }
    }
    XCloseDisplay(d);
    return 0;
}
