// The contract between the character file and the code that loads it: frame indices
// in walk order, the ragdoll's bind pose, the skin weights and the root-motion animation.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/gen_character/skeleton.h"

// Animation index that carries the root motion.
constexpr int kRootMotionAnimation = 30;
// Bones a vertex may follow.
constexpr int kMaxInfluences = 4;
// Size of the loader's frame table.
constexpr int kMaxNamedFrames = 120;

struct SkinBone {
    std::string frame_name;
    D3DXMATRIX offset;  // bind combined matrix inverse: mesh space to bone space
};

// What the checks need of a character, whether built in memory or read from a file.
struct RigDescription {
    std::vector<SkeletonFrame> frames;  // frames[root] has no parent
    int root = 0;
    std::vector<SkinBone> bones;
    // Per vertex: (bone, weight) pairs.
    std::vector<std::vector<std::pair<int, float>>> influences;
    std::vector<std::string> animated_frames;  // animation set 0, in animation order
};

// Every breach of the contract, in words; empty when the character keeps it.
std::vector<std::string> check_rig_contract(const RigDescription& rig);

// Worst distance between a body's table placement and where the ragdoll puts it when it
// pins the body to its frame in the bind pose (body centre and the ends of its axes).
float worst_bind_placement_error(const RigDescription& rig);
