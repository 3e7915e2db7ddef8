// One model update of the generated character (controller advance with two tracks
// cross-fading, root motion, skinning), and the memory of its clip keyframed against
// compressed.
//   build/bench_character_update
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/state_exchange.h"
#include "framework/animation/animation_controller.h"
#include "framework/animation/animation_set_compressed.h"
#include "framework/animation/animation_set_keyframed.h"
#include "framework/effects/effect.h"
#include "framework/render/null_render_device.h"
#include "framework/formats/xfile/xfile_hierarchy_loader.h"
#include "model/character_mesh.h"
#include "model/character_playback.h"
#include "model/mesh_hierarchy.h"

namespace {

// The media folder macro and the file name join as adjacent string literals at compile time, and
// both benchmarks load this same character file.
const char* const kCharacter = WOBBLETO_MEDIA_DIR "/Wob_Idles.X";

// The device objects a load expects: the default effect, its pool, the environment cube.
struct Device {
    NullRenderDevice device;
    std::unique_ptr<RenderTarget> target;
    // The constructor fills the process-wide App_State (effect pool, flags, effect, environment
    // map) and leaves a scene begun on its own 222 x 222 target, which `target` keeps alive for
    // the object's lifetime.
    Device() {
        CreateEffectPool(&App_State.effect_pool);
        App_State.effect_flags = D3DXFX_NOT_CLONEABLE;
        std::string error;
        CreateEffectFromFile(&device, DEFAULT_EFFECT, App_State.effect_pool, App_State.effect_flags,
                             &App_State.effect, &error);
        TextureImages cube;
        cube.width = cube.height = cube.faces = 1;
        cube.faces = 6;
        // Each of the six faces is a single pixel of four bytes, all set to 128.
        cube.images.assign(6, std::vector<std::uint8_t>(4, 128));
        device.CreateCubeTexture(cube, &App_State.environment_map);
        device.CreateRenderTarget(222, 222, &target);
        device.BeginScene(target.get());
    }
};

// For 1920 x 1080 the character goes under pixel (960, 648), unprojected with the last argument 0,
// and is then projected back to get its desktop position.
void use_desktop(int width, int height) {
    set_desktop_view(App_State, width, height);
    App_State.character_position = unproject_to_plane(App_State, width * 0.5f, height * 0.6f, 0);
    App_State.character_view_position = project_to_desktop(App_State, App_State.character_position);
}

void BM_CharacterUpdate(benchmark::State& state) {
    Device d;
    CCharacterMesh mesh;
    if (FAILED(load_character(App_State, &d.device, mesh, kCharacter))) {
        state.SkipWithError("cannot load the character");
        return;
    }
    // The playback state is reset after the load and before the clips start, so earlier runs leave
    // no trace.
    reset_playback_state();
    use_desktop(1920, 1080);
    // Two clips cross-fading for the whole run.
    mesh.PlayClip(0, 10.0, 0.0, 1, nullptr);
    mesh.PlayClip(0, 40.0, 1e6, 1, nullptr);
    // Frame_time matches the 1/60 s that each iteration passes to update_character.
    App_State.frame_time = 1.0 / 60.0;
    for (auto _ : state) {
        update_character(App_State, mesh, 1.0 / 60.0);
        // DoNotOptimize on root_motion keeps the update's result observable, so the work cannot be
        // dropped.
        benchmark::DoNotOptimize(mesh.root_motion);
    }
    state.counters["bones"] = mesh.max_bones;
}
BENCHMARK(BM_CharacterUpdate)->Unit(benchmark::kMicrosecond);

// The character's clip as read, compressed as the load does; worst errors over the whole
// clip sampled at 240 Hz.
void BM_CharacterClipMemory(benchmark::State& state) {
    Device d;
    CMeshHierarchy allocator;
    D3DXFRAME* root = nullptr;
    std::vector<XAnimationSetData> sets;
    // The benchmark is skipped when reading fails or the file has no animation sets; only sets[0]
    // is used.
    if (FAILED(D3DXLoadMeshHierarchyFromX(kCharacter, 0, &d.device, &allocator, &root, &sets)) || sets.empty()) {
        state.SkipWithError("cannot read the character");
        return;
    }
    auto* keyed = new ID3DXKeyframedAnimationSet(sets[0]);
    ID3DXCompressedAnimationSet* packed = nullptr;
    // Each iteration releases the previous compressed set before building a new one, so only the
    // last one is left for the error sweep below.
    for (auto _ : state) {
        if (packed) packed->Release();
        std::unique_ptr<CompressedAnimationData> data;
        // The 0.5f here is the same value later given to compression_tolerance, so the reported
        // limits match this compression.
        keyed->Compress(D3DXCOMPRESS_DEFAULT, 0.5f, &data);
        D3DXCreateCompressedAnimationSet(keyed->GetName(), keyed->GetSourceTicksPerSecond(), D3DXPLAY_LOOP,
                                         data.get(), 0, nullptr, &packed);
    }
    double worst_rotation = 0, worst_translation = 0;
    for (unsigned a = 0; a < keyed->GetNumAnimations(); ++a) {
        // The period is sampled every 1/240 s by repeated addition, so rounding can leave the last
        // sample just short of the period.
        for (double p = 0; p <= keyed->GetPeriod(); p += 1.0 / 240) {
            D3DXVECTOR3 t0, t1;
            D3DXQUATERNION r0, r1;
            keyed->GetSRT(p, a, nullptr, &r0, &t0);
            packed->GetSRT(p, a, nullptr, &r1, &t1);
            D3DXVECTOR3 dt = t1 - t0;
            // The absolute value is needed because q and -q are the same rotation; the angle is
            // 2·acos(|dot|), and min(1, dot) keeps rounding above 1 from making acos NaN. For
            // example, a dot of 0.9998 gives about 0.04 rad.
            float dot = std::fabs(D3DXQuaternionDot(&r0, &r1));
            worst_rotation = std::max(worst_rotation, 2.0 * std::acos(std::min(1.0f, dot)));
            // The translation error is the straight-line distance between the two sampled
            // positions.
            worst_translation = std::max(worst_translation, double(D3DXVec3Length(&dt)));
        }
    }
    const CompressionTolerance tol = compression_tolerance(*keyed, 0.5f);
    state.counters["keyframed_bytes"] = static_cast<double>(keyed->GetMemorySize());
    state.counters["compressed_bytes"] = static_cast<double>(packed->GetMemorySize());
    state.counters["worst_rot_rad"] = worst_rotation;
    state.counters["tol_rot_rad"] = tol.rotation_radians;
    state.counters["worst_trans"] = worst_translation;
    state.counters["tol_trans"] = tol.translation;
    packed->Release();
    keyed->Release();
    D3DXFrameDestroy(root, &allocator);
}
// Three fixed iterations are enough, because the counters come from the sweep after the loop, not
// from the loop's timing.
BENCHMARK(BM_CharacterClipMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
