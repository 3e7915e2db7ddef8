/*
 * Implements the callbacks the .X loader calls to build and free the character's hierarchy. A
 * frame gets a heap copy of its name and identity matrices. A mesh container gets a copy of the
 * source mesh laid out to kCharacterVertexElements, normals when the source has none, and an
 * effect, parameter block and texture for each material, set up from the MaterialDeviceObjects
 * given at construction. Problems with effects and textures are reported on stderr and fall back,
 * to the default effect or to no texture, instead of failing the load. DestroyMeshContainer also
 * frees a container whose creation stopped partway, so each Create failure path goes through it.
 */
#include "model/mesh_hierarchy.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/mesh/d3dx_mesh.h"
#include "framework/mesh/d3dx_skin_info.h"
#include "framework/render/device_resource_cache.h"
#include "framework/system/file_system.h"
#include "framework/system/media_search.h"
#include "framework/render/texture_from_file.h"

namespace {

// The copy is made with malloc because both Destroy methods release names with free. A null name,
// or a failed allocation, leaves the name null.
char* copy_name(const char* name) {
    if (!name) return nullptr;
    std::size_t n = std::strlen(name) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, name, n);
    return copy;
}

// Reports a problem on stderr with the program's prefix; nothing that calls it stops the load.
void report(const std::string& what) { std::fprintf(stderr, "Wobbleto: %s\n", what.c_str()); }

// The material's effect: its own file through the shared cache, else the default effect.
std::shared_ptr<Effect> material_effect(RenderDevice* device, const MaterialDeviceObjects& objects,
                                       const D3DXEFFECTINSTANCE* instance) {
    // A null instance, a null file name or an empty file name skips the search and goes straight
    // to the default effect.
    if (instance && instance->pEffectFilename && instance->pEffectFilename[0]) {
        std::string why;
        const std::string found = find_media_file(instance->pEffectFilename, &why);
        if (!found.empty()) {
            std::shared_ptr<Effect> effect;
            std::string error;
            // The effect compiles into the shared pool with the materials' flags. If it fails, the
            // compiler's error text is reported and the default effect is used instead.
            if (SUCCEEDED(CreateEffectFromFileCached(device, absolute_path(found), objects.effect_pool,
                                                     objects.effect_flags, &effect, &error)))
                return effect;
            report("effect \"" + std::string(instance->pEffectFilename) + "\" is unusable (" + error +
                        "); the default effect stands in");
        } else {
            report("effect \"" + std::string(instance->pEffectFilename) + "\": " + why +
                   "; the default effect stands in");
        }
    }
    // This may be null when the objects carry no default effect, and set_up_material takes that as
    // the fixed-function path.
    return objects.default_effect;
}

void apply_effect_defaults(Effect* effect, const D3DXEFFECTINSTANCE* instance) {
    if (!instance) return;
    // A default is applied only when the effect has a parameter of that name whose type is bool,
    // int, float or string; all other defaults are skipped silently.
    for (std::uint32_t d = 0; d < instance->NumDefaults; ++d) {
        const D3DXEFFECTDEFAULT& def = instance->pDefaults[d];
        D3DXPARAMETER_DESC desc;
        if (!def.pParamName || FAILED(effect->GetParameterDesc(def.pParamName, &desc))) continue;
        if (desc.Type != D3DXPT_BOOL && desc.Type != D3DXPT_INT && desc.Type != D3DXPT_FLOAT &&
            desc.Type != D3DXPT_STRING)
            continue;
        // strnlen is bounded by NumBytes, so an unterminated string is never read past its bytes.
        // For example, "abc" with its terminator (NumBytes 4) sets 3 bytes.
        std::size_t bytes = def.NumBytes;
        // A string default carries its terminator; the effect takes the characters.
        if (def.Type == D3DXEDT_STRING && bytes > 0) bytes = strnlen(static_cast<const char*>(def.pValue), bytes);
        effect->SetValue(def.pParamName, def.pValue, bytes);
    }
}

// Where a material's texture is, found by the media search (only inside the folder); null
// with a line on stderr when it cannot be used.
std::string texture_path(const char* name) {
    // An empty path is both the failure signal for callers and the cue for the report.
    std::string why;
    std::string path = find_media_file(name, &why);
    if (path.empty()) report("texture \"" + std::string(name) + "\": " + why + "; the material stays untextured");
    return path;
}

// The texture of a material on the shader path, shared through the cache.
std::shared_ptr<Texture> shader_path_texture(RenderDevice* device, const char* name) {
    // An empty path has already been reported, and the null result leaves the material untextured.
    const std::string path = texture_path(name);
    if (path.empty()) return nullptr;
    std::shared_ptr<Texture> texture;
    std::string error;
    if (FAILED(CreateTextureFromFileCached(device, absolute_path(path), &texture, &error))) {
        report("Could not load texture " + error);
        return nullptr;
    }
    return texture;
}

// Effect, parameter block and texture of material i.
void set_up_material(RenderDevice* device, const MaterialDeviceObjects& objects, MeshContainer* c, std::uint32_t i,
                     const D3DXMATERIAL* material, const D3DXEFFECTINSTANCE* instance) {
    std::shared_ptr<Effect> effect = material_effect(device, objects, instance);
    // With no material entry, which is the no-material case, the grey material the caller preset
    // in slot i stays.
    if (material) c->materials[i] = material->MatD3D;
    const char* texture_name = material && material->pTextureFilename && material->pTextureFilename[0]
                                   ? material->pTextureFilename
                                   : nullptr;
    if (texture_name) {
        if (objects.pixel_shader_ok) {
            c->textures[i] = shader_path_texture(device, texture_name);
        } else {
            // The fixed-function path loads its own texture from the path as found, without making
            // it absolute and without the cache. On failure the slot is cleared.
            std::string error;
            const std::string path = texture_path(texture_name);
            if (!path.empty() && FAILED(CreateTextureFromFile(device, path, &c->textures[i], &error))) {
                report("Could not load texture " + error);
                c->textures[i] = nullptr;
            }
        }
    }
    // The effect is stored even when it is null, so that effects[i] always has an entry for each
    // material.
    c->effects[i] = effect;
    if (!effect) return;  // no device effect at all: the container draws on the fixed path
    // The first technique valid on this device is chosen. When there is none, the effect keeps
    // whatever technique it already had.
    const char* technique = effect->FindNextValidTechnique(nullptr);
    if (technique) effect->SetTechnique(technique);
    // Everything set between BeginParameterBlock and EndParameterBlock is captured in the block
    // kept for material i, and DestroyMeshContainer deletes it.
    effect->BeginParameterBlock();
    apply_effect_defaults(effect.get(), instance);
    // These are bound only when the effect declares the names. g_txScene may be bound to null when
    // the material has no usable texture.
    if (effect->HasParameter("g_txScene")) effect->SetTexture("g_txScene", c->textures[i]);
    if (effect->HasParameter("g_txEnvMap")) effect->SetTexture("g_txEnvMap", objects.environment_map);
    c->parameter_blocks[i] = effect->EndParameterBlock();
}

}  // namespace

// A null name is allowed and gives a frame with a null Name. Both matrix chains start at identity.
HRESULT CMeshHierarchy::CreateFrame(const char* name, D3DXFRAME** new_frame) {
    if (!new_frame) return E_INVALIDARG;
    auto* frame = new MeshFrame();
    frame->Name = copy_name(name);
    D3DXMatrixIdentity(&frame->TransformationMatrix);
    D3DXMatrixIdentity(&frame->combined);
    *new_frame = frame;
    return S_OK;
}

HRESULT CMeshHierarchy::CreateMeshContainer(const char* name, const D3DXMESHDATA* mesh_data,
                                            const D3DXMATERIAL* materials, const D3DXEFFECTINSTANCE* effect_instances,
                                            std::uint32_t num_materials, const std::uint32_t* adjacency,
                                            ID3DXSkinInfo* skin_info, D3DXMESHCONTAINER** new_container) {
    // The output is cleared first, so that any failure leaves the caller holding null.
    if (!new_container) return E_INVALIDARG;
    *new_container = nullptr;
    auto* c = new MeshContainer();
    c->Name = copy_name(name);
    // Only plain meshes are accepted. Anything else fails with E_FAIL after the name copy, and the
    // container is freed at once.
    if (!mesh_data || mesh_data->Type != D3DXMESHTYPE_MESH || !mesh_data->pMesh) {
        DestroyMeshContainer(c);
        return E_FAIL;
    }
    ID3DXMesh* source = mesh_data->pMesh;
    const std::uint32_t faces = source->GetNumFaces();
    // Adjacency holds three entries per face. One spare entry is allocated, so a zero-face mesh
    // still gets a buffer: 100 faces give 301 zeroed 4-byte entries. With no adjacency given, the
    // entries stay zero.
    c->pAdjacency = static_cast<std::uint32_t*>(std::calloc(static_cast<std::size_t>(faces) * 3 + 1, 4));
    if (adjacency) std::memcpy(c->pAdjacency, adjacency, static_cast<std::size_t>(faces) * 3 * 4);

    RenderDevice* device = nullptr;
    source->GetDevice(&device);
    ID3DXMesh* first = nullptr;
    // The mesh is cloned twice: first into a managed copy in the source's own FVF, then that copy
    // into the character's vertex layout with the same options. The intermediate copy is released
    // whether or not the second clone succeeds, and the source mesh is not kept.
    HRESULT hr = source->CloneMeshFVF(D3DXMESH_MANAGED, source->GetFVF(), device, &first);
    ID3DXMesh* laid_out = nullptr;
    if (SUCCEEDED(hr)) {
        hr = first->CloneMesh(first->GetOptions(), kCharacterVertexElements, device, &laid_out);
        first->Release();
    }
    if (FAILED(hr)) {
        // Freed here too: the caller never sees a failed container.
        DestroyMeshContainer(c);
        return hr;
    }
    c->MeshData.Type = D3DXMESHTYPE_MESH;
    c->MeshData.pMesh = laid_out;
    // Normals are computed on the laid-out copy only when the source format had none, using the
    // adjacency copy.
    if ((source->GetFVF() & D3DFVF_NORMAL) == 0) D3DXComputeNormals(laid_out, c->pAdjacency);

    // There is always at least one material slot, and every per-material array gets the same
    // length. With no materials, slot 0 is a 0.5 grey for both diffuse and specular, with alpha 0,
    // the default effect and no texture.
    c->NumMaterials = std::max<std::uint32_t>(num_materials, 1);
    c->materials.assign(c->NumMaterials, D3DMATERIAL9{});
    c->textures.assign(c->NumMaterials, nullptr);
    c->effects.assign(c->NumMaterials, nullptr);
    c->parameter_blocks.assign(c->NumMaterials, 0);
    // Without objects, the default effect is null, so unfiled materials draw on the fixed path.
    // Effect files still load, with no pool and flags 0. Textures go through the cache, because
    // pixel_shader_ok defaults to true.
    const MaterialDeviceObjects none;
    const MaterialDeviceObjects& objects = objects_ ? *objects_ : none;
    if (num_materials == 0) {
        D3DMATERIAL9& grey = c->materials[0];
        grey.Diffuse = {0.5f, 0.5f, 0.5f, 0.0f};
        grey.Specular = grey.Diffuse;
        set_up_material(device, objects, c, 0, nullptr, nullptr);
    } else {
        // The material array and the effect-instance array may each be null on its own; a missing
        // array gives null for that argument at every index.
        for (std::uint32_t i = 0; i < num_materials; ++i)
            set_up_material(device, objects, c, i, materials ? &materials[i] : nullptr,
                            effect_instances ? &effect_instances[i] : nullptr);
    }

    // The skin info is AddRef'd because the container keeps it until DestroyMeshContainer releases
    // it. Each bone's offset is copied, and bone_matrix_ptrs holds one null per bone until bones
    // are bound to frames.
    if (skin_info) {
        skin_info->AddRef();
        c->pSkinInfo = skin_info;
        for (std::uint32_t b = 0; b < skin_info->GetNumBones(); ++b)
            c->bone_offsets.push_back(*skin_info->GetBoneOffsetMatrix(b));
        c->bone_matrix_ptrs.assign(skin_info->GetNumBones(), nullptr);
    }
    *new_container = c;
    return S_OK;
}

// A null frame is accepted. The cast assumes the frame came from CreateFrame as a MeshFrame.
HRESULT CMeshHierarchy::DestroyFrame(D3DXFRAME* frame) {
    if (!frame) return S_OK;
    std::free(frame->Name);
    frame->Name = nullptr;
    delete static_cast<MeshFrame*>(frame);
    return S_OK;
}

HRESULT CMeshHierarchy::DestroyMeshContainer(D3DXMESHCONTAINER* container) {
    if (!container) return S_OK;
    auto* c = static_cast<MeshContainer*>(container);
    std::free(c->Name);
    c->Name = nullptr;
    // Parameter blocks are deleted while their effects are still held, since a block is deleted
    // through its effect. Only after that are the effect pointers dropped.
    for (std::size_t i = 0; i < c->effects.size(); ++i) {
        if (c->effects[i] && c->parameter_blocks[i]) c->effects[i]->DeleteParameterBlock(c->parameter_blocks[i]);
    }
    c->textures.clear();
    c->effects.clear();
    c->parameter_blocks.clear();
    c->materials.clear();
    std::free(c->pAdjacency);
    c->pAdjacency = nullptr;
    c->bone_offsets.clear();
    c->bone_matrix_ptrs.clear();
    if (c->skinned_mesh) c->skinned_mesh->Release();
    c->skinned_mesh = nullptr;
    if (c->MeshData.pMesh) c->MeshData.pMesh->Release();
    c->MeshData.pMesh = nullptr;
    if (c->pSkinInfo) c->pSkinInfo->Release();
    c->pSkinInfo = nullptr;
    delete c;
    return S_OK;
}
