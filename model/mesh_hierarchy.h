// The records of the character's frame hierarchy and the allocator that the .X loader
// calls to make and free them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/mesh/d3dx_frame.h"
#include "framework/maths/d3dx_math.h"
#include "framework/effects/effect.h"
#include "framework/render/render_device.h"

class ID3DXMesh;

// A frame with its two matrix chains: the animated one (TransformationMatrix -> combined)
// and the displayed pose (pose_local -> pose_combined), which the skin follows.
struct MeshFrame : D3DXFRAME {
    D3DXMATRIX combined;
    D3DXMATRIX pose_local;
    D3DXMATRIX pose_combined;
};

// A mesh container with one entry per material in every per-material array.
struct MeshContainer : D3DXMESHCONTAINER {
    std::vector<std::shared_ptr<Texture>> textures;  // null where the material has none
    std::vector<D3DMATERIAL9> materials;
    std::vector<std::shared_ptr<Effect>> effects;
    std::vector<ParameterBlockHandle> parameter_blocks;
    ID3DXMesh* skinned_mesh;  // the deformation target of a skinned container, else null
    std::vector<D3DXMATRIX> bone_offsets;
    std::vector<D3DXMATRIX*> bone_matrix_ptrs;  // pose_combined of each bone's frame; null: no frame

    // The copy in video memory that Draw uses, made on the first draw.
    std::unique_ptr<MeshBuffer> draw_buffer;
    const ID3DXMesh* drawn_mesh;
    std::uint64_t drawn_version;
};

// What the materials share with the scene, made with the device before the model loads.
struct MaterialDeviceObjects {
    std::shared_ptr<EffectPool> effect_pool;  // parameters shared by every effect
    unsigned effect_flags = 0;                // compile flags of the materials' own effects
    std::shared_ptr<Effect> default_effect;   // for materials without an effect file; null: fixed-function
    std::shared_ptr<CubeTexture> environment_map;
    bool pixel_shader_ok = true;  // false: textures are loaded for the fixed-function path
};

class CMeshHierarchy : public ID3DXAllocateHierarchy {
public:
    // Freeing needs nothing; making mesh containers needs the objects (kept by reference).
    CMeshHierarchy() = default;
    explicit CMeshHierarchy(const MaterialDeviceObjects& objects) : objects_(&objects) {}

    HRESULT CreateFrame(const char* name, D3DXFRAME** new_frame) override;
    HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* mesh_data, const D3DXMATERIAL* materials,
                                const D3DXEFFECTINSTANCE* effect_instances, std::uint32_t num_materials,
                                const std::uint32_t* adjacency, ID3DXSkinInfo* skin_info,
                                D3DXMESHCONTAINER** new_container) override;
    HRESULT DestroyFrame(D3DXFRAME* frame) override;
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* container) override;

private:
    const MaterialDeviceObjects* objects_ = nullptr;
};
