// A program started by a test (the toy itself, a tray host, a compositor): its own
// environment changes, its output to a file, and the ways a test ends it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ChildOptions {
    // "NAME=VALUE" sets a variable, a bare "NAME" removes it.
    std::vector<std::string> env;
    // stdout and stderr go here; empty: /dev/null.
    std::string output_file;
};

class ChildProcess {
public:
    ChildProcess() = default;
    explicit ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options = {});
    // A child still running gets SIGTERM, and SIGKILL if it ignores it.
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool running();
    void signal(int sig);
    // The exit code (128 + signal number when a signal ended it) once it has ended within
    // the time, else -1.
    int wait_exit(double seconds);
    // SIGTERM, then wait_exit.
    int stop(double seconds = 15);
    // What it wrote so far (with an output file).
    std::string output() const;
    // Whether the output holds `needle` within the time; false at once when it ended without.
    bool wait_for_output(const std::string& needle, double seconds);

private:
    void end_now();

    pid_t pid_ = -1;
    bool ended_ = false;
    int exit_code_ = -1;
    std::string output_file_;
};
