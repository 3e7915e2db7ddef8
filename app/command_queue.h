// Commands waiting for the main thread; any thread may post. Posting makes wake_fd()
// readable, so an event loop can watch it instead of blocking here.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "framework/system/wake_event.h"

class CommandQueue {
public:
    CommandQueue() = default;
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    void post(int command);
    // Waits until a command arrives and takes it.
    int wait_and_take();
    // Takes a waiting command without blocking.
    std::optional<int> try_take();

    // Readable while a post has not been acknowledged; -1 if no descriptor could be made.
    int wake_fd() const { return wake_.readable_fd(); }
    // Clears the readable state; call before taking the waiting commands, so a post that
    // comes in meanwhile wakes the loop again.
    void acknowledge_wake();

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<int> commands_;
    WakeEvent wake_;
};
