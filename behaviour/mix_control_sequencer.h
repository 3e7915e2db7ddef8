// The segment sequencer: eight fixed playlists of segment IDs, the move to the next
// playlist when the character leaves the screen or has faded out, and the fade-in.
#pragma once

#include <cstdint>

#include "behaviour/behaviour_frame.h"
#include "behaviour/behaviour_settings.h"

class Segment_data;

class Mix_Control_Sequencer {
public:
    static constexpr std::int32_t kPlaylistCount = 8;

    explicit Mix_Control_Sequencer(const BehaviourSettings& tuning = default_behaviour_settings())
        : settings(tuning) {}
    virtual ~Mix_Control_Sequencer() = default;

    // The segment of the next playlist entry among the behaviour's (entries whose ID has no
    // segment are passed over); sets the behaviour's play length. Null when no entry of the
    // playlist has one, or without a behaviour.
    Segment_data* next_segment(wob_behavior* behavior);
    // Re-places the character at its start, zeroes its alpha, and asks for the first
    // segment of the next playlist; the fade-in follows.
    void start_next_playlist(const BehaviourFrameInput& in, BehaviourFrameOutput& out);
    // Once per frame, before the behaviour: fade-out after the ragdoll has settled,
    // fade-in, and the off-screen check.
    void update(const BehaviourFrameInput& in, BehaviourFrameOutput& out);

    BehaviourSettings settings;
    std::int32_t playlist = 0;
    std::int32_t position = 0;
    std::int32_t fading_in = 0;
    float fade_clock = 0.0f;  // seconds into the running fade
};
