// The character's one clip: a timeline of segments (IDs 2 to 24), each a little piece
// of life (walks, turns, idles, a leap), and the pose at any time of it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/gen_character/character_pose.h"
#include "tools/gen_character/skeleton.h"

// Keys per second the clip is sampled at; segment times fall on this grid.
constexpr int kClipKeysPerSecond = 30;

struct ClipSegment {
    int id = 0;
    std::string name;
    double start = 0, end = 0;   // seconds into the clip
    double transition_out = 0;   // cross-fade into whatever follows
    bool loops = false;          // its last transition_out seconds repeat its first
};

struct LifeClip {
    std::vector<ClipSegment> segments;  // by ID
    double length = 0;                  // seconds; the animation set's period
    Pose pose_at(double t) const;

    struct Placed {
        double start = 0, span = 0;     // span includes the tail after the segment's end
        std::function<Pose(double)> pose;
    };
    std::vector<Placed> placed;
};

// The clip with every segment of IDs 2 to 24 laid out in ID order.
LifeClip build_life_clip(const Skeleton& skeleton);

// The segment with the given ID, or null.
const ClipSegment* find_clip_segment(const LifeClip& clip, int id);
