#include "framework/system/timer.h"

#include <atomic>
#include <ctime>

double timer_absolute_time() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double timer_elapsed_time() {
    // Only the character thread asks; the atomic keeps a stray second caller defined.
    static std::atomic<double> last{-1.0};
    double now = timer_absolute_time();
    double prev = last.exchange(now, std::memory_order_relaxed);
    return prev < 0.0 ? 0.0 : now - prev;
}
