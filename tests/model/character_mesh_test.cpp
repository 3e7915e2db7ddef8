// Loading the character: frame index, skin set-up, materials with shared effects.
#include <cstdlib>
#include <fstream>

#include "app/state_exchange.h"
#include "framework/animation/animation_controller.h"
#include "framework/mesh/d3dx_mesh.h"
#include "framework/mesh/d3dx_skin_info.h"
#include "model_fixture.h"

namespace {

// Fixture folders come from macros set by the build.
const std::string kSkinned = std::string(XFILE_FIXTURES) + "/skinned.x";
const std::string kMaterials = std::string(MODEL_FIXTURES) + "/materials.x";

// The ofstream temporary closes at the end of the statement, so the file is complete before the
// path is returned.
std::string write_temp(const std::string& name, const std::string& text) {
    std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

TEST_F(ModelTest, LoadIndexesNamedFramesSiblingSubtreesBeforeChildren) {
    ASSERT_EQ(load_character(App_State, &device, mesh, kSkinned.c_str()), S_OK);
    // The load changes the working directory while it runs and must put it back.
    EXPECT_EQ(cwd(), start_directory) << "the working directory comes back";
    // Root; its child Hip; Hip's later sibling (unnamed, no index) with its child Tail_Tip;
    // only then Hip's own child Leg.
    ASSERT_EQ(mesh.named_frame_count, 4);
    const char* order[] = {"Root", "Hip", "Tail_Tip", "Leg"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(mesh.frames[i]->Name, order[i]) << i;
    EXPECT_EQ(mesh.frames[4], nullptr);
    // Rest height is taken from the root's first child, Hip.
    EXPECT_FLOAT_EQ(mesh.rest_height, 1.0f) << "the root's first child's height";
    EXPECT_NEAR(App_State.mesh_sphere_center.y, 3.0f, 1e-5f);
    EXPECT_GT(App_State.mesh_sphere_radius, 1.0f);

    ASSERT_NE(mesh.controller, nullptr);
    EXPECT_EQ(mesh.controller->GetNumAnimationSets(), 1u);
    // The controller's callback data points at the character position in the shared state.
    EXPECT_EQ(mesh.callback_data, &App_State.character_position);

    ASSERT_NE(mesh.skinned_container, nullptr);
    EXPECT_EQ(mesh.skinned_container, mesh.root->pMeshContainer);
    EXPECT_NE(mesh.skinned_container->skinned_mesh, nullptr);
    // Two bones, Hip and Leg, so the palette holds two matrices.
    EXPECT_EQ(mesh.max_bones, 2u);
    ASSERT_NE(mesh.bone_matrices, nullptr);
    // Bone matrix pointers aim at each frame's pose_combined, so skinning follows the pose chain,
    // not the animated one.
    EXPECT_EQ(mesh.skinned_container->bone_matrix_ptrs[0], &frame("Hip")->pose_combined);
    EXPECT_EQ(mesh.skinned_container->bone_matrix_ptrs[1], &frame("Leg")->pose_combined);
    // Leg's joint sits two units up in the bind pose, so its offset moves it two down.
    EXPECT_FLOAT_EQ(mesh.skinned_container->bone_offsets[1]._42, -2.0f);
    // The pose starts as the animated local matrices.
    EXPECT_EQ(frame("Leg")->pose_local, frame("Leg")->TransformationMatrix);
    // The source mesh is kept at 32 bytes per vertex.
    EXPECT_EQ(mesh.skinned_container->MeshData.pMesh->GetNumBytesPerVertex(), 32u);
}

TEST_F(ModelTest, FrameAccessorsReadAndWriteByIndex) {
    ASSERT_EQ(load_character(App_State, &device, mesh, kSkinned.c_str()), S_OK);
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, 0.5f);
    // The translation row and fourth column are set so the checks below show that only the 3x3
    // rotation part is copied.
    turn._41 = 99;  // the translation row is not the accessor's
    turn._14 = 7;
    mesh.SetFramePoseRotation(3, &turn);
    const MeshFrame* leg = frame("Leg");
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(leg->pose_local.m[r][c], turn.m[r][c]);
    // Leg keeps its own translation of -1 in y and zeros outside the rotation.
    EXPECT_FLOAT_EQ(leg->pose_local._42, -1.0f);
    EXPECT_FLOAT_EQ(leg->pose_local._41, 0.0f);
    EXPECT_FLOAT_EQ(leg->pose_local._14, 0.0f);

    mesh.ComposeAnimated(mesh.root, &App_State.world_matrix);
    mesh.ComposePose(mesh.root, &App_State.world_matrix);
    D3DXMATRIX m;
    mesh.GetFrameCombined(&m, 3);
    EXPECT_FLOAT_EQ(m._42, 2.0f);  // 2 + 1 - 1
    mesh.GetFramePoseCombined(&m, 3);
    EXPECT_EQ(m, leg->pose_combined);
    mesh.GetFrameLocal(&m, 1);
    EXPECT_FLOAT_EQ(m._42, 1.0f);
    // Out of range: nothing happens.
    D3DXMATRIX untouched(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    D3DXMATRIX probe = untouched;
    mesh.GetFrameLocal(&probe, 4);
    mesh.GetFrameCombined(&probe, -1);
    mesh.SetFramePoseRotation(120, &turn);
    EXPECT_EQ(probe, untouched);
}

TEST_F(ModelTest, MaterialsShareAnEffectFileButKeepTheirOwnBlocks) {
    ASSERT_EQ(load_character(App_State, &device, mesh, kMaterials.c_str()), S_OK);
    auto* c = static_cast<MeshContainer*>(mesh.root->pMeshContainer);
    ASSERT_NE(c, nullptr);
    // materials.x holds four materials.
    ASSERT_EQ(c->NumMaterials, 4u);
    // Two materials naming the same effect file share one effect, separate from the default.
    EXPECT_EQ(c->effects[0], c->effects[1]) << "one effect for one file";
    EXPECT_NE(c->effects[0], App_State.effect);
    EXPECT_EQ(c->effects[2], App_State.effect) << "a missing effect file falls back to the default";
    EXPECT_EQ(c->effects[3], App_State.effect) << "no effect file: the default";
    // Shared effect, separate blocks: each material records its own parameter values.
    EXPECT_NE(c->parameter_blocks[0], c->parameter_blocks[1]);
    for (ParameterBlockHandle b : c->parameter_blocks) EXPECT_NE(b, 0);
    EXPECT_NE(c->textures[0], nullptr) << "red.png beside the file";
    EXPECT_EQ(c->textures[0]->width, 2);
    EXPECT_EQ(c->textures[1], nullptr) << "absent.png leaves the material untextured";

    // Each block restores its own defaults and texture on the shared effect.
    Effect* shared = c->effects[0].get();
    float tint[4];
    std::shared_ptr<BaseTexture> texture;
    ASSERT_EQ(shared->ApplyParameterBlock(c->parameter_blocks[0]), S_OK);
    shared->GetFloatArray("g_vTint", tint, 4);
    EXPECT_EQ(tint[0], 1.0f);
    EXPECT_EQ(tint[1], 0.0f);
    int mode = 0;
    shared->GetInt("g_iMode", &mode);
    EXPECT_EQ(mode, 7);
    std::string name;
    shared->GetString("g_sName", &name);
    EXPECT_EQ(name, "red");
    shared->GetTexture("g_txScene", &texture);
    EXPECT_EQ(texture, c->textures[0]);
    shared->GetTexture("g_txEnvMap", &texture);
    // The environment map is set on the effect along with the material's own values.
    EXPECT_EQ(texture, App_State.environment_map);

    ASSERT_EQ(shared->ApplyParameterBlock(c->parameter_blocks[1]), S_OK);
    shared->GetFloatArray("g_vTint", tint, 4);
    EXPECT_EQ(tint[0], 0.0f);
    EXPECT_EQ(tint[1], 1.0f);
    shared->GetTexture("g_txScene", &texture);
    // Block 1 has no texture, since absent.png was not found, so applying it clears the scene
    // texture.
    EXPECT_EQ(texture, nullptr);
}

TEST_F(ModelTest, MeshWithoutMaterialsGetsGreyAndTheDefaultEffect) {
    const std::string path = write_temp("bare.x",
                                        "xof 0303txt 0032\n"
                                        "Frame F { Mesh M { 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;; 1; 3;0,1,2;; } }\n");
    ASSERT_EQ(load_character(App_State, &device, mesh, path.c_str()), S_OK);
    auto* c = static_cast<MeshContainer*>(mesh.root->pMeshContainer);
    ASSERT_EQ(c->NumMaterials, 1u);
    // The default material is grey: 0.5 diffuse and specular, with diffuse alpha 0.
    EXPECT_FLOAT_EQ(c->materials[0].Diffuse.r, 0.5f);
    EXPECT_FLOAT_EQ(c->materials[0].Specular.g, 0.5f);
    EXPECT_FLOAT_EQ(c->materials[0].Diffuse.a, 0.0f);
    EXPECT_EQ(c->textures[0], nullptr);
    EXPECT_EQ(c->effects[0], App_State.effect);
    // The default effect still gets a block for this material.
    EXPECT_NE(c->parameter_blocks[0], 0);
    // Computed normals face the viewer (clockwise winding seen from -z).
    expect_near(c->MeshData.pMesh->vertices()[0].normal, D3DXVECTOR3(0, 0, -1));
    // The only container is the one kept as skinned_container, though it has no skin.
    EXPECT_EQ(mesh.skinned_container, c);
    EXPECT_EQ(mesh.controller, nullptr) << "no animation sets, no controller";
    EXPECT_EQ(mesh.bone_matrices, nullptr);
}

TEST_F(ModelTest, BoneWithoutFrameIsDroppedAndItsWeightGoesToTheOthers) {
    std::string text;
    {
        std::ifstream in(kSkinned);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // After the replacement bone 1's name matches no frame.
    text.replace(text.find("\"Leg\";"), 6, "\"Ghost\";");
    const std::string path = write_temp("ghost.x", text);
    ASSERT_EQ(load_character(App_State, &device, mesh, path.c_str()), S_OK);
    MeshContainer* c = mesh.skinned_container;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->bone_matrix_ptrs[1], nullptr);
    // The dropped bone keeps no influences.
    EXPECT_EQ(c->pSkinInfo->GetNumBoneInfluences(1), 0u);
    // Vertex 1 was half Hip, half Ghost: now wholly Hip.
    std::vector<std::uint32_t> vs(c->pSkinInfo->GetNumBoneInfluences(0));
    std::vector<float> ws(vs.size());
    c->pSkinInfo->GetBoneInfluence(0, vs.data(), ws.data());
    // Every vertex weight left on Hip is 1: vertex 1 was half Hip and half the dropped bone, and
    // now goes wholly with Hip.
    for (std::size_t i = 0; i < vs.size(); ++i) EXPECT_FLOAT_EQ(ws[i], 1.0f) << "vertex " << vs[i];
    // Skinning still runs and moves the vertices with Hip.
    D3DXMatrixTranslation(&frame("Hip")->pose_local, 0, 2, 0);
    mesh.ComposePose(mesh.root, &App_State.world_matrix);
    mesh.SkinCharacter();
    const auto& src = c->MeshData.pMesh->vertices();
    const auto& dst = c->skinned_mesh->vertices();
    for (std::size_t v = 0; v < src.size(); ++v) {
        if (src[v].position.x == 0 && src[v].position.z == 1) continue;  // vertices 4, 5 have no bone
        expect_near(dst[v].position, src[v].position + D3DXVECTOR3(0, 1, 0));
    }
}

TEST_F(ModelTest, MoreThan120NamedFramesIndexTheFirst120) {
    std::string text = "xof 0303txt 0032\nFrame Top {\n";
    // Top plus 130 children makes 131 named frames.
    for (int i = 0; i < 130; ++i) text += "Frame F" + std::to_string(i) + " { }\n";
    text += "}\n";
    const std::string path = write_temp("many.x", text);
    ASSERT_EQ(load_character(App_State, &device, mesh, path.c_str()), S_OK);
    // Only 120 are indexed: Top at 0, then F0 to F118 at 1 to 119.
    EXPECT_EQ(mesh.named_frame_count, 120);
    EXPECT_STREQ(mesh.frames[0]->Name, "Top");
    EXPECT_STREQ(mesh.frames[119]->Name, "F118");
}

TEST_F(ModelTest, FailedLoadLeavesAnEmptyModelThatIgnoresEverything) {
    // Declares 99999 vertices and gives none, so the load fails.
    const std::string path = write_temp("broken.x", "xof 0303txt 0032\nFrame A { Mesh { 99999; } }\n");
    EXPECT_EQ(load_character(App_State, &device, mesh, path.c_str()), E_FAIL);
    EXPECT_EQ(cwd(), start_directory);
    // A failed load leaves no root and no controller.
    EXPECT_EQ(mesh.root, nullptr);
    EXPECT_EQ(mesh.controller, nullptr);
    // A missing file also fails and also restores the working directory.
    EXPECT_EQ(load_character(App_State, &device, mesh, "/nonexistent/Wob_Idles.X"), E_FAIL);
    EXPECT_EQ(cwd(), start_directory);

    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    // Each accessor, compose step, skinning, update and draw runs on the empty model, with a null
    // device too, and nothing is drawn.
    mesh.SetFramePoseRotation(0, &m);
    mesh.GetFrameCombined(&m, 0);
    mesh.GetFramePoseCombined(&m, 0);
    mesh.GetFrameLocal(&m, 0);
    mesh.ComposeAnimated(mesh.root, &App_State.world_matrix);
    mesh.ComposePose(mesh.root, nullptr);
    mesh.CopyAnimatedToPose(mesh.root);
    mesh.SkinCharacter();
    update_character(App_State, mesh, 0.016);
    mesh.Draw(&device, character_draw_input(App_State));
    mesh.Draw(nullptr, character_draw_input(App_State));
    EXPECT_EQ(device.draw_calls, 0);
    mesh.Release();
    // Releasing twice is allowed.
    mesh.Release();
}

// A character file names its textures and effects; names that lead out of its folder are
// refused on both drawing paths, with a line that says so, and absolute names are only
// looked up by their file name inside the folder.
TEST_F(ModelTest, MaterialFilesOutsideTheFolderAreRefused) {
    // The process id makes the folder unique to this run.
    const std::string root = ::testing::TempDir() + "wob_outside_" + std::to_string(getpid());
    const std::string folder = root + "/character";
    // red.png and shared.fx are copied one level above the character folder, so the files exist
    // and a refusal comes from the name alone.
    ASSERT_EQ(std::system(("rm -rf '" + root + "' && mkdir -p '" + folder + "' && cp '" + MODEL_FIXTURES +
                           "/red.png' '" + MODEL_FIXTURES + "/shared.fx' '" + root + "/'")
                              .c_str()),
              0);
    const std::string red = root + "/red.png";
    std::string text = "xof 0303txt 0032\nFrame F { Mesh M { 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;; 2; "
                       "3;0,1,2;, 3;0,1,2;; MeshMaterialList { 2; 2; 0,1;;\n";
    // One material names its texture by a relative path that climbs out of the folder, the other
    // by an absolute path to a file outside it.
    for (const std::string& texture : {std::string("../red.png"), red})
        text += " Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { \"" + texture +
                "\"; } EffectInstance { \"../shared.fx\"; } }\n";
    text += "} } }\n";
    const std::string path = folder + "/outside.x";
    std::ofstream(path) << text;

    // Both drawing paths, with the flag set before each load.
    for (int shader_path : {1, 0}) {
        App_State.pixel_shader_ok = shader_path;
        // Refusals are written to stderr, which is captured for the checks below.
        testing::internal::CaptureStderr();
        ASSERT_EQ(load_character(App_State, &device, mesh, path.c_str()), S_OK);
        const std::string err = testing::internal::GetCapturedStderr();
        auto* c = static_cast<MeshContainer*>(mesh.root->pMeshContainer);
        ASSERT_EQ(c->NumMaterials, 2u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(c->textures[i], nullptr) << shader_path << " material " << i;
            // Both materials end with no texture and the default effect.
            EXPECT_EQ(c->effects[i], App_State.effect) << shader_path << " material " << i;
        }
        EXPECT_NE(err.find("texture \"../red.png\": the name leads out of the installation folder"),
                  std::string::npos) << err;
        // The absolute name is looked up by its file name in the folder, where no red.png exists.
        EXPECT_NE(err.find("texture \"" + red + "\": not found in the installation folder"), std::string::npos) << err;
        // Only the effect path is checked for the effect refusal line.
        if (shader_path) {
            EXPECT_NE(err.find("effect \"../shared.fx\": the name leads out"), std::string::npos) << err;
        }
        // Releasing so the next pass loads into an empty model.
        mesh.Release();
    }
    // Removes the whole temporary tree.
    std::system(("rm -rf '" + root + "'").c_str());
}

}  // namespace
