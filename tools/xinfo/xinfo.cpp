// Loads a .X file through our reader and prints one "name: value" line per figure.
// A file it refuses makes it exit non-zero with a one-line reason on stderr.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/mesh/d3dx_mesh.h"
#include "framework/mesh/d3dx_skin_info.h"
#include "framework/formats/xfile/xfile_hierarchy_loader.h"

namespace {

// Plain records; the counts are taken from the loaded hierarchy.
class PlainHierarchy : public ID3DXAllocateHierarchy {
public:
    // The name is copied with strdup, so DestroyFrame releases it with std::free; a null name
    // stays null.
    HRESULT CreateFrame(const char* name, D3DXFRAME** out) override {
        auto* f = new D3DXFRAME{};
        f->Name = name ? strdup(name) : nullptr;
        *out = f;
        return S_OK;
    }
    // Only the material count is kept; the material and effect arrays are ignored. The mesh and
    // the skin info each get an AddRef here that DestroyMeshContainer releases, and a null name is
    // stored as a copy of "".
    HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* data, const D3DXMATERIAL*,
                                const D3DXEFFECTINSTANCE*, std::uint32_t materials, const std::uint32_t*,
                                ID3DXSkinInfo* skin, D3DXMESHCONTAINER** out) override {
        auto* c = new D3DXMESHCONTAINER{};
        c->Name = strdup(name ? name : "");
        c->MeshData = *data;
        data->pMesh->AddRef();
        c->NumMaterials = materials;
        c->pSkinInfo = skin;
        if (skin) skin->AddRef();
        *out = c;
        return S_OK;
    }
    HRESULT DestroyFrame(D3DXFRAME* f) override {
        std::free(f->Name);
        delete f;
        return S_OK;
    }
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* c) override {
        std::free(c->Name);
        c->MeshData.pMesh->Release();
        if (c->pSkinInfo) c->pSkinInfo->Release();
        delete c;
        return S_OK;
    }
};

}  // namespace

// The accepted forms are "xinfo FILE.x" and "xinfo -v FILE.x". Exit codes are 2 for any other
// argument list, 1 when loading fails (printing report.error) and 0 after printing.
int main(int argc, char** argv) {
    bool verbose = argc == 3 && std::strcmp(argv[1], "-v") == 0;
    if (argc != 2 && !verbose) {
        std::fprintf(stderr, "usage: xinfo [-v] FILE.x\n");
        return 2;
    }
    // The file is the last argument in both accepted forms.
    const char* path = argv[argc - 1];
    PlainHierarchy allocator;
    D3DXFRAME* root = nullptr;
    std::vector<XAnimationSetData> sets;
    XLoadReport report;
    if (FAILED(D3DXLoadMeshHierarchyFromX(path, D3DXMESH_MANAGED, nullptr, &allocator, &root, &sets, &report))) {
        std::fprintf(stderr, "xinfo: %s: %s\n", path, report.error.c_str());
        return 1;
    }
    unsigned named = 0, unnamed = 0, containers = 0, vertices = 0, faces = 0, materials = 0, bones = 0;
    // A frame whose name is null or empty is counted as unnamed. Every container of every visited
    // frame is added to the totals.
    walk_frames(root, [&](D3DXFRAME* f, D3DXFRAME*) {
        (f->Name && f->Name[0] ? named : unnamed) += 1;
        for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
            ++containers;
            vertices += c->MeshData.pMesh->GetNumVertices();
            faces += c->MeshData.pMesh->GetNumFaces();
            materials += c->NumMaterials;
            // Bones are summed per container, so two skinned containers that name the same bone
            // count it twice.
            if (c->pSkinInfo) bones += c->pSkinInfo->GetNumBones();
        }
    });
    unsigned animations = 0, keys = 0;
    for (const XAnimationSetData& s : sets) {
        // The key count adds the rotation, scale and translation keys of every animation in every
        // set.
        animations += static_cast<unsigned>(s.animations.size());
        for (const XAnimationData& a : s.animations)
            keys += static_cast<unsigned>(a.rotation_keys.size() + a.scale_keys.size() + a.translation_keys.size());
    }
    std::printf("named frames: %u\n", named);
    std::printf("unnamed frames: %u\n", unnamed);
    std::printf("mesh containers: %u\n", containers);
    std::printf("vertices: %u\n", vertices);
    std::printf("faces: %u\n", faces);
    std::printf("materials: %u\n", materials);
    std::printf("bones: %u\n", bones);
    std::printf("animation sets: %zu\n", sets.size());
    std::printf("animations: %u\n", animations);
    std::printf("keys: %u\n", keys);
    // Only the first set's rate is shown; 4800 is printed when the file has no animation sets.
    std::printf("ticks per second: %g\n", sets.empty() ? 4800.0 : sets[0].ticks_per_second);
    if (verbose)
        for (const std::string& w : report.warnings) std::printf("warning: %s\n", w.c_str());
    // Destroying through the same allocator pairs each Destroy method with the Create call that
    // made the record.
    D3DXFrameDestroy(root, &allocator);
    return 0;
}
