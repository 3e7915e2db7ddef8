// A null device with the default effect, pool and environment map that Load expects.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "app/app_state.h"
#include "framework/effects/effect.h"
#include "framework/render/null_render_device.h"
#include "model/character_mesh.h"
#include "model/mesh_hierarchy.h"

// Gives each test a null device with an effect pool, an effect built from the fixtures'
// default.fx, a one-pixel cube environment map and a scene opened on a 222 by 222 target, ready
// for loading into mesh.
class ModelTest : public ::testing::Test {
protected:
    // The pool must exist before the effect that is created with it, and any failing step stops
    // SetUp through its ASSERT.
    void SetUp() override {
        char buffer[4096];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        start_directory = buffer;
        ASSERT_EQ(CreateEffectPool(&App_State.effect_pool), S_OK);
        App_State.effect_flags = D3DXFX_NOT_CLONEABLE;
        std::string error;
        ASSERT_EQ(CreateEffectFromFile(&device, std::string(MODEL_FIXTURES) + "/default.fx", App_State.effect_pool,
                                       App_State.effect_flags, &App_State.effect, &error),
                  S_OK)
            << error;
        // Six faces of one pixel, four bytes each, all 128.
        TextureImages cube;
        cube.width = cube.height = 1;
        cube.faces = 6;
        cube.images.assign(6, std::vector<std::uint8_t>(4, 128));
        ASSERT_EQ(device.CreateCubeTexture(cube, &App_State.environment_map), S_OK);
        App_State.pixel_shader_ok = 1;
        ASSERT_EQ(device.CreateRenderTarget(222, 222, &target), S_OK);
        ASSERT_EQ(device.BeginScene(target.get()), S_OK);
    }
    // Resets the shared App_State resources, so the next test starts without them.
    void TearDown() override {
        mesh.Release();
        App_State.effect.reset();
        App_State.effect_pool.reset();
        App_State.environment_map.reset();
        App_State.pixel_shader_ok = 1;
    }
    // Returns an empty string when getcwd fails, for example on a path longer than the buffer.
    std::string cwd() const {
        char buffer[4096];
        return getcwd(buffer, sizeof buffer) ? buffer : "";
    }
    // Searches by name below mesh.root and gives null when no frame matches.
    MeshFrame* frame(const char* name) { return static_cast<MeshFrame*>(D3DXFrameFind(mesh.root, name)); }

    NullRenderDevice device;
    std::unique_ptr<RenderTarget> target;
    CCharacterMesh mesh;
    std::string start_directory;
};

// Checks each component on its own, 1e-5 apart by default.
inline void expect_near(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float eps = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}
