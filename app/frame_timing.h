// The arithmetic of the frame loop: gate, fade, physics step, frame time, gravity.
// Pure functions over the state record, so that a fake clock can drive them.
#pragma once

struct App_State_Record;

// The frame loop's timing; start from default_frame_timing_settings().
struct FrameTimingSettings {
    double frame_interval;          // s: at most one frame step per this much accumulated time
    double max_physics_step;        // s: the longest step of a physics advance
    double physics_step_change;     // fraction: a step differs from the last by at most this much of it
    double max_frame_time;          // s: frame times are capped here; a longer frame is a slow one
    int slow_frames_for_slow_mode;  // slow mode on the frame that takes the count of slow frames above this
};

constexpr FrameTimingSettings default_frame_timing_settings() { return {0.016, 0.05, 0.2, 0.1, 15}; }

// The character's fade in and out; start from default_fade_settings(). (The record's
// fade_rate starts at the rate here.)
struct FadeSettings {
    float rate;           // fade level (0..1) per second, each way
    float fade_in_delay;  // s: a fade-in shows only after this much of it
};

constexpr FadeSettings default_fade_settings() { return {0.74f, 0.2f}; }

// Timing gate: gathers absolute time into the accumulator; true when a frame is due.
bool frame_timing_gate(App_State_Record& s, double absolute_time);

// Seconds until the gate opens (0 or less: a frame is due now).
double frame_time_until_due(const App_State_Record& s, double absolute_time);

// Fade in and out by the previous frame's duration. Unless the overlay controls' update
// runs (they exist and slow mode is off), the step itself clears fade_out once the fade
// has run out, which the controls do otherwise. True on the frame a fade-out runs out.
bool fade_step(App_State_Record& s, bool overlay_update_runs);

// Smooths the accumulated time into physics_step (±20 % of the last step, at most 0.05 s),
// clears the accumulator and returns the step.
double physics_step_update(App_State_Record& s);

// Takes the measured frame duration into frame_time with slow-frame counting.
// Returns true on the frame that enters slow mode.
bool frame_time_update(App_State_Record& s, double elapsed);

// Gravity factor k for a level in percent: (f - 0.5) * -18, with a dead zone between 40 and 60 %.
float gravity_factor_for_level(int gravity_level);

// True (with the factor) when gravity_level changed since it was last applied.
bool gravity_update(App_State_Record& s, float* factor);
