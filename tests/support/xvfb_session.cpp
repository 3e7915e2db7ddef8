#include "tests/support/xvfb_session.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

XvfbSession::XvfbSession(const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    server_ = fork();
    if (server_ == 0) {
        // A test that dies (an abort, a fatal critical) takes its server along: a server left
        // behind keeps the runner waiting on its copy of the test's output.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        // -noreset: the server stays up when its last client leaves, as a desktop's does.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // The pipe stays open while the server runs: a closed pipe would fail its write.
    read_fd_ = fds[0];
    std::string number;
    char c;
    while (read(read_fd_, &c, 1) == 1 && c != '\n') number += c;
    if (number.empty()) return;
    name_ = ":" + number;
    if (const char* old = std::getenv("DISPLAY")) old_display_ = old;
    had_display_ = std::getenv("DISPLAY") != nullptr;
    setenv("DISPLAY", name_.c_str(), 1);
}

XvfbSession::~XvfbSession() {
    children_.clear();
    if (had_display_) setenv("DISPLAY", old_display_.c_str(), 1);
    else unsetenv("DISPLAY");
    if (read_fd_ >= 0) close(read_fd_);
    if (server_ > 0) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
}

bool XvfbSession::start(const std::vector<std::string>& argv, double settle_seconds) {
    auto child = std::make_unique<ChildProcess>(argv);
    if (!child->started()) return false;
    std::this_thread::sleep_for(std::chrono::duration<double>(settle_seconds));
    const bool running = child->running();
    children_.push_back(std::move(child));
    return running;
}
