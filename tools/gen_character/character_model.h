// Everything the character file holds, built in memory: skeleton, skinned mesh, the
// bones of the skin and the clip sampled into keys.
#pragma once

#include <string>
#include <vector>

#include "tools/gen_character/character_body.h"
#include "tools/gen_character/life_clip.h"
#include "tools/gen_character/mesh_shapes.h"
#include "tools/gen_character/rig_contract.h"
#include "tools/gen_character/skeleton.h"

// Ticks per second of the animation set; keys fall on whole ticks.
constexpr int kTicksPerSecond = 4800;

// Sampled keys of one animated frame. Constant tracks keep only their first and last key.
struct AnimationTrack {
    int frame = 0;
    std::vector<int> rotation_ticks, translation_ticks;
    std::vector<D3DXQUATERNION> rotations;   // of the frame's local matrix
    std::vector<D3DXVECTOR3> translations;
};

struct CharacterModel {
    Skeleton skeleton;
    MeshData mesh;
    std::vector<int> bone_frames;  // skin bone -> frame index
    LifeClip clip;
    std::vector<AnimationTrack> tracks;  // in animation order; the top bone's at the root-motion index
    int clip_ticks = 0;                  // the set's period in ticks
    // Lossiness the tracks' keys were reduced with (see clip_key_reduction.h); negative
    // while they hold every sampled key.
    float keys_reduced_within = -1.0f;
};

// detail: the share of the shapes' rings and segments (see build_character_body).
CharacterModel build_character_model(float detail = kDefaultMeshDetail);

// Keys that are not finite or rotations that are not unit quaternions, in words.
std::vector<std::string> check_tracks(const CharacterModel& model);

// The contract's view of the model.
RigDescription describe_model_rig(const CharacterModel& model);

// Frame order of the animations: every named frame but the top bone, by index, with
// the top bone at the root-motion index.
std::vector<int> animation_frame_order();
