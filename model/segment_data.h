// One segment of the character's clip: a named time range the playback plays, read from
// the behaviour file.
#pragma once

#include <cstdint>

class Segment_data {
public:
    Segment_data();
    virtual ~Segment_data();
    Segment_data(const Segment_data&) = delete;
    Segment_data& operator=(const Segment_data&) = delete;

    static constexpr int kNameUnits = 40;     // size of the name buffer
    static constexpr int kMaxNameLength = 27;  // units the reader keeps of a name

    // Seconds the segment plays before the next one takes over: end - start - transition out.
    double play_length() const { return end_time - start_time - transition_out_time; }

    char16_t* name = nullptr;  // kNameUnits, zero-filled; not used by the runtime
    double start_time = 0.0;
    double end_time = 0.0;
    double transition_out_time = static_cast<double>(0.7f);
    std::int32_t segment_id = 0;
    std::int32_t can_rotate_on_y = 0;
    std::int32_t can_rotate_on_x = 0;
    std::int32_t expand1 = 0, expand2 = 0, expand3 = 0, expand4 = 0;
};
