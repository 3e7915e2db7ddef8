// Loading the character and the per-frame accessors of its frame index.
#include "model/character_mesh.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/animation/animation_controller.h"
#include "framework/mesh/d3dx_mesh.h"
#include "framework/mesh/d3dx_skin_info.h"
#include "framework/render/render_device.h"
#include "framework/formats/xfile/xfile_hierarchy_loader.h"
#include "framework/system/file_system.h"
#include "model/character_playback.h"
#include "model/mesh_hierarchy.h"

namespace {

// Loader warnings beyond this many are summed up in one line.
constexpr std::size_t kWarningsShown = 8;

}  // namespace

// Every callback key is accepted and ignored.
HRESULT VonziXCallbackHandler::HandleCallback(unsigned, void*) { return S_OK; }

// The frame slots start empty, and named_frame_count at zero keeps every accessor from reading
// them.
CCharacterMesh::CCharacterMesh(const PlaybackSettings& settings) : playback(settings) {
    std::fill(std::begin(frames), std::end(frames), nullptr);
    time_divisor = 1.0;
    anim_time = 0.0;
    current_track = 0;
}

CCharacterMesh::~CCharacterMesh() { Release(); }

// Replaces any loaded model: releases it, loads the hierarchy from the file's folder, binds the
// controller, builds skinned copies and the named-frame index, then compresses set 0 and seeds the
// pose. A null path gives E_INVALIDARG, a failed load E_FAIL.
HRESULT CCharacterMesh::Load(RenderDevice* render_device, const char* path, const MaterialDeviceObjects& objects) {
    if (!path) return E_INVALIDARG;
    Release();
    device = render_device;

    // Texture and effect names inside the file resolve beside it.
    const std::string original_directory = current_folder();
    const std::string file = path;
    const std::size_t slash = file.rfind('/');
    std::string load_path = file;
    bool moved = false;
    if (slash != std::string::npos) {
        // "a/b/c.x" gives folder "a/b" and name "c.x"; "/c.x" keeps "/" as its folder, where
        // substr(0, 0) would be empty.
        const std::string folder = slash == 0 ? "/" : file.substr(0, slash);
        // The file is named relative to where we were, so it is opened by its own name
        // once we stand in its folder.
        load_path = file.substr(slash + 1);
        moved = change_folder(folder, nullptr);
        // A folder that cannot be entered leaves the full path, opened from the current folder,
        // and nothing to restore.
        if (!moved) load_path = file;
    }
    // Called on the failure path and after a successful load alike, so the process's current
    // folder is restored either way.
    auto restore_directory = [&] {
        if (moved && !change_folder(original_directory, nullptr))
            std::fprintf(stderr, "Wobbleto: cannot return to %s\n", original_directory.c_str());
    };

    CMeshHierarchy allocator(objects);
    D3DXFRAME* loaded = nullptr;
    std::vector<XAnimationSetData> sets;
    XLoadReport report;
    HRESULT hr = D3DXLoadMeshHierarchyFromX(load_path.c_str(), D3DXMESH_MANAGED, render_device, &allocator, &loaded,
                                            &sets, &report);
    // With 11 warnings, 8 are printed, then one line saying 3 more.
    for (std::size_t i = 0; i < report.warnings.size() && i < kWarningsShown; ++i)
        std::fprintf(stderr, "Wobbleto: %s: %s\n", path, report.warnings[i].c_str());
    if (report.warnings.size() > kWarningsShown)
        std::fprintf(stderr, "Wobbleto: %s: %zu more warnings\n", path, report.warnings.size() - kWarningsShown);
    if (FAILED(hr)) {
        std::fprintf(stderr, "Wobbleto: cannot load the character %s: %s\n", path, report.error.c_str());
        restore_directory();
        return E_FAIL;
    }
    root = static_cast<MeshFrame*>(loaded);
    // Animation outputs bind by frame name to TransformationMatrix, the animated chain; a name
    // with no frame gets null.
    controller = create_animation_controller(sets, [this](const std::string& frame_name) -> D3DXMATRIX* {
        D3DXFRAME* f = D3DXFrameFind(root, frame_name.c_str());
        return f ? &f->TransformationMatrix : nullptr;
    });

    D3DXFrameCalculateBoundingSphere(root, &bounding_sphere_center, &bounding_sphere_radius);

    // Skin set-up: the palette entries point at the pose chain of the bone frames.
    walk_frames(root, [&](MeshFrame* frame, MeshFrame*) {
        auto* c = static_cast<MeshContainer*>(frame->pMeshContainer);
        if (!c) return;
        // The first container visited is kept whether skinned or not; SkinCharacter then does
        // nothing if it has no skin.
        if (!skinned_container) skinned_container = c;
        ID3DXSkinInfo* skin = c->pSkinInfo;
        if (!skin) return;
        ID3DXMesh* mesh = c->MeshData.pMesh;
        // A mesh whose clone fails keeps no skinned copy, and its bones are neither counted nor
        // bound.
        if (FAILED(mesh->CloneMeshFVF(D3DXMESH_MANAGED, mesh->GetFVF(), render_device, &c->skinned_mesh))) return;
        // The largest bone count of any skinned mesh sizes the one palette.
        max_bones = std::max(max_bones, skin->GetNumBones());
        for (std::uint32_t b = 0; b < skin->GetNumBones(); ++b) {
            auto* bone = static_cast<MeshFrame*>(D3DXFrameFind(root, skin->GetBoneName(b)));
            if (bone) {
                // Palette entries follow the pose chain, not the animated matrices.
                c->bone_matrix_ptrs[b] = &bone->pose_combined;
            } else {
                std::fprintf(stderr, "Wobbleto: %s: bone \"%s\" names no frame; its vertices follow their other bones\n",
                             path, skin->GetBoneName(b));
                skin->RemoveBoneInfluences(b);
            }
        }
    });
    if (max_bones > 0) bone_matrices = new D3DXMATRIX[max_bones];

    bool warned = false;
    walk_frames(root, [&](MeshFrame* frame, MeshFrame*) {
        if (!frame->Name || !frame->Name[0]) return;
        // Named frames take slots in visiting order, which is the index the accessors take; past
        // 120 they get none and one warning is printed.
        if (named_frame_count < kMaxFrames) {
            frames[named_frame_count++] = frame;
        } else if (!warned) {
            std::fprintf(stderr, "Wobbleto: %s has more than %d named frames; the rest get no index\n", path,
                         kMaxFrames);
            warned = true;
        }
    });

    // The folder is restored before compression, which replaces set 0 with a compressed copy
    // carrying the callback keys.
    restore_directory();
    compress_first_animation_set(*this);
    CopyAnimatedToPose(root);
    // The top bone's loaded height is read here, before any update zeroes that bone's translation.
    if (root->pFrameFirstChild) rest_height = root->pFrameFirstChild->TransformationMatrix._42;
    return hr;
}

void CCharacterMesh::Release() {
    // Each pointer is nulled after freeing and the counts reset, so a second Release finds nothing
    // to free and Load can fill the fields again.
    if (root) {
        // Their copies in video memory belong to the device's context.
        DeviceCurrentScope current(device);
        CMeshHierarchy allocator;
        D3DXFrameDestroy(root, &allocator);
        root = nullptr;
    }
    if (controller) controller->Release();
    controller = nullptr;
    delete[] bone_matrices;
    bone_matrices = nullptr;
    max_bones = 0;
    skinned_container = nullptr;
    std::fill(std::begin(frames), std::end(frames), nullptr);
    named_frame_count = 0;
}

// Copies only the upper-left 3x3 of m into the pose local matrix, keeping its translation; a bad
// index or null m does nothing.
void CCharacterMesh::SetFramePoseRotation(int frame_index, const D3DXMATRIX* m) {
    if (frame_index < 0 || frame_index >= named_frame_count || !m) return;
    MeshFrame* f = frames[frame_index];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) f->pose_local.m[r][c] = m->m[r][c];
}

// An index outside the named frames or a null out leaves *out unchanged; this one reads the
// animated combined matrix.
void CCharacterMesh::GetFrameCombined(D3DXMATRIX* out, int frame_index) const {
    if (frame_index < 0 || frame_index >= named_frame_count || !out) return;
    *out = frames[frame_index]->combined;
}

// Same checks, reading the pose chain's combined matrix.
void CCharacterMesh::GetFramePoseCombined(D3DXMATRIX* out, int frame_index) const {
    if (frame_index < 0 || frame_index >= named_frame_count || !out) return;
    *out = frames[frame_index]->pose_combined;
}

// Same checks, reading the animated local matrix.
void CCharacterMesh::GetFrameLocal(D3DXMATRIX* out, int frame_index) const {
    if (frame_index < 0 || frame_index >= named_frame_count || !out) return;
    *out = frames[frame_index]->TransformationMatrix;
}
