// Commands waiting for the main thread; any thread may post.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

class CommandQueue {
public:
    void post(int command);
    // Waits until a command arrives and takes it.
    int wait_and_take();
    // Takes a waiting command without blocking.
    std::optional<int> try_take();

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<int> commands_;
};
