// The behaviour: the loaded segments, the timing of the segment being played, requests
// to start a segment, and the cursor record.
#pragma once

#include <cstdint>

#include "behaviour/behaviour_file_reader.h"
#include "behaviour/behaviour_frame.h"
#include "behaviour/behaviour_settings.h"
#include "model/segment_data.h"
#include "physics/mouse_data.h"

class wob_behavior {
public:
    explicit wob_behavior(const BehaviourSettings& tuning = default_behaviour_settings()) : settings(tuning) {}
    virtual ~wob_behavior() = default;
    wob_behavior(const wob_behavior&) = delete;
    wob_behavior& operator=(const wob_behavior&) = delete;

    // Replaces the segments with those of the behaviour file; the model playing one of the
    // old segments lets go of it. Always true: a file that cannot be read, holds no segments
    // or ends early is reported once on stderr.
    bool load_file(const char* path, CCharacterMesh* playing = nullptr);

    // Once per frame, after the sequencer: starts a pending request on the input's model, or
    // the next segment of the input's sequencer when the current one has played its length.
    void update(const BehaviourFrameInput& in);

    // The first segment with this ID in file order; null when none has it.
    Segment_data* find_segment(std::int32_t id) const;
    // Asks for the segment to start, forced, at the next update (null asks nothing).
    void request_segment(Segment_data* segment);
    void request_segment_by_id(std::int32_t id);

    BehaviourSettings settings;
    double segment_time = 0.0;
    mouse_data mouse;
    SegmentList segments;  // owned, in file order
    double play_length = 0.0;
    Segment_data* pending_segment = nullptr;
    double pending_delay = -1.0;  // negative: no request
};
