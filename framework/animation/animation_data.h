// Keyframe data as the .X reader delivers it, before it becomes animation sets.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/maths/d3dx_math.h"

struct XVectorKey {
    double time = 0;  // ticks
    D3DXVECTOR3 value;
};

struct XQuaternionKey {
    double time = 0;  // ticks
    D3DXQUATERNION value;
};

// One animated frame of a set (an "Animation" of the file). Matrix keys are split
// into scale, rotation and translation by the reader.
struct XAnimationData {
    std::string frame_name;
    std::vector<XVectorKey> scale_keys;
    std::vector<XQuaternionKey> rotation_keys;
    std::vector<XVectorKey> translation_keys;
    bool open_closed = true;  // AnimationOptions: true = loops (open), false = closed
    // Lossiness (0..1) the keys were already reduced with by the key reduction, so that
    // packing takes them as they are; negative when they are as sampled.
    float keys_reduced_within = -1.0f;
};

struct XAnimationSetData {
    std::string name;
    double ticks_per_second = 4800.0;
    std::vector<XAnimationData> animations;  // in file order: the animation index
};

class ID3DXAnimationController;

// Builds the controller over the given sets; every animation writes the local matrix
// that output_for_frame returns for its frame name (null: that animation has no output).
// Returns null when there are no sets.
ID3DXAnimationController* create_animation_controller(
    const std::vector<XAnimationSetData>& sets,
    const std::function<D3DXMATRIX*(const std::string& frame_name)>& output_for_frame);
