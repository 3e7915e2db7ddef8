// Load of the character file, one skinning pass, one draw with read-back.
//   build/bench_model [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <string>

#include "framework/backends/gl/gl_device.h"
#include "app/app_state.h"
#include "app/state_exchange.h"
#include "framework/mesh/d3dx_mesh.h"
#include "framework/render/device_framework.h"
#include "framework/effects/effect.h"
#include "framework/render/null_render_device.h"
#include "framework/formats/xfile/xfile_hierarchy_loader.h"
#include "framework/formats/xfile/xfile_reader.h"
#include "model/character_mesh.h"
#include "model/mesh_hierarchy.h"

namespace {

const std::string kCharacter = std::string(WOBBLETO_MEDIA_DIR) + "/Wob_Idles.X";

// The pool and effect are created only if absent, so later benchmarks reuse them on whatever
// device made them first.
void prepare_effects(RenderDevice* device) {
    if (!App_State.effect_pool) CreateEffectPool(&App_State.effect_pool);
    std::string error;
    if (!App_State.effect)
        CreateEffectFromFile(device, std::string(WOBBLETO_MEDIA_DIR) + "/EffectParam.fx", App_State.effect_pool,
                             D3DXFX_NOT_CLONEABLE, &App_State.effect, &error);
}

void BM_ReadCharacterFile(benchmark::State& state) {
    for (auto _ : state) {
        // A new document each iteration puts parsing and teardown inside the timing.
        XFileDocument doc;
        std::string error;
        if (!read_x_file(kCharacter, &doc, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(doc.frames.data());
    }
}
BENCHMARK(BM_ReadCharacterFile)->Unit(benchmark::kMillisecond);

void BM_LoadCharacter(benchmark::State& state) {
    NullRenderDevice device;
    prepare_effects(&device);
    for (auto _ : state) {
        // The mesh is constructed and destroyed inside the loop, so both fall within each timed
        // load.
        CCharacterMesh mesh;
        if (FAILED(load_character(App_State, &device, mesh, kCharacter.c_str()))) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(mesh.root);
    }
}
BENCHMARK(BM_LoadCharacter)->Unit(benchmark::kMillisecond);

void BM_SkinCharacter(benchmark::State& state) {
    NullRenderDevice device;
    prepare_effects(&device);
    CCharacterMesh mesh;
    if (FAILED(load_character(App_State, &device, mesh, kCharacter.c_str()))) state.SkipWithError("load failed");
    // The pose is composed once before the loop, so the loop times skinning alone.
    mesh.ComposePose(mesh.root, &App_State.world_matrix);
    for (auto _ : state) mesh.SkinCharacter();
    // Reports 0 vertices when there is no skinned container.
    state.counters["vertices"] = mesh.skinned_container ? mesh.skinned_container->MeshData.pMesh->GetNumVertices() : 0;
}
BENCHMARK(BM_SkinCharacter)->Unit(benchmark::kMicrosecond);

// One Draw of the whole character into the 222 x 222 target and its read-back, on the
// platform's GL device (llvmpipe without a GPU).
void BM_DrawAndReadBack(benchmark::State& state) {
    std::string error;
    std::unique_ptr<RenderDevice> device = create_gl_render_device(&error);
    if (!device) {
        state.SkipWithError(("no GL device: " + error).c_str());
        return;
    }
    // The effect and pool left by the null-device benchmarks are reset, so prepare_effects makes
    // them again on the GL device.
    App_State.effect.reset();
    App_State.effect_pool.reset();
    prepare_effects(device.get());
    std::unique_ptr<RenderTarget> target;
    // The 222 x 222 size matches the pixel buffer and the row width of 222 passed to
    // GetRenderTargetData.
    device->CreateRenderTarget(222, 222, &target);
    CCharacterMesh mesh;
    if (FAILED(load_character(App_State, device.get(), mesh, kCharacter.c_str()))) state.SkipWithError("load failed");
    mesh.ComposePose(mesh.root, &App_State.world_matrix);
    mesh.SkinCharacter();
    std::vector<std::uint32_t> pixels(222 * 222);
    for (auto _ : state) {
        device->BeginScene(target.get());
        // Each frame clears colour to 0x00FFFFFF and depth to 1.0 before the draw.
        device->Clear(0x00FFFFFF, 1.0f);
        mesh.Draw(device.get(), character_draw_input(App_State));
        device->EndScene();
        device->GetRenderTargetData(target.get(), pixels.data(), 222);
        benchmark::DoNotOptimize(pixels.data());
    }
    // The mesh is released before the effect and pool are reset, leaving App_State without them
    // for later benchmarks.
    mesh.Release();
    App_State.effect.reset();
    App_State.effect_pool.reset();
}
BENCHMARK(BM_DrawAndReadBack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
