// Feeds arbitrary bytes to the .X reader, builds the hierarchy from whatever it accepts and
// runs the mesh operations over it: normals, adjacency, skinning; packs its animation sets
// (reduced keys or not) and samples them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/animation/animation_set_compressed.h"
#include "framework/animation/animation_set_keyframed.h"
#include "framework/mesh/d3dx_mesh.h"
#include "framework/mesh/d3dx_skin_info.h"
#include "framework/formats/xfile/xfile_hierarchy_loader.h"
#include "framework/formats/xfile/xfile_reader.h"

namespace {

// Stands in for the allocator the hierarchy builder calls back to make and free frames and mesh
// containers, and uses each mesh container it is handed to also run normals, skin influence
// removal and skinning on fuzzed data.
class PlainHierarchy : public ID3DXAllocateHierarchy {
public:
    HRESULT CreateFrame(const char* name, D3DXFRAME** out) override {
        // The frame starts zeroed; a non-null name is copied with strdup, so DestroyFrame must
        // free it with std::free, and a null name stays null.
        auto* f = new D3DXFRAME{};
        f->Name = name ? strdup(name) : nullptr;
        *out = f;
        return S_OK;
    }
    HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* data, const D3DXMATERIAL* materials,
                                const D3DXEFFECTINSTANCE* effects, std::uint32_t n, const std::uint32_t* adjacency,
                                ID3DXSkinInfo* skin, D3DXMESHCONTAINER** out) override {
        // Touch everything handed over, so that the sanitizers see any bad pointer.
        volatile std::size_t sum = std::strlen(name);
        // Materials and effects are each read as arrays of n entries, and each effect's defaults
        // are walked by its own NumDefaults count.
        for (std::uint32_t i = 0; i < n; ++i) {
            if (materials[i].pTextureFilename) sum += std::strlen(materials[i].pTextureFilename);
            if (effects[i].pEffectFilename) sum += std::strlen(effects[i].pEffectFilename);
            for (std::uint32_t d = 0; d < effects[i].NumDefaults; ++d)
                sum += std::strlen(effects[i].pDefaults[d].pParamName) + effects[i].pDefaults[d].NumBytes;
        }
        ID3DXMesh* mesh = nullptr;
        // The clone in the character vertex layout, not data->pMesh, is what the container keeps,
        // what skinning reads and what DestroyMeshContainer releases.
        data->pMesh->CloneMesh(0, kCharacterVertexElements, nullptr, &mesh);
        // Normals are computed on the clone only when the source vertex format carries none, using
        // the adjacency the builder passed in.
        if ((data->pMesh->GetFVF() & D3DFVF_NORMAL) == 0) D3DXComputeNormals(mesh, adjacency);
        auto* c = new D3DXMESHCONTAINER{};
        c->MeshData = {D3DXMESHTYPE_MESH, mesh};
        c->pSkinInfo = skin;
        if (skin) {
            // The container keeps the skin pointer and DestroyMeshContainer releases it, so this
            // AddRef keeps the count balanced.
            skin->AddRef();
            // One matrix per bone, each a 0.3 radian turn about y, so skinning moves the vertices
            // rather than leaving them in place.
            std::vector<D3DXMATRIX> palette(skin->GetNumBones());
            for (auto& m : palette) D3DXMatrixRotationY(&m, 0.3f);
            // Bone index 1 exists only when there are at least two bones.
            if (skin->GetNumBones() > 1) skin->RemoveBoneInfluences(1);
            std::vector<MeshVertex> out_vertices(mesh->GetNumVertices());
            // Skins from the clone's vertices into a separate vector sized to the clone's vertex
            // count.
            skin->UpdateSkinnedMesh(palette.data(), nullptr, mesh->vertices().data(), out_vertices.data());
        }
        *out = c;
        return S_OK;
    }
    HRESULT DestroyFrame(D3DXFRAME* f) override {
        std::free(f->Name);
        delete f;
        return S_OK;
    }
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* c) override {
        c->MeshData.pMesh->Release();
        if (c->pSkinInfo) c->pSkinInfo->Release();
        delete c;
        return S_OK;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    XFileDocument doc;
    std::string error;
    // Input the reader refuses ends the run; everything below works only on an accepted document.
    if (!read_x_memory(data, size, &doc, &error)) return 0;
    PlainHierarchy allocator;
    D3DXFRAME* root = nullptr;
    XLoadReport report;
    // Bounding sphere, name lookup and destruction run only on a built hierarchy; destruction goes
    // through the same allocator so each frame and container reaches its matching Destroy method.
    if (SUCCEEDED(build_mesh_hierarchy(doc, 0, nullptr, &allocator, &root, &report))) {
        D3DXVECTOR3 center;
        float radius;
        D3DXFrameCalculateBoundingSphere(root, &center, &radius);
        D3DXFrameFind(root, "Hip");
        D3DXFrameDestroy(root, &allocator);
    }
    // Animation sets are packed and sampled whether or not the hierarchy was built.
    for (const XAnimationSetData& data : doc.animation_sets) {
        auto* keyed = new ID3DXKeyframedAnimationSet(data);
        std::unique_ptr<CompressedAnimationData> packed;
        if (SUCCEEDED(keyed->Compress(D3DXCOMPRESS_DEFAULT, 0.5f, &packed))) {
            ID3DXCompressedAnimationSet* set = nullptr;
            D3DXCreateCompressedAnimationSet("fuzz", data.ticks_per_second, D3DXPLAY_LOOP, packed.get(), 0, nullptr, &set);
            // Sample times cover the start, a point inside, exactly the period, a negative time
            // and one far past the end, so the looping wrap meets every edge.
            for (unsigned a = 0; set && a < set->GetNumAnimations(); ++a)
                for (double p : {0.0, 0.37, set->GetPeriod(), -1.0, 1e9}) {
                    D3DXVECTOR3 s, t;
                    D3DXQUATERNION r;
                    set->GetSRT(p, a, &s, &r, &t);
                }
            if (set) set->Release();
        }
        // The keyed set was made with new but is ended with Release, as for the compressed set.
        keyed->Release();
    }
    return 0;
}
