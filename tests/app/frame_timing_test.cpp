/*
 * Tests the frame loop's timing helpers on records built fresh for each case: the gate that lets a
 * frame through once about 1/60 s has gathered, the time left until it does, the fade steps, the
 * physics step, the slow-frame count and the gravity factor. Each test sets fields by hand, calls
 * the helpers directly and reads the fields they leave behind. Fades advance only through
 * fade_step, with frame_time standing for the frame's length.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/app_state.h"
#include "app/frame_timing.h"

namespace {

// Frames of 1/60 s until the fade-in completes; returns the seconds it took.
double seconds_until_faded_in(App_State_Record& s) {
    s.fade_in = 1;
    s.frame_time = 1.0 / 60.0;
    double t = 0;
    // The 1000-frame cap ends the loop if the fade never completes; t grows by one whole frame per
    // step, so the result is a multiple of 1/60 s.
    for (int i = 0; i < 1000 && s.fade_in; ++i) {
        fade_step(s, false);
        t += s.frame_time;
    }
    return t;
}

TEST(FrameTiming, GateOpensOnceEnoughTimeGathered) {
    struct Case {
        std::vector<double> times;  // absolute times of successive loop passes
        std::vector<bool> due;
    };
    // A fresh record's first pass is never due; 10.0159 is 0.0159 s after the start and still
    // short, while 10.016 lets the frame through.
    const Case cases[] = {
        {{10.0, 10.005, 10.010, 10.0159, 10.016}, {false, false, false, false, true}},
        {{5.0, 5.1}, {false, true}},  // a long pause gives one frame, not a burst
        {{0.0, 0.016}, {false, true}},
    };
    for (const Case& c : cases) {
        App_State_Record s;
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            EXPECT_EQ(frame_timing_gate(s, c.times[i]), c.due[i]) << "pass " << i;
        }
    }
}

TEST(FrameTiming, TimeUntilDueMatchesGate) {
    App_State_Record s;
    frame_timing_gate(s, 1.0);
    // The gate passed at 1.0, so at 1.004 there are 0.016 − 0.004 = 0.012 s left, and at 1.016
    // none remain, matching the gate.
    EXPECT_NEAR(frame_time_until_due(s, 1.004), 0.012, 1e-12);
    EXPECT_LE(frame_time_until_due(s, 1.016), 0.0);
    EXPECT_TRUE(frame_timing_gate(s, 1.016));
}

TEST(FrameTiming, FadeInTakesDelayPlusRamp) {
    App_State_Record s;
    // Both set here to check that the completed fade-in clears them along with fade_elapsed.
    s.ui_hidden = 1;
    s.hold_opaque = 1;
    double t = seconds_until_faded_in(s);
    // 0.2 s of delay, then 1 / 0.74 = 1.35 s of ramp, to the next 1/60 s frame.
    EXPECT_NEAR(t, 0.2 + 1.0 / 0.74, 2.0 / 60.0);
    EXPECT_EQ(s.fade_level, 1.0f);
    EXPECT_EQ(s.ui_hidden, 0);
    EXPECT_EQ(s.hold_opaque, 0);
    EXPECT_EQ(s.fade_elapsed, 0.0f);
}

TEST(FrameTiming, FadeOutStopsCharacterUnlessOnlyTheInterfaceHides) {
    struct Case { int ui_hidden; bool overlay; int stop; int fade_out_after; };
    // Hidden interface alone keeps the character running; with the overlay's update, fade_out
    // stays set for that update to clear.
    for (Case c : {Case{0, false, 1, 0}, Case{1, false, 0, 0}, Case{0, true, 1, 1}}) {
        App_State_Record s;
        s.fade_level = 1.0f;
        s.fade_out = 1;
        s.ui_hidden = c.ui_hidden;
        s.frame_time = 1.0 / 60.0;
        double t = 0;
        bool ran_out = false;
        for (int i = 0; i < 200 && s.fade_level > 0.0f; ++i) {
            // fade_step must report running out only on the step that reaches level 0.
            EXPECT_FALSE(ran_out);
            ran_out = fade_step(s, c.overlay);
            t += s.frame_time;
        }
        EXPECT_TRUE(ran_out);
        EXPECT_NEAR(t, 1.0 / 0.74, 2.0 / 60.0);
        EXPECT_EQ(s.fade_level, 0.0f);
        EXPECT_EQ(s.stop_character, c.stop) << c.ui_hidden;
        // Unless the overlay's update runs, nobody else would clear it and a restart would stop at once.
        EXPECT_EQ(s.fade_out, c.fade_out_after);
    }
}

TEST(FrameTiming, PhysicsStepIsSmoothedAndCapped) {
    struct Case { double last, gathered, expect; };
    // From 0.02, a gathered 0.03 gives 0.024 and 0.01 gives 0.016, each 0.004 toward it; 0.2 and
    // the step from 0.045 to 0.06 stop at 0.05.
    for (Case c : {Case{0.0, 0.03, 0.03}, Case{0.02, 0.03, 0.024}, Case{0.02, 0.01, 0.016},
                   Case{0.0, 0.2, 0.05}, Case{0.045, 0.06, 0.05}, Case{0.017, 0.0175, 0.0175}}) {
        App_State_Record s;
        s.physics_step = c.last;
        s.frame_accumulator = c.gathered;
        EXPECT_NEAR(physics_step_update(s), c.expect, 1e-12) << c.last << " " << c.gathered;
        EXPECT_NEAR(s.physics_step, c.expect, 1e-12);
        EXPECT_EQ(s.frame_accumulator, 0.0);
    }
}

TEST(FrameTiming, SixteenthSlowFrameEntersSlowMode) {
    App_State_Record s;
    // Each 0.2 s frame is slow and reports false until the sixteenth; frame_time keeps only 0.1.
    for (int i = 1; i <= 15; ++i) EXPECT_FALSE(frame_time_update(s, 0.2)) << i;
    EXPECT_EQ(s.slow_mode, 0);
    EXPECT_EQ(s.frame_time, 0.1);  // capped
    EXPECT_TRUE(frame_time_update(s, 0.2));
    EXPECT_EQ(s.slow_mode, 1);

    App_State_Record t;
    for (int i = 0; i < 15; ++i) frame_time_update(t, 0.2);
    frame_time_update(t, 0.05);  // one quick frame resets the count
    EXPECT_EQ(t.slow_frame_count, 0);
    // After the reset, fifteen more frames again fall short of slow mode.
    for (int i = 0; i < 15; ++i) EXPECT_FALSE(frame_time_update(t, 0.11));
    EXPECT_EQ(t.slow_mode, 0);
}

TEST(FrameTiming, FirstFrameSetsGravityOnce) {
    App_State_Record s;
    float k = 0;
    // Only the first call returns true and writes the factor; 9 × −9.8 gives −88.2.
    ASSERT_TRUE(gravity_update(s, &k));
    EXPECT_FLOAT_EQ(k, 9.0f);
    EXPECT_FLOAT_EQ(k * -9.8f, -88.2f);
    EXPECT_FALSE(gravity_update(s, &k));
    struct Case { int level; float k; };
    for (Case c : {Case{100, -9.0f}, Case{50, 0.0f}, Case{41, 0.0f}, Case{40, 1.8f}, Case{60, -1.8f}}) {
        EXPECT_NEAR(gravity_factor_for_level(c.level), c.k, 1e-5) << c.level;
    }
}

}  // namespace

namespace {
TEST(FrameTiming, FadeOutAskedAtLevelZeroStillStops) {
    App_State_Record s;
    s.fade_in = 1;  // still in the fade-in's delay: level 0
    s.fade_out = 1;
    // A zero-length frame leaves the request pending; the next real frame then stops the character
    // although the level is already 0.
    s.frame_time = 0.0;  // the run's first frame
    for (bool overlay_update_runs : {false, true}) {
        s.fade_out = 1;
        s.stop_character = 0;
        s.frame_time = 0.0;
        EXPECT_FALSE(fade_step(s, overlay_update_runs));
        EXPECT_EQ(s.fade_out, 1);
        s.frame_time = 1.0 / 60.0;
        EXPECT_TRUE(fade_step(s, overlay_update_runs));
        EXPECT_EQ(s.stop_character, 1);
        // With the overlay's update running, that update clears the request.
        EXPECT_EQ(s.fade_out, overlay_update_runs ? 1 : 0);
    }
}
}  // namespace
