// Composition of both chains, skinning through the bone palette, and drawing per material.
#include <fstream>

#include "app/state_exchange.h"
#include "framework/mesh/d3dx_mesh.h"
#include "framework/mesh/d3dx_skin_info.h"
#include "model_fixture.h"

namespace {

// Fixture folders come from macros set by the build.
const std::string kSkinned = std::string(XFILE_FIXTURES) + "/skinned.x";
const std::string kMaterials = std::string(MODEL_FIXTURES) + "/materials.x";

TEST_F(ModelTest, BindPoseSkinGivesBackTheSourceVertices) {
    ASSERT_EQ(load_character(App_State, &device, mesh, kSkinned.c_str()), S_OK);
    // ComposePose must run before SkinCharacter: the skin reads the frames' pose matrices, and
    // with no pose change each skinned vertex comes back at its source position and normal.
    mesh.ComposePose(mesh.root, &App_State.world_matrix);
    mesh.SkinCharacter();
    const auto& src = mesh.skinned_container->MeshData.pMesh->vertices();
    const auto& dst = mesh.skinned_container->skinned_mesh->vertices();
    ASSERT_EQ(src.size(), dst.size());
    for (std::size_t v = 0; v < src.size(); ++v) {
        expect_near(dst[v].position, src[v].position);
        expect_near(dst[v].normal, src[v].normal);
    }
}

TEST_F(ModelTest, HalfAndHalfVertexFollowsAQuarterTurnOfOneBone) {
    ASSERT_EQ(load_character(App_State, &device, mesh, kSkinned.c_str()), S_OK);
    // Leg (frame 3) turns a quarter about z at its joint, two units up in the bind pose.
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, D3DX_PI / 2);
    // Index 3 is Leg in the frame order the load gives: Root, Hip, Tail_Tip, Leg.
    mesh.SetFramePoseRotation(3, &turn);
    mesh.ComposePose(mesh.root, &App_State.world_matrix);
    mesh.SkinCharacter();
    // Position (1,0,0) is half Hip (unmoved) and half Leg: about the joint at (0,2,0),
    // (1,-2) turns into (2,1), which is (2,3) in place. Half of each: (1.5, 1.5, 0).
    const auto& src = mesh.skinned_container->MeshData.pMesh->vertices();
    const auto& dst = mesh.skinned_container->skinned_mesh->vertices();
    int seen = 0;
    for (std::size_t v = 0; v < src.size(); ++v) {
        // Exact comparison picks out the vertices whose source position is (1,0,0); the test
        // expects two of them.
        if (!(src[v].position == D3DXVECTOR3(1, 0, 0))) continue;
        expect_near(dst[v].position, D3DXVECTOR3(1.5f, 1.5f, 0));
        ++seen;
    }
    EXPECT_EQ(seen, 2) << "the position and its split copy";
    // Position (-1,0,0) is Hip's alone and stays put.
    for (std::size_t v = 0; v < src.size(); ++v)
        if (src[v].position == D3DXVECTOR3(-1, 0, 0)) expect_near(dst[v].position, src[v].position);
}

// Frames are built by hand, with no file: a has sibling b, and b has child.
TEST_F(ModelTest, ComposeWalksSiblingsWithTheSameParent) {
    MeshFrame a{}, b{}, child{};
    D3DXMatrixTranslation(&a.TransformationMatrix, 1, 0, 0);
    D3DXMatrixTranslation(&b.TransformationMatrix, 0, 1, 0);
    D3DXMatrixTranslation(&child.TransformationMatrix, 0, 0, 1);
    a.pFrameSibling = &b;
    b.pFrameFirstChild = &child;
    // With no parent each combined matrix equals its local one, and b takes a's parent (none), not
    // a's matrix: b stays at (0,1,0), not (1,1,0).
    mesh.ComposeAnimated(&a, nullptr);
    EXPECT_EQ(a.combined, a.TransformationMatrix) << "no parent: the local matrix unchanged";
    EXPECT_EQ(b.combined, b.TransformationMatrix);
    // The child adds its (0,0,1) to b's (0,1,0), giving y 1 and z 1.
    EXPECT_FLOAT_EQ(child.combined._42, 1.0f);
    EXPECT_FLOAT_EQ(child.combined._43, 1.0f);
    D3DXMATRIX lift;
    D3DXMatrixTranslation(&lift, 0, 10, 0);
    // With the lift (0,10,0) as parent: a at y 10, b at 0 + 1 + 10 = 11, and the child at b's 11.
    mesh.ComposeAnimated(&a, &lift);
    EXPECT_FLOAT_EQ(a.combined._42, 10.0f);
    EXPECT_FLOAT_EQ(b.combined._42, 11.0f);
    EXPECT_FLOAT_EQ(child.combined._42, 11.0f);
    // CopyAnimatedToPose copies each local matrix into pose_local, so composing the pose with the
    // same parent gives the same combined matrices.
    mesh.CopyAnimatedToPose(&a);
    EXPECT_EQ(child.pose_local, child.TransformationMatrix);
    mesh.ComposePose(&a, &lift);
    EXPECT_EQ(child.pose_combined, child.combined);
}

TEST_F(ModelTest, DrawRunsEveryPassOfEveryMaterialOnTheEffectPath) {
    ASSERT_EQ(load_character(App_State, &device, mesh, kMaterials.c_str()), S_OK);
    // A z translation of 5 in the view-projection lands at index 14 of the row-major array (_43),
    // which is read back from the default effect.
    D3DXMatrixTranslation(&App_State.view_projection, 0, 0, 5);
    mesh.Draw(&device, character_draw_input(App_State));
    // Two materials on the two-pass shared effect, two on the one-pass default.
    EXPECT_EQ(device.draw_calls, 2 * 2 + 2 * 1);
    float wvp[16];
    App_State.effect->GetFloatArray("g_mWorldViewProjection", wvp, 16);
    EXPECT_EQ(wvp[14], 5.0f);
    // The container's drawn_mesh records which mesh Draw used.
    auto* c = static_cast<MeshContainer*>(mesh.root->pMeshContainer);
    EXPECT_EQ(c->drawn_mesh, c->MeshData.pMesh) << "an unskinned container draws its own mesh";
}

TEST_F(ModelTest, FixedFunctionPathDrawsEachSubsetOnceWithItsMaterial) {
    // Set before loading, so the load itself takes the fixed-function path.
    App_State.pixel_shader_ok = 0;
    ASSERT_EQ(load_character(App_State, &device, mesh, kMaterials.c_str()), S_OK);
    auto* c = static_cast<MeshContainer*>(mesh.root->pMeshContainer);
    EXPECT_NE(c->textures[0], nullptr) << "the fixed path loads the texture by its name";
    mesh.Draw(&device, character_draw_input(App_State));
    // One draw per subset across the four materials, each once, and no shader program left bound.
    EXPECT_EQ(device.draw_calls, 4);
    EXPECT_EQ(device.program, nullptr);
    EXPECT_FLOAT_EQ(device.material.Diffuse.r, 0.125f) << "the last subset's material";
    EXPECT_FLOAT_EQ(device.material.Power, 2.0f);
    // The blend states show the material is drawn with alpha blending.
    EXPECT_EQ(device.render_states[D3DRS_SRCBLEND], static_cast<std::uint32_t>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(device.render_states[D3DRS_DESTBLEND], static_cast<std::uint32_t>(D3DBLEND_INVSRCALPHA));
}

TEST_F(ModelTest, AFrameWithSeveralContainersDrawsEachOnceAndSkinnedDrawsTheSkin) {
    // A frame holding two meshes gives two containers on the one frame.
    const std::string path = ::testing::TempDir() + "two_meshes.x";
    std::ofstream(path) << "xof 0303txt 0032\n"
                           "Frame F {\n"
                           " Mesh A { 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;; 1; 3;0,1,2;; }\n"
                           " Mesh B { 3; 0.0;0.0;1.0;, 0.0;1.0;1.0;, 1.0;0.0;1.0;; 1; 3;0,1,2;; }\n"
                           "}\n";
    ASSERT_EQ(load_character(App_State, &device, mesh, path.c_str()), S_OK);
    mesh.Draw(&device, character_draw_input(App_State));
    // One draw for each container.
    EXPECT_EQ(device.draw_calls, 2);
    // Releasing before loading again into the same model.
    mesh.Release();

    ASSERT_EQ(load_character(App_State, &device, mesh, kSkinned.c_str()), S_OK);
    mesh.ComposePose(mesh.root, &App_State.world_matrix);
    mesh.SkinCharacter();
    mesh.Draw(&device, character_draw_input(App_State));
    // A skinned container draws the skinned copy, not its source mesh.
    EXPECT_EQ(mesh.skinned_container->drawn_mesh, mesh.skinned_container->skinned_mesh);
}

}  // namespace
