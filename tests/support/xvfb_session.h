// An Xvfb of the test's own, on a display number the server picks, optionally with a
// compositor or a tray host, for tests and benchmarks of windows. Sets DISPLAY while it lives.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/x_windows.h"

class XvfbSession {
public:
    explicit XvfbSession(const std::string& screen = "1280x800x24");
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    bool ok() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

    // Starts a program on this display (a compositor, ...); it ends with the session.
    // Whether it still runs after the settling time.
    bool start(const std::vector<std::string>& argv, double settle_seconds = 0.5);

    // Runs a command line on this display and waits for it; its exit status.
    static int run(const std::string& command) { return run_command(command); }

private:
    pid_t server_ = -1;
    int read_fd_ = -1;
    std::string name_;
    std::string old_display_;
    bool had_display_ = false;
    std::vector<std::unique_ptr<ChildProcess>> children_;
};
