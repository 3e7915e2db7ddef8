// Skin information of one mesh: bone names, offset matrices and the vertices each bone
// moves with their weights; and software skinning of the character's vertex layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/maths/d3dx_math.h"
#include "framework/ref_counted.h"
#include "framework/result.h"

class ID3DXSkinInfo : public RefCounted {
public:
    ID3DXSkinInfo(std::uint32_t vertices, std::uint32_t fvf, std::uint32_t bones);

    std::uint32_t GetNumBones() const { return static_cast<std::uint32_t>(bones_.size()); }
    std::uint32_t GetNumVertices() const { return vertex_count_; }
    std::uint32_t GetFVF() const { return fvf_; }

    HRESULT SetBoneName(std::uint32_t bone, const char* name);
    // Null for a bone out of range.
    const char* GetBoneName(std::uint32_t bone) const;
    HRESULT SetBoneOffsetMatrix(std::uint32_t bone, const D3DXMATRIX* offset);
    // Null for a bone out of range.
    const D3DXMATRIX* GetBoneOffsetMatrix(std::uint32_t bone) const;
    // Vertices out of range are refused.
    HRESULT SetBoneInfluence(std::uint32_t bone, std::uint32_t count, const std::uint32_t* vertices,
                             const float* weights);
    std::uint32_t GetNumBoneInfluences(std::uint32_t bone) const;
    HRESULT GetBoneInfluence(std::uint32_t bone, std::uint32_t* vertices, float* weights) const;
    HRESULT GetMaxVertexInfluences(std::uint32_t* max) const;

    // Drops every influence of the bone and scales each vertex's remaining weights back to
    // a sum of 1, so that the vertex follows the bones it still has.
    HRESULT RemoveBoneInfluences(std::uint32_t bone);

    // dst = sum over bones of weight * (src transformed by that bone's matrix); normals by
    // inverse_transposes when given, else by the bone matrices. Vertices that no bone
    // moves are copied unchanged. src and dst hold GetNumVertices() 32-byte vertices.
    HRESULT UpdateSkinnedMesh(const D3DXMATRIX* bone_transforms, const D3DXMATRIX* inverse_transposes,
                              const void* src, void* dst) const;

private:
    struct Bone {
        std::string name;
        D3DXMATRIX offset{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::vector<std::uint32_t> vertices;
        std::vector<float> weights;
    };
    void build_vertex_table() const;

    std::uint32_t vertex_count_;
    std::uint32_t fvf_;
    std::vector<Bone> bones_;

    // The influences regrouped by vertex, rebuilt after any change: skinning walks the
    // vertices once, in order.
    struct Influence {
        std::uint32_t bone;
        float weight;
    };
    mutable bool table_valid_ = false;
    mutable std::vector<std::uint32_t> first_influence_;  // vertex_count_ + 1 entries
    mutable std::vector<Influence> influences_;
};

HRESULT D3DXCreateSkinInfoFVF(std::uint32_t vertices, std::uint32_t fvf, std::uint32_t bones, ID3DXSkinInfo** out);
