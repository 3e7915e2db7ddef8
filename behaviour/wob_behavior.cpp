/*
 * Keeps the loaded segments and drives the model's segment playback once per frame. load_file
 * replaces the list after clearing every pointer into it, and request_segment sets a pending
 * start. update either counts that request down and starts it on the mesh, or advances
 * segment_time and, once it passes play_length, takes the sequencer's next playlist segment. A
 * negative pending_delay means no request waits.
 */
#include "behaviour/wob_behavior.h"

#include <cstdio>
#include <cstring>

#include "behaviour/mix_control_sequencer.h"
#include "model/character_mesh.h"

namespace {

constexpr int kAnimationSet = 0;

// Writes one stderr line for each status but complete; for an unreadable file, why finishes the
// "it ..." clause.
void report_load_problem(const char* path, const BehaviourReadResult& r) {
    switch (r.status) {
        case BehaviourReadStatus::complete:
            return;
        case BehaviourReadStatus::unreadable:
            std::fprintf(stderr, "Wobbleto: cannot read the behaviour file \"%s\": it %s; the character stands still.\n",
                         path, r.why.c_str());
            return;
        case BehaviourReadStatus::no_segments:
            std::fprintf(stderr, "Wobbleto: the behaviour file \"%s\" holds no segments; the character stands still.\n",
                         path);
            return;
        case BehaviourReadStatus::truncated:
            std::fprintf(stderr,
                         "Wobbleto: the behaviour file \"%s\" ends after %zu of its %d segments; the rest are left out.\n",
                         path, r.loaded, static_cast<int>(r.announced));
            return;
    }
}

}  // namespace

bool wob_behavior::load_file(const char* path, CCharacterMesh* playing) {
    // The segments are about to go: nothing may keep pointing at them.
    pending_segment = nullptr;
    pending_delay = -1.0;
    if (playing) {
        for (const auto& s : segments)
            if (playing->current_segment == s.get()) playing->current_segment = nullptr;
    }
    // The reader appends, so the old list is emptied first; whatever status comes back, load_file
    // still returns true.
    segments.clear();
    report_load_problem(path, read_behaviour_file(path, segments));
    return true;
}

Segment_data* wob_behavior::find_segment(std::int32_t id) const {
    for (const auto& s : segments)
        if (s->segment_id == id) return s.get();
    return nullptr;
}

void wob_behavior::request_segment(Segment_data* segment) {
    if (!segment) return;
    pending_segment = segment;
    pending_delay = 0.0;
}

void wob_behavior::request_segment_by_id(std::int32_t id) { request_segment(find_segment(id)); }

void wob_behavior::update(const BehaviourFrameInput& in) {
    CCharacterMesh* mesh = in.mesh;
    if (!mesh) return;

    // While a request waits, segment time stands still and the frame only counts the delay down; a
    // delay of 0 starts the segment on the next update, after which the delay is negative again.
    if (pending_delay >= 0.0) {
        pending_delay -= in.frame_time;
        if (pending_delay < 0.0 && pending_segment) {
            mesh->PlaySegment(kAnimationSet, pending_segment, 1, settings.request_transition);
            play_length = pending_segment->play_length();
            segment_time = 0.0;
        }
        return;
    }

    // A zero or negative divisor counts as 1; with divisor 2, a 1/60 s frame adds 1/120 s.
    double divisor = mesh->time_divisor > 0.0 ? mesh->time_divisor : 1.0;
    segment_time += in.frame_time / divisor;
    if (segment_time > play_length) {
        // Without a sequencer or a segment for any entry, the last pose holds; the playlist
        // is asked again next frame.
        Segment_data* next = in.mixer ? in.mixer->next_segment(this) : nullptr;
        // If the mesh does not start the playlist segment, it is requested instead, which starts
        // it through the pending path on the next update.
        if (next && !mesh->PlaySegment(kAnimationSet, next, 0, settings.playlist_transition)) request_segment(next);
        segment_time = 0.0;
    }
}
