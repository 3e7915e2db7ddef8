/*
 * A mutex-guarded deque of command ids. post appends, then wakes one blocked taker and raises the
 * wake descriptor. Takers pop from the front, so commands come out in posting order.
 */
#include "app/command_queue.h"

void CommandQueue::post(int command) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back(command);
    }
    ready_.notify_one();
    wake_.raise();
}

void CommandQueue::acknowledge_wake() { wake_.clear(); }

int CommandQueue::wait_and_take() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return !commands_.empty(); });
    int command = commands_.front();
    commands_.pop_front();
    return command;
}

std::optional<int> CommandQueue::try_take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (commands_.empty()) return std::nullopt;
    int command = commands_.front();
    commands_.pop_front();
    return command;
}
