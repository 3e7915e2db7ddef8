// Composition of the two matrix chains, software skinning and drawing per material.
#include <cstdint>

#include "framework/mesh/d3dx_mesh.h"
#include "framework/mesh/d3dx_skin_info.h"
#include "framework/effects/effect.h"
#include "framework/render/render_device.h"
#include "model/character_mesh.h"
#include "model/mesh_hierarchy.h"

namespace {

// Brings the container's video-memory copy up to date with the mesh it draws.
bool upload(RenderDevice* device, MeshContainer* c, const ID3DXMesh* mesh) {
    const std::uint32_t vertices = mesh->GetNumVertices();
    const std::uint32_t indices = mesh->GetNumFaces() * 3;
    // The buffer is remade only when none exists or its counts differ from the mesh's: a mesh of
    // 500 vertices and 300 faces needs 500 vertices and 900 indices.
    const bool fresh = !c->draw_buffer || c->draw_buffer->vertex_count != vertices ||
                       c->draw_buffer->index_count != indices;
    if (fresh) {
        c->draw_buffer.reset();
        // On failure the container keeps no buffer, so the next call tries to create one again; a
        // success that yields no buffer also counts as failure.
        if (FAILED(device->CreateMeshBuffer(vertices, indices, &c->draw_buffer)) || !c->draw_buffer) return false;
        // Forgets the mesh the old buffer held, so nothing later takes the new buffer for already
        // filled.
        c->drawn_mesh = nullptr;
    }
    // Vertices are sent again when the mesh or its content version changes, indices only for a
    // different mesh or a new buffer, so a content change alone re-sends just the vertices.
    if (c->drawn_mesh != mesh || c->drawn_version != mesh->content_version() || fresh) {
        c->draw_buffer->SetVertices(0, reinterpret_cast<const Vertex32*>(mesh->vertices().data()), vertices);
        if (c->drawn_mesh != mesh || fresh) c->draw_buffer->SetIndices(0, mesh->indices().data(), indices);
        c->drawn_mesh = mesh;
        c->drawn_version = mesh->content_version();
    }
    return true;
}

// Draws one container material by material: through the material's effect passes when pixel
// shaders are usable and it has an effect, else on the fixed-function path with source-alpha
// blending.
void draw_container(RenderDevice* device, MeshContainer* c, const CharacterDrawInput& in) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The fixed-function path gets the same identity world matrix.
    device->SetTransform(D3DTS_WORLD, &identity);
    if (in.effect) {
        // Skinned vertices already carry the whole pose: the world matrix is identity.
        D3DXMATRIX world_view = identity * in.view;
        D3DXMATRIX world_view_projection = identity * in.view_projection;
        in.effect->SetMatrix("g_mWorldView", &world_view);
        in.effect->SetMatrix("g_mWorldViewProjection", &world_view_projection);
    }
    // A skinned container draws its skinned copy, which SkinCharacter refills; any other container
    // draws its loaded mesh.
    const ID3DXMesh* mesh = c->pSkinInfo && c->skinned_mesh ? c->skinned_mesh : c->MeshData.pMesh;
    // Without a mesh, or when the video-memory buffer cannot be made, nothing of this container is
    // drawn.
    if (!mesh || !upload(device, c, mesh)) return;
    for (std::uint32_t i = 0; i < c->NumMaterials; ++i) {
        for (const D3DXATTRIBUTERANGE& range : mesh->attribute_table()) {
            if (range.AttribId != i || range.FaceCount == 0) continue;
            // Faces become index offsets at three per face: FaceStart 10 with FaceCount 4 draws
            // indices 30 to 41.
            const std::uint32_t first = range.FaceStart * 3, count = range.FaceCount * 3;
            Effect* effect = c->effects[i].get();
            if (in.pixel_shader_ok && effect) {
                effect->ApplyParameterBlock(c->parameter_blocks[i]);
                unsigned passes = 0;
                // An effect that cannot begin skips only this range; the other ranges and
                // materials are still drawn.
                if (FAILED(effect->Begin(&passes, 0))) continue;
                for (unsigned p = 0; p < passes; ++p) {
                    effect->BeginPass(p);
                    device->DrawIndexed(c->draw_buffer.get(), first, count);
                    effect->EndPass();
                }
                effect->End();
            } else {
                // With no program bound, the fixed pipeline draws with the material's colours and
                // its texture from coordinate set 0.
                device->SetProgram(nullptr, PassState());
                device->SetMaterial(&c->materials[i]);
                device->SetTexture(0, c->textures[i].get());
                device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
                device->DrawIndexed(c->draw_buffer.get(), first, count);
            }
        }
    }
}

// Each frame's combined matrix of one chain: its local one times its parent's combined one,
// the top frame's times parent (when given).
void compose_chain(MeshFrame* frame, const D3DXMATRIX* parent, D3DXMATRIX MeshFrame::*local,
                   D3DXMATRIX MeshFrame::*combined) {
    // Each step reads the parent's combined matrix, so it relies on a parent being visited before
    // its children; with row vectors a child at x 1 under a top frame at x 2 lands at x 3.
    walk_frames(frame, [=](MeshFrame* f, MeshFrame* p) {
        if (p)
            f->*combined = f->*local * p->*combined;
        else
            f->*combined = parent ? f->*local * *parent : f->*local;
    });
}

}  // namespace

// The animated chain starts from TransformationMatrix, the matrices Load binds to the animation
// controller.
void CCharacterMesh::ComposeAnimated(MeshFrame* frame, const D3DXMATRIX* parent) {
    compose_chain(frame, parent, &MeshFrame::TransformationMatrix, &MeshFrame::combined);
}

// The pose chain is the one the skin palette points at, so it must be composed before
// SkinCharacter reads it.
void CCharacterMesh::ComposePose(MeshFrame* frame, const D3DXMATRIX* parent) {
    compose_chain(frame, parent, &MeshFrame::pose_local, &MeshFrame::pose_combined);
}

// Drops any rotation set through SetFramePoseRotation in favour of the animation's current locals.
void CCharacterMesh::CopyAnimatedToPose(MeshFrame* frame) {
    walk_frames(frame, [](MeshFrame* f, MeshFrame*) { f->pose_local = f->TransformationMatrix; });
}

// Only skinned_container is skinned; it needs skin info, a skinned copy and a palette.
void CCharacterMesh::SkinCharacter() {
    MeshContainer* c = skinned_container;
    if (!c || !c->pSkinInfo || !c->skinned_mesh || !bone_matrices) return;
    const std::uint32_t n = c->pSkinInfo->GetNumBones();
    // Too many bones for the palette, or too few offsets or frame pointers, skips skinning for
    // this frame.
    if (n > max_bones || c->bone_offsets.size() < n || c->bone_matrix_ptrs.size() < n) return;
    // Each entry is the bone's offset times its pose-combined matrix as last composed.
    for (std::uint32_t b = 0; b < n; ++b) {
        // A bone without a frame has lost its vertices at load; its entry is never read.
        if (c->bone_matrix_ptrs[b])
            D3DXMatrixMultiply(&bone_matrices[b], &c->bone_offsets[b], c->bone_matrix_ptrs[b]);
        else
            D3DXMatrixIdentity(&bone_matrices[b]);
    }
    void* src = nullptr;
    void* dst = nullptr;
    // The loaded mesh is only read; the skinned copy's vertices are written from it and the
    // palette, and both are unlocked in reverse order.
    c->MeshData.pMesh->LockVertexBuffer(D3DLOCK_READONLY, &src);
    c->skinned_mesh->LockVertexBuffer(0, &dst);
    c->pSkinInfo->UpdateSkinnedMesh(bone_matrices, nullptr, src, dst);
    c->skinned_mesh->UnlockVertexBuffer();
    c->MeshData.pMesh->UnlockVertexBuffer();
}

// Draws every container of every frame; nothing happens without a loaded model or a device.
void CCharacterMesh::Draw(RenderDevice* render_device, const CharacterDrawInput& in) {
    if (!root || !render_device) return;
    walk_frames(root, [&](MeshFrame* frame, MeshFrame*) {
        for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer)
            draw_container(render_device, static_cast<MeshContainer*>(c), in);
    });
}
