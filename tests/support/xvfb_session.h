// An Xvfb of the test's own, on a display number the server picks, optionally with a
// compositor, for tests and benchmarks of windows. Sets DISPLAY while it lives.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

class XvfbSession {
public:
    explicit XvfbSession(const std::string& screen = "1280x800x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        server_ = fork();
        if (server_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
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

    ~XvfbSession() {
        for (pid_t p : children_) stop(p);
        if (had_display_) setenv("DISPLAY", old_display_.c_str(), 1);
        else unsetenv("DISPLAY");
        if (read_fd_ >= 0) close(read_fd_);
        stop(server_);
    }

    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    bool ok() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

    // Starts a program on this display (a compositor, ...); it ends with the session.
    bool start(const std::vector<std::string>& argv, double settle_seconds = 0.5) {
        pid_t p = fork();
        if (p == 0) {
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        if (p < 0) return false;
        children_.push_back(p);
        std::this_thread::sleep_for(std::chrono::duration<double>(settle_seconds));
        int status = 0;
        return waitpid(p, &status, WNOHANG) == 0;  // still running
    }

    // Runs a command line on this display and waits for it; its exit status.
    static int run(const std::string& command) {
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    static void stop(pid_t p) {
        if (p <= 0) return;
        kill(p, SIGTERM);
        waitpid(p, nullptr, 0);
    }

    pid_t server_ = -1;
    int read_fd_ = -1;
    std::string name_;
    std::string old_display_;
    bool had_display_ = false;
    std::vector<pid_t> children_;
};
