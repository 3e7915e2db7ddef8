/*
 * Starts a program with fork and execvp; the child applies its environment changes and sends
 * stdout and stderr to one file before the exec, and the parent keeps the pid. wait_exit polls
 * waitpid with WNOHANG through wait_until and caches the exit code once the child is reaped, so
 * running, stop, end_now and the destructor all go through it and never wait twice on the same
 * pid. end_now, reached from the destructor and the move assignment, sends SIGTERM, waits five
 * seconds, then falls back to SIGKILL.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/support/x_windows.h"

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options)
    : output_file_(options.output_file) {
    // An empty argv leaves pid_ at -1, so started() is false and the other methods do nothing.
    if (argv.empty()) return;
    pid_ = fork();
    if (pid_ != 0) return;
    // Only the child gets here, so these calls change its environment and not the test's; "A=b=c"
    // sets A to "b=c".
    for (const std::string& e : options.env) {
        const size_t eq = e.find('=');
        if (eq == std::string::npos) unsetenv(e.c_str());
        else setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
    }
    const std::string out = options.output_file.empty() ? "/dev/null" : options.output_file;
    // If the open fails, the child keeps the inherited stdout and stderr.
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails, so wait_exit reports 127.
    _exit(127);
}

ChildProcess::~ChildProcess() { end_now(); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The child this object held is ended before it takes the other's.
        end_now();
        pid_ = other.pid_;
        ended_ = other.ended_;
        exit_code_ = other.exit_code_;
        output_file_ = std::move(other.output_file_);
        // The source's destructor then leaves the moved child alone.
        other.pid_ = -1;
    }
    return *this;
}

void ChildProcess::end_now() {
    if (pid_ <= 0 || ended_) return;
    // stop returns -1 when the child has not ended within 5 seconds.
    if (stop(5) < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    ended_ = true;
}

// wait_exit(0) asks waitpid once, and reaps the child if it has ended.
bool ChildProcess::running() { return started() && wait_exit(0) < 0; }

void ChildProcess::signal(int sig) {
    if (started() && !ended_) kill(pid_, sig);
}

int ChildProcess::wait_exit(double seconds) {
    if (!started()) return -1;
    if (ended_) return exit_code_;
    int status = 0;
    if (!wait_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, seconds)) return -1;
    ended_ = true;
    // A child ended by SIGTERM (15) gives 143.
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exit_code_;
}

int ChildProcess::stop(double seconds) {
    signal(SIGTERM);
    return wait_exit(seconds);
}

std::string ChildProcess::output() const {
    std::ifstream in(output_file_);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool ChildProcess::wait_for_output(const std::string& needle, double seconds) {
    const auto holds = [&] { return output().find(needle) != std::string::npos; };
    // Stops early once the child has ended; the final check still sees output written just before
    // exit.
    wait_until([&] { return holds() || !running(); }, seconds);
    return holds();
}
