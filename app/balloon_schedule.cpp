/*
 * Schedules the run's single balloon. The free functions work out the wait and claim the due
 * moment, and BalloonTimer drives them on the main loop with one timeout that it re-arms until
 * due.
 */
#include "app/balloon_schedule.h"

#include <cmath>

unsigned balloon_seconds_to_wait(const BalloonSchedule& b, double now) {
    if (b.shown) return 0;
    const double left = b.start + kBalloonDelaySeconds - now;
    // Rounds up so a wake is never early by a fraction: with 3.2 s left it waits 4, and anything
    // at or under 1 s, overdue included, waits 1.
    return left <= 1.0 ? 1u : static_cast<unsigned>(std::ceil(left));
}

bool balloon_take_due(BalloonSchedule& b, double now) {
    if (b.shown || now - b.start < kBalloonDelaySeconds) return false;
    b.shown = true;
    return true;
}

BalloonTimer::BalloonTimer(std::function<double()> clock, std::function<void()> pop)
    : clock_(std::move(clock)), pop_(std::move(pop)) {}

BalloonTimer::~BalloonTimer() { main_loop_remove(pending_); }

void BalloonTimer::Start() {
    schedule_.start = clock_();
    schedule_.shown = false;
    WaitFor(balloon_seconds_to_wait(schedule_, schedule_.start));
}

void BalloonTimer::WaitFor(unsigned seconds) {
    main_loop_remove(pending_);
    pending_wait_ = seconds;
    pending_ = main_loop_add_timeout_seconds(seconds, [this] {
        // The timeout returns false and so ends itself; its id is forgotten before Check, which
        // may re-arm.
        pending_ = 0;
        Check();
        return false;
    });
}

void BalloonTimer::Check() {
    const double now = clock_();
    if (balloon_take_due(schedule_, now)) {
        main_loop_remove(pending_);
        pending_ = 0;
        if (pop_) pop_();
        return;
    }
    if (!schedule_.shown) WaitFor(balloon_seconds_to_wait(schedule_, now));
}
