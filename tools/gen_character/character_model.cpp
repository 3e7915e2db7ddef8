/*
 * Builds the in-memory character: skeleton, skinned mesh, the sorted frames that carry skin
 * weight, and one key track per animated frame sampled from the life clip at fixed tick spacing.
 * build_character_model fills bone_frames and tracks. describe_model_rig and check_tracks then
 * read the finished model, and the former relies on bone_frames being sorted and holding every
 * influence frame. Tracks whose keys never change are cut to a first and last key.
 */
#include "tools/gen_character/character_model.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "tools/gen_character/character_body.h"

namespace {

// Integer ticks between keys; at 30 keys a second this would be 160.
constexpr int kTicksPerKey = kTicksPerSecond / kClipKeysPerSecond;

// Compares up to sign, since q and -q are the same rotation.
bool same_rotation(const D3DXQUATERNION& a, const D3DXQUATERNION& b) {
    return std::fabs(D3DXQuaternionDot(&a, &b)) > 1.0f - 1e-7f;
}

// A squared-distance threshold of 1e-12 means positions within 1e-6 count as equal.
bool same_position(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 d = a - b;
    return D3DXVec3LengthSq(&d) < 1e-12f;
}

}  // namespace

std::vector<int> animation_frame_order() {
    std::vector<int> order;
    for (int f = 0; f < kFrameCount; ++f)
        if (f != kPelvis) order.push_back(f);
    // The pelvis leaves index order for the root-motion slot. With five frames, the pelvis at 0
    // and a root-motion index of 2, the order is 1, 2, 0, 3, 4. The index must not exceed the
    // count of remaining frames.
    order.insert(order.begin() + kRootMotionAnimation, kPelvis);
    return order;
}

CharacterModel build_character_model(float detail) {
    CharacterModel model;
    model.skeleton = build_skeleton();
    model.mesh = build_character_body(model.skeleton, detail);

    // Bones: the frames that carry weight, in frame-index order.
    std::set<int> used;
    // The set sorts and removes duplicates, which the binary search in describe_model_rig depends
    // on.
    for (const MeshVertex& v : model.mesh.vertices)
        for (const auto& [frame, w] : v.influences) used.insert(frame);
    model.bone_frames.assign(used.begin(), used.end());

    model.clip = build_life_clip(model.skeleton);
    // Keys include both ends. At 30 keys a second, a 2-second clip gives 61 keys spanning 60 × 160
    // = 9600 ticks.
    int key_count = static_cast<int>(std::lround(model.clip.length * kClipKeysPerSecond)) + 1;
    model.clip_ticks = (key_count - 1) * kTicksPerKey;

    std::vector<int> order = animation_frame_order();
    model.tracks.resize(order.size());
    for (size_t a = 0; a < order.size(); ++a) model.tracks[a].frame = order[a];
    for (int k = 0; k < key_count; ++k) {
        // Each key samples the pose at its time in seconds and turns it into frame-local matrices
        // indexed by frame.
        std::vector<D3DXMATRIX> locals = pose_locals(model.skeleton, model.clip.pose_at(static_cast<double>(k) / kClipKeysPerSecond));
        for (AnimationTrack& track : model.tracks) {
            const D3DXMATRIX& m = locals[track.frame];
            D3DXQUATERNION q;
            D3DXQuaternionRotationMatrix(&q, &m);
            D3DXQuaternionNormalize(&q, &q);
            // Keep neighbouring keys on the same side so that any interpolation takes the short way.
            if (!track.rotations.empty() && D3DXQuaternionDot(&q, &track.rotations.back()) < 0)
                q = D3DXQUATERNION(-q.x, -q.y, -q.z, -q.w);
            track.rotations.push_back(q);
            track.rotation_ticks.push_back(k * kTicksPerKey);
            track.translations.push_back(D3DXVECTOR3(m._41, m._42, m._43));
            track.translation_ticks.push_back(k * kTicksPerKey);
        }
    }
    // Constant tracks shrink to their ends.
    for (AnimationTrack& track : model.tracks) {
        // Every key is compared with the first one rather than with its neighbour, so slow drift
        // still counts as motion.
        bool still = std::all_of(track.rotations.begin(), track.rotations.end(),
                                 [&](const D3DXQUATERNION& q) { return same_rotation(q, track.rotations.front()); });
        if (still) {
            track.rotations = {track.rotations.front(), track.rotations.front()};
            // Two equal keys at 0 and clip_ticks keep the track spanning the whole period.
            track.rotation_ticks = {0, model.clip_ticks};
        }
        bool fixed = std::all_of(track.translations.begin(), track.translations.end(),
                                 [&](const D3DXVECTOR3& t) { return same_position(t, track.translations.front()); });
        if (fixed) {
            track.translations = {track.translations.front(), track.translations.front()};
            track.translation_ticks = {0, model.clip_ticks};
        }
    }
    return model;
}

RigDescription describe_model_rig(const CharacterModel& model) {
    RigDescription rig;
    rig.frames = model.skeleton.frames;
    rig.root = 0;
    for (int frame : model.bone_frames) {
        const SkeletonFrame& f = model.skeleton.frame(frame);
        SkinBone bone;
        bone.frame_name = f.name;
        // The offset is the inverse of the bone's bind combined matrix, taking bind-pose vertices
        // into the bone's space.
        D3DXMatrixInverse(&bone.offset, nullptr, &f.combined);
        rig.bones.push_back(bone);
    }
    for (const MeshVertex& v : model.mesh.vertices) {
        std::vector<std::pair<int, float>> influences;
        for (const auto& [frame, w] : v.influences) {
            // A binary search in the sorted bone_frames turns a frame index into its bone index.
            int bone = static_cast<int>(std::lower_bound(model.bone_frames.begin(), model.bone_frames.end(), frame) -
                                        model.bone_frames.begin());
            influences.push_back({bone, w});
        }
        rig.influences.push_back(influences);
    }
    // animated_frames follows track order, so the pelvis's name lands at the root-motion index.
    for (const AnimationTrack& t : model.tracks) rig.animated_frames.push_back(model.skeleton.frame(t.frame).name);
    return rig;
}

std::vector<std::string> check_tracks(const CharacterModel& model) {
    std::vector<std::string> errors;
    for (const AnimationTrack& t : model.tracks) {
        const std::string& name = model.skeleton.frame(t.frame).name;
        for (size_t k = 0; k < t.rotations.size(); ++k) {
            const D3DXQUATERNION& q = t.rotations[k];
            float len = std::sqrt(D3DXQuaternionDot(&q, &q));
            // The negated test also catches a NaN length. Only the first bad key of each track is
            // reported, and likewise for translations.
            if (!(std::fabs(len - 1.0f) < 1e-3f)) {
                errors.push_back(name + ": rotation key at tick " + std::to_string(t.rotation_ticks[k]) + " is not a rotation");
                break;
            }
        }
        for (size_t k = 0; k < t.translations.size(); ++k) {
            const D3DXVECTOR3& v = t.translations[k];
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
                errors.push_back(name + ": translation key at tick " + std::to_string(t.translation_ticks[k]) + " is not finite");
                break;
            }
        }
    }
    return errors;
}
