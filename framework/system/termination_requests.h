// Requests to end the program from outside: Ctrl-C (SIGINT), SIGTERM and a hang-up (SIGHUP,
// the session ending). They are held back in every thread and taken by one watcher thread,
// so the program's own threads are never interrupted in the middle of their work.
#pragma once

#include <functional>

// A process still running this long after the first request ends at once, with code 0:
// whatever a thread waits for, a logout or a kill must not leave the program (and its
// single-instance lock) behind.
constexpr double kTerminationGraceSeconds = 0.8;

// Holds the requests back in the calling thread and every thread it starts from now on;
// call before any thread starts.
void hold_termination_requests();

// Starts the watcher: each request calls on_request on the watcher's thread (it should
// only post the Exit command); the first one also starts the grace period above.
void watch_termination_requests(std::function<void()> on_request);
