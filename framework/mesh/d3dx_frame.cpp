/*
 * Operations on a loaded frame hierarchy, none of them recursive: lookup by name, teardown through
 * the caller's allocator, and a bind-pose bounding sphere over every mesh's vertices. Each treats
 * the root's siblings as part of the hierarchy.
 */
#include "framework/mesh/d3dx_frame.h"

#include <cmath>
#include <cstring>

#include "framework/mesh/d3dx_mesh.h"

D3DXFRAME* D3DXFrameFind(const D3DXFRAME* root, const char* name) {
    D3DXFRAME* found = nullptr;
    // The walk cannot stop early, so once a match is found the later visits return at once and the
    // first frame in walk order wins; a null name finds the first unnamed frame.
    walk_frames(const_cast<D3DXFRAME*>(root), [&](D3DXFRAME* f, D3DXFRAME*) {
        if (found) return;
        if (name ? (f->Name && std::strcmp(f->Name, name) == 0) : f->Name == nullptr) found = f;
    });
    return found;
}

HRESULT D3DXFrameDestroy(D3DXFRAME* root, ID3DXAllocateHierarchy* allocator) {
    if (!allocator) return E_INVALIDARG;
    // Collect first: destroying a frame frees the links the walk follows.
    std::vector<D3DXFRAME*> frames;
    walk_frames(root, [&](D3DXFRAME* f, D3DXFRAME*) { frames.push_back(f); });
    HRESULT result = S_OK;
    for (D3DXFRAME* f : frames) {
        D3DXMESHCONTAINER* c = f->pMeshContainer;
        while (c) {
            D3DXMESHCONTAINER* next = c->pNextMeshContainer;
            HRESULT hr = allocator->DestroyMeshContainer(c);
            // The first failure is kept and returned, but every remaining container and frame is
            // still destroyed.
            if (FAILED(hr) && SUCCEEDED(result)) result = hr;
            c = next;
        }
        f->pMeshContainer = nullptr;
        HRESULT hr = allocator->DestroyFrame(f);
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    return result;
}

HRESULT D3DXFrameCalculateBoundingSphere(const D3DXFRAME* root, D3DXVECTOR3* center, float* radius) {
    if (!center || !radius) return E_INVALIDARG;
    *center = D3DXVECTOR3(0, 0, 0);
    *radius = 0.0f;
    // Each frame's bind-pose matrix: its local matrix after its parent's.
    std::vector<std::pair<const D3DXFRAME*, D3DXMATRIX>> placed;
    std::vector<std::pair<const D3DXFRAME*, D3DXMATRIX>> stack;
    // Top-level frames start from their own local matrix; a child gets its local matrix times its
    // parent's placed one.
    for (const D3DXFRAME* f = root; f; f = f->pFrameSibling) stack.emplace_back(f, f->TransformationMatrix);
    while (!stack.empty()) {
        auto [f, m] = stack.back();
        stack.pop_back();
        placed.emplace_back(f, m);
        for (const D3DXFRAME* c = f->pFrameFirstChild; c; c = c->pFrameSibling)
            stack.emplace_back(c, c->TransformationMatrix * m);
    }
    // The centre is the mean of all placed vertices, summed in double, and the radius is the
    // largest distance from it. Vertices (0,0,0) and (2,0,0) give centre (1,0,0) and radius 1.
    double sx = 0, sy = 0, sz = 0;
    std::size_t count = 0;
    auto for_each_point = [&](auto fn) {
        for (const auto& [f, m] : placed)
            for (const D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
                if (!c->MeshData.pMesh) continue;
                for (const MeshVertex& v : c->MeshData.pMesh->vertices()) {
                    D3DXVECTOR3 p;
                    D3DXVec3TransformCoord(&p, &v.position, &m);
                    fn(p);
                }
            }
    };
    for_each_point([&](const D3DXVECTOR3& p) {
        sx += p.x;
        sy += p.y;
        sz += p.z;
        ++count;
    });
    // With no vertices, centre and radius stay zero and the call still succeeds.
    if (count == 0) return S_OK;
    D3DXVECTOR3 c(static_cast<float>(sx / count), static_cast<float>(sy / count), static_cast<float>(sz / count));
    float r2 = 0.0f;
    for_each_point([&](const D3DXVECTOR3& p) {
        D3DXVECTOR3 d = p - c;
        r2 = std::fmax(r2, D3DXVec3LengthSq(&d));
    });
    *center = c;
    *radius = std::sqrt(r2);
    return S_OK;
}
