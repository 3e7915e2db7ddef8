// The generator's view of a character .X file, read through the program's own .X reader,
// so that the checks and the preview look at the written file as the program will see it
// rather than at the generator's memory: the frames as a skeleton, the one mesh with its
// skin and material, and the animation sets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/formats/xfile/xfile_document.h"
#include "tools/gen_character/rig_contract.h"
#include "tools/gen_character/skeleton.h"

struct XFileCharacter {
    // frames[0] is a stand-in parent of the file's top-level frames.
    std::vector<SkeletonFrame> frames;
    int root = -1;        // the file's first top-level frame
    int mesh_frame = -1;  // the frame holding the mesh
    std::vector<D3DXVECTOR3> positions, normals;
    std::vector<std::array<float, 2>> uvs;
    std::vector<std::array<std::uint32_t, 3>> faces;
    int materials = 0;
    std::string texture, effect;
    std::vector<std::pair<std::string, std::vector<float>>> effect_floats;  // EffectParamFloats defaults
    int max_weights_per_vertex = 0, max_weights_per_face = 0, header_bones = 0;  // as the skin header declares
    std::vector<XSkinWeightsData> bones;
    double ticks_per_second = 0;  // 0 when the file does not say
    std::vector<XAnimationSetData> sets;
};

// The character a document holds; false with a reason when it is not one this generator
// would write (one triangle mesh with matching normals and coordinates) or when the
// reader had to repair anything.
bool character_from_document(const XFileDocument& doc, XFileCharacter* out, std::string* error);
bool read_character_text(const std::string& text, XFileCharacter* out, std::string* error);
bool read_character_file(const std::string& path, XFileCharacter* out, std::string* error);

// The contract's view of the file (animation set 0).
RigDescription describe_file_rig(const XFileCharacter& file);

// Local matrix of an animated frame at a time in ticks: keys interpolated (rotations
// along the short arc), held before the first and after the last.
D3DXMATRIX sample_animation(const XAnimationData& animation, double ticks);

// Frames of the file posed at a time of animation set 0 (seconds), composed from the
// stand-in parent; the top bone keeps its travel.
std::vector<SkeletonFrame> pose_file_frames(const XFileCharacter& file, double seconds);

// Position of the frame named `name` in posed frames (origin when there is none).
D3DXVECTOR3 frame_position(const std::vector<SkeletonFrame>& frames, const std::string& name);

// Translation of the animation at the root-motion index of set 0 at a time (seconds).
D3DXVECTOR3 root_motion_translation(const XFileCharacter& file, double seconds);
