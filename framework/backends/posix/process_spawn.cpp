#include "framework/system/process_spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace {
// posix_spawn's attributes for a child that inherits nothing of our signal set-up: the
// program holds its termination signals back in every thread, and libraries may ignore
// SIGPIPE; a browser started from here must react to Ctrl-C, SIGTERM and a closed pipe.
struct FreshSignals {
    posix_spawnattr_t attr;
    FreshSignals() {
        posix_spawnattr_init(&attr);
        sigset_t none, every;
        sigemptyset(&none);
        sigfillset(&every);
        sigdelset(&every, SIGKILL);
        sigdelset(&every, SIGSTOP);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &every);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~FreshSignals() { posix_spawnattr_destroy(&attr); }
};
}  // namespace

bool start_detached_process(const std::vector<std::string>& argv, std::string* why) {
    if (argv.empty() || argv[0].empty()) {
        if (why) *why = "no program named";
        return false;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    FreshSignals fresh;
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], nullptr, &fresh.attr, args.data(), environ);
    if (rc != 0) {
        if (why) *why = std::strerror(rc);
        return false;
    }
    // xdg-open may wait for the browser; a waiter of its own reaps it without holding up
    // whichever loop started it.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
