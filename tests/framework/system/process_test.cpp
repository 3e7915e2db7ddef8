// The system services that deal with processes: children start with a clean signal set-up,
// and a termination request ends the program even when nothing answers it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "framework/system/process_spawn.h"
#include "framework/system/termination_requests.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The value of a "Name:\tvalue" line of /proc/<pid>/status.
std::string status_field(const std::string& status, const std::string& name) {
    const auto at = status.find("\n" + name + ":");
    if (at == std::string::npos) return "(missing)";
    const auto start = status.find_first_not_of(" \t", at + name.size() + 2);
    return status.substr(start, status.find('\n', start) - start);
}

// The program holds its termination signals back in every thread and libraries ignore
// SIGPIPE; a child started from such a process must still block and ignore nothing.
TEST(DetachedProcess, StartsWithNoSignalBlockedOrIgnored) {
    sigset_t held, saved;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) sigaddset(&held, sig);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &held, &saved), 0);
    struct sigaction ignore {}, saved_pipe {}, saved_usr2 {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved_pipe);
    sigaction(SIGUSR2, &ignore, &saved_usr2);

    char tmpl[] = "/tmp/wobbleto-spawn-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string out = std::string(tmpl) + "/status";
    // exec: the status is read by the process we started itself (a shell's own status, read
    // by its child, shows the signals it blocks while forking). The last line ends it.
    std::string why;
    ASSERT_TRUE(start_detached_process({"sh", "-c", "exec cat /proc/self/status > \"$0\"", out}, &why)) << why;
    std::string status;
    for (int i = 0; i < 100 && status.find("nonvoluntary_ctxt_switches") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        status = read_file(out);
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    sigaction(SIGPIPE, &saved_pipe, nullptr);
    sigaction(SIGUSR2, &saved_usr2, nullptr);
    std::system(("rm -rf '" + std::string(tmpl) + "'").c_str());

    ASSERT_FALSE(status.empty()) << "the child wrote nothing";
    EXPECT_EQ(status_field(status, "SigBlk"), "0000000000000000");
    // Signals 1 to 31 (bits 0 to 30). The C library's own two (32 and 33) are set aside in
    // every child of a threaded process and are no signal anyone sends.
    const std::uint64_t ignored = std::stoull(status_field(status, "SigIgn"), nullptr, 16);
    EXPECT_EQ(ignored & 0x7FFFFFFFu, 0u) << status_field(status, "SigIgn");
}

TEST(DetachedProcess, AProgramThatIsNotThereIsReported) {
    std::string why;
    EXPECT_FALSE(start_detached_process({"wobbleto-no-such-program"}, &why));
    EXPECT_NE(why.find("No such file"), std::string::npos) << why;
    EXPECT_FALSE(start_detached_process({}, &why));
}

struct Ending {
    int code = -1;
    double seconds = 0;
    std::string output;
};

// Runs body in a child process whose termination requests are held and watched, sends it
// SIGTERM after the set-up, and reports how and when it ended.
Ending terminate_child(void (*body)(int report_fd)) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        dup2(fds[1], STDERR_FILENO);
        hold_termination_requests();
        body(fds[1]);
        _exit(7);
    }
    close(fds[1]);
    char ready = 0;
    if (read(fds[0], &ready, 1) != 1) return {};
    const auto start = std::chrono::steady_clock::now();
    kill(child, SIGTERM);
    int status = 0;
    // A child that never ends is killed after a while and reported so, not waited on forever.
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended != child) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    Ending e;
    e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    e.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) e.output.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    return e;
}

// A program that answers: the request reaches its callback, which ends it normally.
TEST(TerminationRequests, ReachTheWatcherCallback) {
    Ending e = terminate_child([](int report_fd) {
        static int fd;
        fd = report_fd;
        watch_termination_requests([] { _exit(5); });
        [[maybe_unused]] ssize_t n = write(fd, "r", 1);
        for (;;) pause();
    });
    EXPECT_EQ(e.code, 5) << e.output;
    EXPECT_LT(e.seconds, kTerminationGraceSeconds);
}

// A program whose threads are all stuck (the callback posts to a loop that never runs)
// still ends with code 0 once the grace period is over, and says so; also when a thread
// stopped in the middle of a line on stderr, holding its lock.
TEST(TerminationRequests, EndTheProcessWhenNothingAnswers) {
    struct Case {
        const char* name;
        void (*body)(int report_fd);
    };
    const Case cases[] = {
        {"every thread stuck",
         [](int report_fd) {
             watch_termination_requests([] {});
             [[maybe_unused]] ssize_t n = write(report_fd, "r", 1);
             for (;;) pause();
         }},
        {"stderr held",
         [](int report_fd) {
             watch_termination_requests([] {});
             flockfile(stderr);
             [[maybe_unused]] ssize_t n = write(report_fd, "r", 1);
             for (;;) pause();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ending e = terminate_child(c.body);
        EXPECT_EQ(e.code, 0) << e.output;
        EXPECT_GE(e.seconds, kTerminationGraceSeconds - 0.05);
        EXPECT_LT(e.seconds, 1.0);
        EXPECT_NE(e.output.find("ending now"), std::string::npos) << e.output;
    }
}

}  // namespace
