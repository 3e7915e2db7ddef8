// The character's skeleton: named frames under one unnamed root, their bind matrices
// and the loader's walk order that gives each named frame its index.
#pragma once

#include <string>
#include <vector>

#include "framework/maths/d3dx_math.h"

// Frame indices the rest of the generator refers to by name.
enum FrameIndex : int {
    kPelvis = 0, kBodyMesh = 1, kGround = 2, kPelvisPivot = 3, kHips = 4, kChest = 5,
    kThighR = 6, kThighL = 7, kShinL = 8, kFootL = 9, kToeL = 10, kToeLEnd = 11,
    kShinR = 12, kFootR = 13, kToeR = 14, kToeREnd = 15, kNeck = 16, kHead = 17,
    kClavicleR = 18, kClavicleL = 19, kUpperArmL = 20, kForearmL = 21, kHandL = 22,
    kHandLTip = 23, kHandLGrip = 24, kUpperArmR = 25, kForearmR = 26, kHandR = 27,
    kAntenna = 28, kEyeR = 29, kEyeL = 30, kFrameCount = 31
};

struct SkeletonFrame {
    std::string name;         // empty: unnamed
    int parent = -1;          // position in Skeleton::frames, -1 for the root
    std::vector<int> children;  // in file order
    D3DXMATRIX local;         // bind local matrix
    D3DXMATRIX combined;      // bind combined matrix (root at the origin)
};

// frames[0] is the unnamed root; frames[1 + i] is the named frame of index i.
struct Skeleton {
    std::vector<SkeletonFrame> frames;
    static int slot(int frame_index) { return frame_index + 1; }
    const SkeletonFrame& frame(int frame_index) const { return frames[slot(frame_index)]; }
};

// Builds the character's skeleton in its bind pose.
Skeleton build_skeleton();

// Named-frame order of the loader's walk: a frame, then its later siblings' subtrees,
// then its own children. Returns positions in frames, unnamed frames left out.
std::vector<int> named_walk_order(const std::vector<SkeletonFrame>& frames, int root);

// Bind combined matrices from the local ones, root at the origin.
void compose_bind(std::vector<SkeletonFrame>& frames, int root);
