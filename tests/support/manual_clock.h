// A frame clock the test moves by hand: elapsed time is what it moved since the last ask.
#pragma once

#include "framework/system/timer.h"

class ManualClock : public FrameClock {
public:
    double now = 100.0, last = 100.0;
    double absolute_time() override { return now; }
    double elapsed_time() override {
        const double e = now - last;
        last = now;
        return e;
    }
};
