// The frame hierarchy records the .X loader fills through an allocation interface, and
// the operations on a loaded hierarchy: find by name, destroy, bounding sphere, walk.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/maths/d3dx_math.h"
#include "framework/render/render_types.h"
#include "framework/result.h"

class ID3DXMesh;
class ID3DXSkinInfo;

struct D3DXMATERIAL {
    D3DMATERIAL9 MatD3D;
    char* pTextureFilename;  // null: no texture
};

enum D3DXEFFECTDEFAULTTYPE : std::uint32_t {
    D3DXEDT_STRING = 1,  // zero-terminated 8-bit string
    D3DXEDT_FLOATS = 2,  // array of floats
    D3DXEDT_DWORD = 3,   // one 32-bit word
};

struct D3DXEFFECTDEFAULT {
    char* pParamName;
    D3DXEFFECTDEFAULTTYPE Type;
    std::uint32_t NumBytes;
    void* pValue;
};

struct D3DXEFFECTINSTANCE {
    char* pEffectFilename;  // null: the material names no effect
    std::uint32_t NumDefaults;
    D3DXEFFECTDEFAULT* pDefaults;
};

enum D3DXMESHDATATYPE : std::uint32_t {
    D3DXMESHTYPE_MESH = 1,
    D3DXMESHTYPE_PMESH = 2,
    D3DXMESHTYPE_PATCHMESH = 3,
};

struct D3DXMESHDATA {
    D3DXMESHDATATYPE Type;
    ID3DXMesh* pMesh;
};

struct D3DXMESHCONTAINER {
    char* Name;
    D3DXMESHDATA MeshData;
    D3DXMATERIAL* pMaterials;
    D3DXEFFECTINSTANCE* pEffects;
    std::uint32_t NumMaterials;
    std::uint32_t* pAdjacency;
    ID3DXSkinInfo* pSkinInfo;
    D3DXMESHCONTAINER* pNextMeshContainer;
};

struct D3DXFRAME {
    char* Name;
    D3DXMATRIX TransformationMatrix;
    D3DXMESHCONTAINER* pMeshContainer;
    D3DXFRAME* pFrameSibling;
    D3DXFRAME* pFrameFirstChild;
};

// What the loader calls to make and free every frame and mesh container, so that the
// caller can allocate records of its own that begin with these.
class ID3DXAllocateHierarchy {
public:
    virtual ~ID3DXAllocateHierarchy() = default;
    virtual HRESULT CreateFrame(const char* name, D3DXFRAME** new_frame) = 0;
    // The container takes its own references to mesh and skin info (the caller keeps its own).
    virtual HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* mesh_data,
                                        const D3DXMATERIAL* materials, const D3DXEFFECTINSTANCE* effect_instances,
                                        std::uint32_t num_materials, const std::uint32_t* adjacency,
                                        ID3DXSkinInfo* skin_info, D3DXMESHCONTAINER** new_container) = 0;
    virtual HRESULT DestroyFrame(D3DXFRAME* frame) = 0;
    virtual HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* container) = 0;
};

// Searches the frame, its siblings and all their descendants (in walk order) for the name.
D3DXFRAME* D3DXFrameFind(const D3DXFRAME* root, const char* name);

// Destroys the frame, its siblings and all descendants with their mesh containers.
HRESULT D3DXFrameDestroy(D3DXFRAME* root, ID3DXAllocateHierarchy* allocator);

// A sphere around every mesh of the hierarchy in its bind pose (local matrices chained).
HRESULT D3DXFrameCalculateBoundingSphere(const D3DXFRAME* root, D3DXVECTOR3* center, float* radius);

// The hierarchy walk every recursive operation of the character uses: a frame, then the
// subtree of its next sibling (same parent), then the subtree of its first child. Runs with
// an explicit stack, so that long sibling chains cannot exhaust the call stack.
// visit(frame, parent) receives the parent frame, null at the top level.
template <typename Frame, typename Visit>
void walk_frames(Frame* root, Visit visit) {
    std::vector<std::pair<Frame*, Frame*>> stack;
    if (root) stack.emplace_back(root, nullptr);
    while (!stack.empty()) {
        auto [frame, parent] = stack.back();
        stack.pop_back();
        visit(frame, parent);
        if (frame->pFrameFirstChild) stack.emplace_back(static_cast<Frame*>(frame->pFrameFirstChild), frame);
        if (frame->pFrameSibling) stack.emplace_back(static_cast<Frame*>(frame->pFrameSibling), parent);
    }
}
