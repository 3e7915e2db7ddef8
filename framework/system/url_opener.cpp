#include "framework/system/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

bool open_url(const char* address) {
    if (!address || !*address) return false;
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(address), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (rc != 0) {
        std::fprintf(stderr, "Cannot start xdg-open for %s: %s\n", address, std::strerror(rc));
        return false;
    }
    // xdg-open may wait for the browser; a waiter of its own reaps it without holding up the frames.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
