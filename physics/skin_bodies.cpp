/*
 * Maps each vertex of the character's skin to the ragdoll bodies that move it, and resolves a
 * point on a skin triangle to one body. skin_vertex_bodies finds the frame behind each skin bone,
 * and body_of_frame climbs from that frame to the nearest one a body drives. The bone's vertex
 * weights are then summed per body, and each vertex keeps its four heaviest bodies. drawn_skin
 * pairs those entries with the deformed mesh only when the vertex counts agree; body_shares and
 * body_at blend a triangle's three entries at barycentric (u, v) to choose a body.
 */
#include "physics/skin_bodies.h"

#include <algorithm>
#include <map>

#include "framework/mesh/d3dx_skin_info.h"
#include "model/character_mesh.h"
#include "model/mesh_hierarchy.h"
#include "physics/ragdoll_bone.h"
#include "physics/ragdoll_tables.h"

static_assert(kRagdollBodyCount == 15, "body_shares has a share per body");

namespace {

constexpr int kPelvisBody = 0;

// Returns the first body whose driven frame index exists in the mesh and points at this frame; -1
// when none does.
int body_driving(const CCharacterMesh& mesh, const MeshFrame* frame) {
    for (int k = 0; k < kRagdollBodyCount; ++k) {
        const int index = kBodyFrames[k];
        if (index < mesh.named_frame_count && mesh.frames[index] == frame) return k;
    }
    return -1;
}

}  // namespace

int body_of_frame(const CCharacterMesh& mesh, const MeshFrame* frame) {
    if (!mesh.root || !frame) return kPelvisBody;
    // The parent map is rebuilt on every call, since frames hold no parent links.
    std::map<const MeshFrame*, const MeshFrame*> parent_of;
    walk_frames(mesh.root, [&](MeshFrame* f, MeshFrame* parent) { parent_of[f] = parent; });
    for (const MeshFrame* f = frame; f;) {
        const int body = body_driving(mesh, f);
        if (body >= 0) return body;
        auto it = parent_of.find(f);
        // The climb stops at a frame with no recorded parent; if no ancestor is driven, the pelvis
        // is used.
        f = it == parent_of.end() ? nullptr : it->second;
    }
    return kPelvisBody;
}

std::vector<VertexBodies> skin_vertex_bodies(const CCharacterMesh& mesh) {
    const MeshContainer* c = mesh.skinned_container;
    if (!c || !c->pSkinInfo || !c->skinned_mesh) return {};
    const ID3DXSkinInfo& skin = *c->pSkinInfo;
    const std::uint32_t vertex_count = c->skinned_mesh->GetNumVertices();
    // Summed per body first: several bones (a toe and its foot) move with one body.
    std::vector<float> sums(static_cast<std::size_t>(vertex_count) * kRagdollBodyCount, 0.0f);
    for (std::uint32_t b = 0; b < skin.GetNumBones() && b < c->bone_matrix_ptrs.size(); ++b) {
        const D3DXMATRIX* pose = c->bone_matrix_ptrs[b];
        if (!pose) continue;  // a bone without a frame moves nothing
        const MeshFrame* frame = nullptr;
        // The bone's frame is the one whose combined pose is the very matrix the bone reads; with
        // no match, frame stays null and body_of_frame gives the pelvis.
        walk_frames(mesh.root, [&](MeshFrame* f, MeshFrame*) {
            if (&f->pose_combined == pose) frame = f;
        });
        const int body = body_of_frame(mesh, frame);
        const std::uint32_t n = skin.GetNumBoneInfluences(b);
        std::vector<std::uint32_t> vertices(n);
        std::vector<float> weights(n);
        if (n == 0 || FAILED(skin.GetBoneInfluence(b, vertices.data(), weights.data()))) continue;
        for (std::uint32_t i = 0; i < n; ++i)
            if (vertices[i] < vertex_count && weights[i] > 0.0f)
                sums[static_cast<std::size_t>(vertices[i]) * kRagdollBodyCount + body] += weights[i];
    }
    std::vector<VertexBodies> out(vertex_count);
    for (std::uint32_t v = 0; v < vertex_count; ++v) {
        const float* s = &sums[static_cast<std::size_t>(v) * kRagdollBodyCount];
        int order[kRagdollBodyCount];
        for (int k = 0; k < kRagdollBodyCount; ++k) order[k] = k;
        // The stable sort keeps the lower index first on equal sums; e.g. sums of 0.6 on body 11
        // and 0.4 on body 13 give bodies {11, 13, -1, -1}.
        std::stable_sort(order, order + kRagdollBodyCount, [s](int a, int b) { return s[a] > s[b]; });
        // Filling stops at the first zero sum or after four bodies; any further bodies are dropped
        // and the kept weights are not rescaled.
        for (int i = 0; i < VertexBodies::kMax && s[order[i]] > 0.0f; ++i) {
            out[v].body[i] = static_cast<std::int8_t>(order[i]);
            out[v].weight[i] = s[order[i]];
        }
    }
    return out;
}

DrawnSkin drawn_skin(const CCharacterMesh& mesh, const std::vector<VertexBodies>& bodies) {
    const MeshContainer* c = mesh.skinned_container;
    if (!c || !c->pSkinInfo || !c->skinned_mesh) return {};
    const ID3DXMesh& m = *c->skinned_mesh;
    // Entries made for another mesh, or a mesh without a triangle, give an empty skin.
    if (bodies.size() != m.vertices().size() || m.indices().size() < 3) return {};
    DrawnSkin skin;
    skin.vertices = m.vertices().data();
    skin.vertex_count = m.vertices().size();
    skin.indices = m.indices().data();
    skin.triangle_count = m.indices().size() / 3;
    skin.bodies = bodies.data();
    return skin;
}

void body_shares(const VertexBodies& a, const VertexBodies& b, const VertexBodies& c, float u, float v,
                 float sum[kRagdollBodyCount]) {
    std::fill(sum, sum + kRagdollBodyCount, 0.0f);
    const VertexBodies* corner[3] = {&a, &b, &c};
    // E.g. u = 0.2 and v = 0.3 give corner a a share of 0.5, b 0.2 and c 0.3.
    const float share[3] = {1.0f - u - v, u, v};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < VertexBodies::kMax; ++j)
            if (corner[i]->body[j] >= 0 && corner[i]->body[j] < kRagdollBodyCount)
                sum[corner[i]->body[j]] += share[i] * corner[i]->weight[j];
}

int body_at(const VertexBodies& a, const VertexBodies& b, const VertexBodies& c, float u, float v) {
    float sum[kRagdollBodyCount];
    body_shares(a, b, c, u, v, sum);
    int best = -1;
    for (int k = 0; k < kRagdollBodyCount; ++k)
        if (sum[k] > 0.0f && (best < 0 || sum[k] > sum[best])) best = k;
    return best;
}
