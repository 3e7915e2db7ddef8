#include "tools/gen_character/skeleton.h"

#include "tools/gen_character/ragdoll_rig.h"

namespace {

struct FrameSpec {
    const char* name;
    int parent;  // frame index, -1: child of the unnamed root
};

// In index order; siblings are written in this order too.
constexpr FrameSpec kFrameSpecs[kFrameCount] = {
    {"Pelvis", -1},        {"Wobbleto_Body", -1}, {"Ground", -1},        {"Pelvis_Pivot", kPelvis},
    {"Hips", kPelvisPivot}, {"Chest", kHips},      {"Thigh_R", kHips},    {"Thigh_L", kHips},
    {"Shin_L", kThighL},   {"Foot_L", kShinL},    {"Toe_L", kFootL},     {"Toe_L_End", kToeL},
    {"Shin_R", kThighR},   {"Foot_R", kShinR},    {"Toe_R", kFootR},     {"Toe_R_End", kToeR},
    {"Neck", kChest},      {"Head", kNeck},       {"Clavicle_R", kNeck}, {"Clavicle_L", kNeck},
    {"UpperArm_L", kClavicleL}, {"Forearm_L", kUpperArmL}, {"Hand_L", kForearmL},
    {"Hand_L_Tip", kHandL}, {"Hand_L_Grip", kHandL}, {"UpperArm_R", kClavicleR},
    {"Forearm_R", kUpperArmR}, {"Hand_R", kForearmR}, {"Antenna", kHead}, {"Eye_R", kHead},
    {"Eye_L", kHead},
};

D3DXMATRIX at(const D3DXMATRIX& rotation_of, float x, float y, float z) {
    D3DXMATRIX m = rotation_of;
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

// Bind combined matrix of every frame: the ragdoll fixes the body frames; the others
// take the axes of a neighbouring body frame at a place that suits the mesh.
std::vector<D3DXMATRIX> bind_combined() {
    std::vector<D3DXMATRIX> c(kFrameCount);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (auto& m : c) m = identity;
    for (int b = 0; b < kRigBodyCount; ++b) c[kRagdollBodies[b].frame] = ragdoll_frame_bind(b);
    c[kBodyMesh] = identity;
    c[kGround] = at(identity, 0, -6.3f, 0);
    // The pivot keeps the world's axes, so its local turn is not trivial; readers that
    // mistake a key's direction show it at once.
    c[kPelvisPivot] = identity;
    c[kHips] = c[kPelvis];
    c[kNeck] = at(c[kChest], 0, 3.75f, 0);
    c[kClavicleR] = at(c[kUpperArmR], -0.95f, 3.775f, 0);
    c[kClavicleL] = at(c[kUpperArmL], 0.95f, 3.775f, 0);
    c[kToeL] = at(c[kFootL], 1.5f, -5.95f, -1.05f);
    c[kToeLEnd] = at(c[kFootL], 1.5f, -5.95f, -1.75f);
    c[kToeR] = at(c[kFootR], -1.5f, -5.95f, -1.05f);
    c[kToeREnd] = at(c[kFootR], -1.5f, -5.95f, -1.75f);
    c[kHandLTip] = at(c[kHandL], 9.4f, 3.775f, 0);
    c[kHandLGrip] = at(c[kHandL], 8.1f, 3.4f, 0);
    c[kAntenna] = at(c[kHead], 0, 6.55f, 0);
    c[kEyeR] = at(c[kHead], -0.56f, 5.62f, -1.2f);
    c[kEyeL] = at(c[kHead], 0.56f, 5.62f, -1.2f);
    return c;
}

void walk(const std::vector<SkeletonFrame>& frames, int f, std::vector<int>& out) {
    // A frame, then the subtrees of its later siblings, then its own children.
    if (!frames[f].name.empty()) out.push_back(f);
    int parent = frames[f].parent;
    if (parent >= 0) {
        const auto& sib = frames[parent].children;
        for (size_t i = 0; i + 1 < sib.size(); ++i) {
            if (sib[i] == f) {
                walk(frames, sib[i + 1], out);
                break;
            }
        }
    }
    if (!frames[f].children.empty()) walk(frames, frames[f].children.front(), out);
}

}  // namespace

Skeleton build_skeleton() {
    Skeleton s;
    s.frames.resize(kFrameCount + 1);
    std::vector<D3DXMATRIX> combined = bind_combined();
    D3DXMatrixIdentity(&s.frames[0].local);
    for (int i = 0; i < kFrameCount; ++i) {
        SkeletonFrame& f = s.frames[Skeleton::slot(i)];
        f.name = kFrameSpecs[i].name;
        f.parent = kFrameSpecs[i].parent < 0 ? 0 : Skeleton::slot(kFrameSpecs[i].parent);
        s.frames[f.parent].children.push_back(Skeleton::slot(i));
        f.combined = combined[i];
    }
    s.frames[0].combined = s.frames[0].local;
    for (size_t i = 1; i < s.frames.size(); ++i) {
        D3DXMATRIX inverse_parent;
        D3DXMatrixInverse(&inverse_parent, nullptr, &s.frames[s.frames[i].parent].combined);
        s.frames[i].local = s.frames[i].combined * inverse_parent;
    }
    // Recompose so that the stored combined matrices are exactly what a reader gets.
    compose_bind(s.frames, 0);
    return s;
}

std::vector<int> named_walk_order(const std::vector<SkeletonFrame>& frames, int root) {
    std::vector<int> order;
    if (root >= 0 && root < static_cast<int>(frames.size())) walk(frames, root, order);
    return order;
}

void compose_bind(std::vector<SkeletonFrame>& frames, int root) {
    std::vector<int> stack{root};
    frames[root].combined = frames[root].parent >= 0 ? frames[root].local * frames[frames[root].parent].combined
                                                     : frames[root].local;
    while (!stack.empty()) {
        int f = stack.back();
        stack.pop_back();
        for (int c : frames[f].children) {
            frames[c].combined = frames[c].local * frames[f].combined;
            stack.push_back(c);
        }
    }
}
