#include "framework/system/termination_requests.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
sigset_t termination_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Ends the process if it is still there when the grace period is over. Nothing of the
// process is touched on the way: its threads may hold any lock (stderr's too: the line goes
// out by write, not stdio), and static destructors must not run under them.
void end_after_grace_period() {
    char line[96];
    const int length = std::snprintf(line, sizeof line,
                                     "Wobbleto: still running %.1f s after the request to end; ending now.\n",
                                     kTerminationGraceSeconds);
    std::this_thread::sleep_for(std::chrono::duration<double>(kTerminationGraceSeconds));
    if (length > 0) {
        [[maybe_unused]] ssize_t written = write(STDERR_FILENO, line, static_cast<size_t>(length));
    }
    std::_Exit(0);
}
}  // namespace

void hold_termination_requests() {
    const sigset_t set = termination_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void watch_termination_requests(std::function<void()> on_request) {
    std::thread([on_request = std::move(on_request)] {
        const sigset_t set = termination_signals();
        bool first = true;
        int sig = 0;
        while (sigwait(&set, &sig) == 0) {
            if (first) std::thread(end_after_grace_period).detach();
            first = false;
            on_request();
        }
    }).detach();
}
