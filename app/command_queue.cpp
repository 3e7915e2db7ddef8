#include "app/command_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

CommandQueue::CommandQueue() : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CommandQueue::~CommandQueue() {
    if (wake_fd_ >= 0) close(wake_fd_);
}

void CommandQueue::post(int command) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back(command);
    }
    ready_.notify_one();
    if (wake_fd_ >= 0) {
        const std::uint64_t one = 1;
        // A full counter still leaves the descriptor readable, so a failed write loses nothing.
        [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
    }
}

void CommandQueue::acknowledge_wake() {
    if (wake_fd_ < 0) return;
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t n = read(wake_fd_, &count, sizeof count);
}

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
