// When the balloon shows: once per run, at the first check at or after 25 minutes, so a
// late timer still shows it (a check for exactly 1500 s would miss it for ever).
#pragma once

constexpr double kBalloonDelaySeconds = 1500.0;

struct BalloonSchedule {
    double start = 0;  // monotonic seconds at start-up
    bool shown = false;
};

// Whole seconds until the next check should run (at least 1), or 0 once shown.
unsigned balloon_seconds_to_wait(const BalloonSchedule& b, double now);
// True exactly once: at the first check at or after the delay; marks it shown.
bool balloon_take_due(BalloonSchedule& b, double now);

#include <functional>

#include "framework/shell/main_loop.h"

// The one timer of the balloon on the main loop: it waits for the rest of the delay by the
// clock, checks, and waits again only if it woke early.
class BalloonTimer {
public:
    BalloonTimer(std::function<double()> clock, std::function<void()> pop);
    virtual ~BalloonTimer();
    BalloonTimer(const BalloonTimer&) = delete;
    BalloonTimer& operator=(const BalloonTimer&) = delete;

    void Start();
    // The timer's work: pops the balloon when due, else waits for the rest.
    void Check();
    // Seconds the pending timeout waits, 0 when none is pending.
    unsigned PendingWait() const { return pending_ ? pending_wait_ : 0; }

private:
    void WaitFor(unsigned seconds);

    std::function<double()> clock_;
    std::function<void()> pop_;
    BalloonSchedule schedule_;
    LoopSourceId pending_ = 0;
    unsigned pending_wait_ = 0;
};
