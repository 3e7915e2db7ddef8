/*
 * Stores, per bone, a name, an offset matrix and a list of vertex indices with weights, and blends
 * vertices from those lists in software. Setters check the bone index, and any edit to influences
 * marks a by-vertex table stale. build_vertex_table regroups the per-bone lists by vertex when a
 * query or a skinning pass needs them. UpdateSkinnedMesh then walks that table once per vertex,
 * summing weighted bone transforms of position and normal into the destination buffer.
 */
#include "framework/mesh/d3dx_skin_info.h"

#include <algorithm>
#include <cmath>

#include "framework/mesh/d3dx_mesh.h"

// bones_(bones) makes that many bones, each with an empty name, an identity offset and no
// influences.
ID3DXSkinInfo::ID3DXSkinInfo(std::uint32_t vertices, std::uint32_t fvf, std::uint32_t bones)
    : vertex_count_(vertices), fvf_(fvf), bones_(bones) {}

HRESULT ID3DXSkinInfo::SetBoneName(std::uint32_t bone, const char* name) {
    if (bone >= bones_.size() || !name) return E_INVALIDARG;
    bones_[bone].name = name;
    return S_OK;
}

const char* ID3DXSkinInfo::GetBoneName(std::uint32_t bone) const {
    return bone < bones_.size() ? bones_[bone].name.c_str() : nullptr;
}

HRESULT ID3DXSkinInfo::SetBoneOffsetMatrix(std::uint32_t bone, const D3DXMATRIX* offset) {
    if (bone >= bones_.size() || !offset) return E_INVALIDARG;
    bones_[bone].offset = *offset;
    return S_OK;
}

const D3DXMATRIX* ID3DXSkinInfo::GetBoneOffsetMatrix(std::uint32_t bone) const {
    return bone < bones_.size() ? &bones_[bone].offset : nullptr;
}

HRESULT ID3DXSkinInfo::SetBoneInfluence(std::uint32_t bone, std::uint32_t count, const std::uint32_t* vertices,
                                        const float* weights) {
    // A zero count with null arrays is accepted and clears the bone's influences; a nonzero count
    // needs both arrays.
    if (bone >= bones_.size() || (count && (!vertices || !weights))) return E_INVALIDARG;
    // Every index is checked before anything is stored, so a refused call leaves the bone as it
    // was.
    for (std::uint32_t i = 0; i < count; ++i)
        if (vertices[i] >= vertex_count_) return E_INVALIDARG;
    // Replaces rather than appends the bone's earlier influences; weights are kept as given, not
    // normalised.
    bones_[bone].vertices.assign(vertices, vertices + count);
    bones_[bone].weights.assign(weights, weights + count);
    table_valid_ = false;
    return S_OK;
}

std::uint32_t ID3DXSkinInfo::GetNumBoneInfluences(std::uint32_t bone) const {
    return bone < bones_.size() ? static_cast<std::uint32_t>(bones_[bone].vertices.size()) : 0;
}

// Each caller array must hold GetNumBoneInfluences(bone) entries; their size is not checked here.
HRESULT ID3DXSkinInfo::GetBoneInfluence(std::uint32_t bone, std::uint32_t* vertices, float* weights) const {
    if (bone >= bones_.size() || !vertices || !weights) return E_INVALIDARG;
    std::copy(bones_[bone].vertices.begin(), bones_[bone].vertices.end(), vertices);
    std::copy(bones_[bone].weights.begin(), bones_[bone].weights.end(), weights);
    return S_OK;
}

HRESULT ID3DXSkinInfo::GetMaxVertexInfluences(std::uint32_t* max) const {
    if (!max) return E_INVALIDARG;
    build_vertex_table();
    std::uint32_t m = 0;
    // Consecutive start offsets differ by that vertex's influence count; with no vertices the
    // maximum stays 0.
    for (std::uint32_t v = 0; v < vertex_count_; ++v) m = std::max(m, first_influence_[v + 1] - first_influence_[v]);
    *max = m;
    return S_OK;
}

HRESULT ID3DXSkinInfo::RemoveBoneInfluences(std::uint32_t bone) {
    if (bone >= bones_.size()) return E_INVALIDARG;
    Bone& gone = bones_[bone];
    // lost collects each vertex's weight on the removed bone; total then sums the weights the
    // other bones still give it.
    std::vector<float> lost(vertex_count_, 0.0f), total(vertex_count_, 0.0f);
    for (std::size_t i = 0; i < gone.vertices.size(); ++i) lost[gone.vertices[i]] += gone.weights[i];
    gone.vertices.clear();
    gone.weights.clear();
    for (const Bone& b : bones_)
        for (std::size_t i = 0; i < b.vertices.size(); ++i) total[b.vertices[i]] += b.weights[i];
    for (Bone& b : bones_)
        for (std::size_t i = 0; i < b.vertices.size(); ++i) {
            std::uint32_t v = b.vertices[i];
            // Only vertices that lost weight are rescaled. For example, weights 0.5 (removed), 0.3
            // and 0.2 leave a total of 0.5, so they become 0.6 and 0.4. A vertex whose whole
            // weight was on this bone ends with no influences, and skinning then copies it
            // unchanged.
            if (lost[v] != 0.0f && total[v] > 0.0f) b.weights[i] /= total[v];
        }
    table_valid_ = false;
    return S_OK;
}

// Counting sort by vertex: counts go to slot v+1, a prefix sum turns them into start offsets, and
// a second pass places each entry. For example, with three vertices, bone 0 on v0 and v2, and bone
// 1 on v2, the counts [0,1,0,2] become [0,1,1,3], and v2's entries sit at 1 and 2 in bone order.
void ID3DXSkinInfo::build_vertex_table() const {
    if (table_valid_) return;
    first_influence_.assign(vertex_count_ + 1, 0);
    for (const Bone& b : bones_)
        for (std::uint32_t v : b.vertices) ++first_influence_[v + 1];
    for (std::uint32_t v = 0; v < vertex_count_; ++v) first_influence_[v + 1] += first_influence_[v];
    influences_.assign(first_influence_[vertex_count_], Influence{0, 0.0f});
    // fill starts as a copy of the start offsets without the final total, and each vertex's cursor
    // advances as entries land.
    std::vector<std::uint32_t> fill(first_influence_.begin(), first_influence_.end() - 1);
    for (std::uint32_t b = 0; b < bones_.size(); ++b)
        for (std::size_t i = 0; i < bones_[b].vertices.size(); ++i)
            influences_[fill[bones_[b].vertices[i]]++] = Influence{b, bones_[b].weights[i]};
    table_valid_ = true;
}

HRESULT ID3DXSkinInfo::UpdateSkinnedMesh(const D3DXMATRIX* bone_transforms, const D3DXMATRIX* inverse_transposes,
                                         const void* src, void* dst) const {
    // Null bone matrices are allowed only when there are no bones; the array is indexed by bone
    // number, so it needs GetNumBones() entries.
    if (!src || !dst || (!bone_transforms && !bones_.empty())) return E_INVALIDARG;
    build_vertex_table();
    const D3DXMATRIX* normal_transforms = inverse_transposes ? inverse_transposes : bone_transforms;
    const auto* in = static_cast<const MeshVertex*>(src);
    auto* out = static_cast<MeshVertex*>(dst);
    for (std::uint32_t v = 0; v < vertex_count_; ++v) {
        const MeshVertex& s = in[v];
        const std::uint32_t begin = first_influence_[v], end = first_influence_[v + 1];
        if (begin == end) {
            out[v] = s;
            continue;
        }
        float px = 0, py = 0, pz = 0, nx = 0, ny = 0, nz = 0;
        for (std::uint32_t i = begin; i < end; ++i) {
            const float w = influences_[i].weight;
            const D3DXMATRIX& m = bone_transforms[influences_[i].bone];
            const D3DXMATRIX& n = normal_transforms[influences_[i].bone];
            // The position is a row vector times the matrix, with _41.._43 as the translation; the
            // normal uses only the upper 3x3, so it is never translated.
            px += w * (s.position.x * m._11 + s.position.y * m._21 + s.position.z * m._31 + m._41);
            py += w * (s.position.x * m._12 + s.position.y * m._22 + s.position.z * m._32 + m._42);
            pz += w * (s.position.x * m._13 + s.position.y * m._23 + s.position.z * m._33 + m._43);
            nx += w * (s.normal.x * n._11 + s.normal.y * n._21 + s.normal.z * n._31);
            ny += w * (s.normal.x * n._12 + s.normal.y * n._22 + s.normal.z * n._32);
            nz += w * (s.normal.x * n._13 + s.normal.y * n._23 + s.normal.z * n._33);
        }
        out[v].position = D3DXVECTOR3(px, py, pz);
        // The blended normal is stored without renormalising.
        out[v].normal = D3DXVECTOR3(nx, ny, nz);
        out[v].uv = s.uv;
    }
    return S_OK;
}

HRESULT D3DXCreateSkinInfoFVF(std::uint32_t vertices, std::uint32_t fvf, std::uint32_t bones, ID3DXSkinInfo** out) {
    // The new object starts with one reference, which the caller holds.
    if (!out) return E_INVALIDARG;
    *out = new ID3DXSkinInfo(vertices, fvf, bones);
    return S_OK;
}
