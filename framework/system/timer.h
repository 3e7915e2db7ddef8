// The process-wide high-resolution timer (CLOCK_MONOTONIC).
#pragma once

// Seconds since an arbitrary fixed point; never goes backwards.
double timer_absolute_time();
// Seconds since the previous call of this function (0 on the first call).
double timer_elapsed_time();

// What the frame loop reads; tests drive it with a fake clock.
class FrameClock {
public:
    virtual ~FrameClock() = default;
    virtual double absolute_time() = 0;
    virtual double elapsed_time() = 0;
};

// The real clock over the process-wide timer.
class SystemFrameClock final : public FrameClock {
public:
    double absolute_time() override { return timer_absolute_time(); }
    double elapsed_time() override { return timer_elapsed_time(); }
};
