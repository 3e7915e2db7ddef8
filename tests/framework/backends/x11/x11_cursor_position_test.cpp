#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "framework/windows/cursor_position.h"
#include "framework/backends/x11/x11_cursor_position.h"

namespace {

// An Xvfb of its own on a free display number, which the server picks (-displayfd).
class OwnXvfb {
public:
    OwnXvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The number ends with a newline; the pipe stays open while the server runs, as a
        // closed pipe would make its write fail and the server exit.
        read_fd_ = fds[0];
        std::string number;
        char c;
        while (read(read_fd_, &c, 1) == 1 && c != '\n') number += c;
        if (!number.empty()) name_ = ":" + number;
    }
    ~OwnXvfb() {
        if (read_fd_ >= 0) close(read_fd_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    int read_fd_ = -1;
    std::string name_;
};

TEST(X11Cursor, QueryAnswersThePointerPositionOnTheRootWindow) {
    OwnXvfb server;
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(display, nullptr) << server.name();

    set_cursor_position_query(&x11_query_cursor_position, display);
    const int points[][2] = {{123, 45}, {0, 0}, {799, 599}};
    for (const auto& p : points) {
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, p[0], p[1]);
        XSync(display, False);
        int x = -1, y = -1;
        ASSERT_TRUE(query_cursor_position(x, y));
        EXPECT_EQ(x, p[0]);
        EXPECT_EQ(y, p[1]);
    }
    set_cursor_position_query(nullptr, nullptr);
    XCloseDisplay(display);
}

}  // namespace
