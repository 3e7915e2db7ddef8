// The generated character "Wob_Idles.X" with a ragdoll built on it, and the render
// step's order of composing, the ragdoll's update and posing.
#pragma once

#include "app/state_exchange.h"
#include "framework/render/null_render_device.h"
#include "model/character_mesh.h"
#include "model/mesh_hierarchy.h"
#include "ragdoll_fixture.h"

class Pose : public RagdollWorld {
protected:
    void SetUp() override {
        set_desktop(1024, 768);
        ASSERT_TRUE(SUCCEEDED(load_character(App_State, &device, mesh, WOBBLETO_MEDIA_DIR "/Wob_Idles.X")));
        ASSERT_GT(mesh.named_frame_count, 27);
        ragdoll = make_ragdoll(&mesh);
        ragdoll->SetSounds(&sounds);
        clear_obstacles();
        D3DXMatrixIdentity(&world);
    }

    // The render step's order: scene step (root at the character position), animated
    // matrices, the ragdoll's update, pose matrices.
    void render_frame(const mouse_data& m = mouse_data{}) {
        mesh.root->TransformationMatrix._41 = App_State.character_position.x;
        mesh.root->TransformationMatrix._42 = App_State.character_position.y;
        mesh.root->TransformationMatrix._43 = App_State.character_position.z;
        mesh.ComposeAnimated(mesh.root, &world);
        update_ragdoll(*ragdoll, &mesh, m);
        mesh.ComposePose(mesh.root, &world);
    }

    // Plays the clip from position seconds on and lets the animation run a while,
    // so that the skeleton stands in a pose other than its bind pose.
    void animate_to(double position) {
        mesh.PlayClip(0, position, 0.0, 1, nullptr);
        for (int i = 0; i < 20; ++i) update_character(App_State, mesh, kFrame);
        mesh.root_motion = D3DXVECTOR3(0, 0, 0);
    }

    // Where the animation puts body k: its body-centre offset under the inverse
    // alignment and the frame's animated matrix.
    D3DXVECTOR3 animated_centre(int k) const {
        D3DXMATRIX combined;
        mesh.GetFrameCombined(&combined, kBodyFrames[k]);
        D3DXMATRIX target = ragdoll->bones[k].alignment_inverse * combined;
        D3DXVECTOR3 offset(kBodyCentreOffsets[k].x, kBodyCentreOffsets[k].y, kBodyCentreOffsets[k].z), p;
        D3DXVec3TransformCoord(&p, &offset, &target);
        return p;
    }

    NullRenderDevice device;
    CCharacterMesh mesh;
    D3DXMATRIX world;
};
