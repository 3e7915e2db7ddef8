/*
 * Checks a RigDescription against what the loader and the ragdoll expect, collecting every breach
 * as a sentence instead of stopping at the first. Table frame indices are positions in
 * named_walk_order, so most checks map an index to a slot in frames through that order.
 * worst_bind_placement_error rebuilds the bind matrices from the local ones, pins each body to its
 * frame and measures how far it lands from its table placement. check_rig_contract uses that
 * result alongside its checks of frame parents, driven frames, skin offsets, vertex weights and
 * animation set 0.
 */
#include "tools/gen_character/rig_contract.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <set>

#include "tools/gen_character/ragdoll_rig.h"

namespace {

// The largest placement_distance, in scene units, that still counts as the bind pose matching the
// table.
constexpr float kPlacementTolerance = 0.01f;

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    // vsnprintf cuts messages longer than 511 characters instead of overrunning the buffer.
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// Distance between two placements: the centres and the tips of the unit axes.
float placement_distance(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    // Rows 0-2 are unit axes, each moved by the centre to become a tip point; row 3 is the centre
    // itself. For example, identity against identity moved 0.02 along x gives 0.02 for every row.
    float worst = 0;
    for (int r = 0; r < 4; ++r) {
        D3DXVECTOR3 pa(a(r, 0), a(r, 1), a(r, 2)), pb(b(r, 0), b(r, 1), b(r, 2));
        if (r < 3) {
            pa += D3DXVECTOR3(a._41, a._42, a._43);
            pb += D3DXVECTOR3(b._41, b._42, b._43);
        }
        D3DXVECTOR3 d = pa - pb;
        worst = std::fmax(worst, D3DXVec3Length(&d));
    }
    return worst;
}

bool is_affine_identity_inverse(const D3DXMATRIX& offset, const D3DXMATRIX& combined) {
    D3DXMATRIX product = offset * combined;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(product(r, c) - (r == c ? 1.0f : 0.0f)) > 1e-3f) return false;
    return true;
}

}  // namespace

float worst_bind_placement_error(const RigDescription& rig) {
    // Works on a copy and recomposes it from the local matrices, so the check tests what a reader
    // of the file would rebuild, not the stored combined matrices.
    std::vector<SkeletonFrame> frames = rig.frames;
    compose_bind(frames, rig.root);
    std::vector<int> order = named_walk_order(frames, rig.root);
    float worst = 0;
    for (int b = 0; b < kRigBodyCount; ++b) {
        int index = kRagdollBodies[b].frame;
        // A body whose frame index lies past the named frames cannot be placed, so the result is
        // infinite and fails the tolerance test.
        if (index >= static_cast<int>(order.size())) return INFINITY;
        D3DXMATRIX body = ragdoll_body_from_frame(b, frames[order[index]].combined);
        worst = std::fmax(worst, placement_distance(body, ragdoll_body_placement(b)));
    }
    return worst;
}

std::vector<std::string> check_rig_contract(const RigDescription& rig) {
    std::vector<std::string> errors;
    const auto& frames = rig.frames;
    // Every later step indexes frames[rig.root], so a missing root ends the check with a single
    // message.
    if (rig.root < 0 || rig.root >= static_cast<int>(frames.size())) return {"no root frame"};
    std::vector<int> order = named_walk_order(frames, rig.root);
    if (order.size() > static_cast<size_t>(kMaxNamedFrames))
        errors.push_back(format("%zu named frames, the loader indexes %d", order.size(), kMaxNamedFrames));

    // Maps a position in frames to its walk index, giving -1 for the unnamed root or any frame the
    // walk does not reach.
    auto index_of = [&](int slot) {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] == slot) return static_cast<int>(i);
        return -1;
    };
    auto name_of = [&](int index) {
        return index >= 0 && index < static_cast<int>(order.size()) ? frames[order[index]].name : std::string("?");
    };

    // The top bone: first child of the root, index 0, the pelvis body's frame.
    if (frames[rig.root].children.empty() || index_of(frames[rig.root].children.front()) != 0)
        errors.push_back("frame 0 is not the first child of the root frame");

    // Body frames and their parents.
    for (const RagdollBodyRig& b : kRagdollBodies) {
        if (b.frame >= static_cast<int>(order.size())) {
            errors.push_back(format("no frame %d for the %s", b.frame, b.part));
            continue;
        }
        // The pelvis has parent -1 in the table, so its parent is not checked here; the frame-0
        // check above covers its place.
        if (b.parent_frame < 0) continue;
        int parent_slot = frames[order[b.frame]].parent;
        int parent = parent_slot >= 0 ? index_of(parent_slot) : -1;
        if (parent != b.parent_frame)
            errors.push_back(format("frame %d (%s, the %s) has parent %d, the ragdoll expects %d", b.frame,
                                    name_of(b.frame).c_str(), b.part, parent, b.parent_frame));
    }

    // Every frame between a body frame and the top bone is one the ragdoll drives.
    std::set<int> driven(std::begin(kIntermediateFrames), std::end(kIntermediateFrames));
    for (const RagdollBodyRig& b : kRagdollBodies) driven.insert(b.frame);
    for (const RagdollBodyRig& b : kRagdollBodies) {
        if (b.frame >= static_cast<int>(order.size())) continue;
        // Climbs from the body frame's parent up to just below the root. Every frame on the way
        // must be a body frame or an intermediate frame, and only the first undriven frame found
        // for each body is reported.
        for (int slot = frames[order[b.frame]].parent; slot >= 0 && slot != rig.root; slot = frames[slot].parent) {
            int index = index_of(slot);
            if (!driven.count(index)) {
                errors.push_back(format("frame %d (%s) lies between the %s and the top bone but no body or "
                                        "intermediate frame drives it",
                                        index, frames[slot].name.c_str(), b.part));
                break;
            }
        }
    }
    for (int f : kIntermediateFrames)
        if (f >= static_cast<int>(order.size())) errors.push_back(format("no intermediate frame %d", f));

    // Bind pose: each body pinned to its frame lands on its table place.
    float placement = worst_bind_placement_error(rig);
    // Written as a negated <= so that a NaN, or the INFINITY from a missing frame, also fails.
    if (!(placement <= kPlacementTolerance))
        errors.push_back(format("bind pose puts a ragdoll body %.4f units off its table place", placement));

    // Skin: bones name frames, offsets undo the bind pose (skinning ignores the mesh
    // frame, so mesh coordinates are bind-pose coordinates), weights are few and sum to 1.
    std::vector<SkeletonFrame> composed = frames;
    compose_bind(composed, rig.root);
    for (const SkinBone& bone : rig.bones) {
        int slot = -1;
        // Searches every frame, named or not; if several frames share the name, the last one wins.
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i].name == bone.frame_name) slot = static_cast<int>(i);
        if (slot < 0) {
            errors.push_back("skin bone " + bone.frame_name + " names no frame");
            continue;
        }
        // The product must be the identity, so a frame bound at y 4.5 needs an offset that
        // translates by -4.5.
        if (!is_affine_identity_inverse(bone.offset, composed[slot].combined))
            errors.push_back("skin bone " + bone.frame_name + " has an offset that is not its bind inverse");
    }
    // Problems are counted rather than listed, so a large mesh adds at most three messages. One
    // vertex can raise several counts, and bad_bone counts each faulty pair.
    size_t bad_count = 0, bad_sum = 0, bad_bone = 0;
    for (const auto& vertex : rig.influences) {
        if (vertex.empty() || vertex.size() > static_cast<size_t>(kMaxInfluences)) ++bad_count;
        double sum = 0;
        for (const auto& [bone, weight] : vertex) {
            if (bone < 0 || bone >= static_cast<int>(rig.bones.size()) || !(weight > 0.0f)) ++bad_bone;
            sum += weight;
        }
        // An empty vertex sums to 0, so it counts as a bad sum as well as a bad count.
        if (std::fabs(sum - 1.0) > 1e-3) ++bad_sum;
    }
    if (bad_count) errors.push_back(format("%zu vertices follow no bone or more than %d", bad_count, kMaxInfluences));
    if (bad_sum) errors.push_back(format("%zu vertices have weights that do not sum to 1", bad_sum));
    if (bad_bone) errors.push_back(format("%zu vertex influences name no bone or weigh nothing", bad_bone));

    // Animation set 0: the top bone at the root-motion index, every animation on a named frame.
    if (rig.animated_frames.size() <= static_cast<size_t>(kRootMotionAnimation))
        errors.push_back(format("animation set 0 has %zu animations; root motion reads animation %d",
                                rig.animated_frames.size(), kRootMotionAnimation));
    else if (order.empty() || rig.animated_frames[kRootMotionAnimation] != frames[order[0]].name)
        errors.push_back(format("animation %d animates %s, not the top bone", kRootMotionAnimation,
                                rig.animated_frames[kRootMotionAnimation].c_str()));
    // The search for each name covers only named frames reached by the walk, so an animation on a
    // frame outside the tree is reported; seen catches a name driven twice.
    std::set<std::string> seen;
    for (const std::string& name : rig.animated_frames) {
        bool found = false;
        for (int slot : order) found = found || frames[slot].name == name;
        if (!found) errors.push_back("an animation names no frame: " + name);
        if (!seen.insert(name).second) errors.push_back("two animations drive frame " + name);
    }
    return errors;
}
