/*
 * Holds the frame loop's timing arithmetic, all kept in the state record. frame_timing_gate adds
 * wall time into frame_accumulator and tells when a frame is due. physics_step_update turns that
 * accumulator into a smoothed physics step and empties it. frame_time_update caps the measured
 * frame duration and counts slow frames. fade_step moves fade_level by that capped duration.
 * gravity_update reports a changed gravity level once.
 */
#include "app/frame_timing.h"

#include <algorithm>

#include "app/app_state.h"

namespace {

constexpr FrameTimingSettings kTiming = default_frame_timing_settings();
constexpr FadeSettings kFade = default_fade_settings();

}  // namespace

bool frame_timing_gate(App_State_Record& s, double absolute_time) {
    if (!s.timing_started) {
        s.timing_started = true;
        s.last_absolute_time = absolute_time;
    }
    s.app_time = absolute_time;
    double delta = s.app_time - s.last_absolute_time;
    s.absolute_time_total += delta;
    s.frame_accumulator += delta;
    s.last_absolute_time = s.app_time;
    return s.frame_accumulator >= kTiming.frame_interval;
}

// For example, an accumulator of 0.010 with 0.003 s since the last gate leaves 0.016 - 0.013 =
// 0.003 s. Before the first gate it returns 0, so the first frame is due at once.
double frame_time_until_due(const App_State_Record& s, double absolute_time) {
    if (!s.timing_started) return 0.0;
    return kTiming.frame_interval - (s.frame_accumulator + (absolute_time - s.last_absolute_time));
}

bool fade_step(App_State_Record& s, bool overlay_update_runs) {
    const float t = static_cast<float>(s.frame_time);
    // When both words are set, fade_out wins.
    const int direction = s.fade_out ? -1 : s.fade_in ? 1 : 0;
    if (direction != 0 && direction != s.fade_direction_seen) {
        // A new fade runs on its own clock.
        s.fade_elapsed = 0.0f;
        // Switched off while the interface is hidden: the level is 0 there, but the
        // character shows at full opacity; it fades from there.
        if (direction < 0 && s.fade_out_stops && s.ui_hidden) {
            s.fade_level = 1.0f;
            s.hold_opaque = 0;
        }
    }
    s.fade_direction_seen = direction;
    if (s.fade_in) {
        s.fade_elapsed += t;
        // With a fade_rate of 0.74, a rise from 0 to 1 takes about 1.35 s once the 0.2 s delay has
        // passed.
        if (s.fade_elapsed > kFade.fade_in_delay) {
            s.fade_level += t * s.fade_rate;
            if (s.fade_level > 1.0f) {
                s.fade_level = 1.0f;
                // The window's alpha would keep the last step's value, a shade short of opaque.
                if (!s.hold_opaque) s.character_alpha = 255.0f;
                s.fade_in = 0;
                s.ui_hidden = 0;
                s.fade_elapsed = 0.0f;
                s.hold_opaque = 0;
            }
        }
    }
    bool ended = false;
    if (s.fade_out) {
        s.fade_elapsed += t;
        s.fade_level -= t * s.fade_rate;
        if (s.fade_level < 0.0f) {
            s.fade_level = 0.0f;
            if (!s.hold_opaque) s.character_alpha = 0.0f;
            s.fade_elapsed = 0.0f;
            s.hold_opaque = 0;
            // A fade-out stops the character unless the interface is merely being hidden; a
            // stopping fade-out stops it even then.
            if (!s.ui_hidden || s.fade_out_stops) s.stop_character = 1;
            s.fade_out_stops = 0;
            ended = true;
        }
        // Only a fade that has run out is finished: one asked for while the level is already
        // 0 (a frame of zero duration) must still end the run.
        if (!overlay_update_runs && ended) s.fade_out = 0;
    }
    return ended;
}

// For example, a last step of 0.02 with an accumulator of 0.04 clamps to 0.024. With no last step
// (0) and an accumulator of 0.1, only the 0.05 cap applies.
double physics_step_update(App_State_Record& s) {
    double step = s.frame_accumulator;
    if (s.physics_step != 0.0) {
        const double change = kTiming.physics_step_change;
        step = std::clamp(step, (1.0 - change) * s.physics_step, (1.0 + change) * s.physics_step);
    }
    step = std::min(step, kTiming.max_physics_step);
    s.physics_step = step;
    s.frame_accumulator = 0.0;
    return step;
}

// Frames over 0.1 s count as slow, and any faster frame resets the count. The 16th slow frame in a
// row turns slow mode on. It returns true only on that frame, because slow_mode is never cleared
// here.
bool frame_time_update(App_State_Record& s, double elapsed) {
    s.frame_time = elapsed;
    bool entered = false;
    if (s.frame_time > kTiming.max_frame_time) {
        ++s.slow_frame_count;
        if (s.slow_frame_count > kTiming.slow_frames_for_slow_mode && !s.slow_mode) {
            s.slow_mode = 1;
            entered = true;
        }
    } else {
        s.slow_frame_count = 0;
    }
    s.frame_time = std::min(s.frame_time, kTiming.max_frame_time);
    return entered;
}

// For example, 30 % gives 0.3, so (0.3 - 0.5) * -18 = 3.6. A level of 100 % gives -9, and 50 %
// falls in the dead zone and gives 0.
float gravity_factor_for_level(int gravity_level) {
    float f = static_cast<float>(gravity_level) / 100.0f;
    if (f <= 0.4f || f >= 0.6f) return (f - 0.5f) * -18.0f;
    return 0.0f;
}

// factor may be null; the level is marked as applied either way.
bool gravity_update(App_State_Record& s, float* factor) {
    if (s.gravity_level == s.last_gravity_level) return false;
    if (factor) *factor = gravity_factor_for_level(s.gravity_level);
    s.last_gravity_level = s.gravity_level;
    return true;
}
