// One frame step of the program without the GL drawing: fade, the physics advance, the
// behaviour, the model update and skinning, the scene step, the ragdoll's update and the
// pose, on a device that draws nothing. The program's objects are made as start-up makes
// them, on its desktop (1280 x 1024), with the character walking from its home.
//   build/bench_frame_step --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/character_presentation.h"
#include "app/character_thread.h"
#include "app/character_windows.h"
#include "app/scene.h"
#include "app/state_exchange.h"
#include "behaviour/mix_control_sequencer.h"
#include "behaviour/wob_behavior.h"
#include "framework/effects/effect.h"
#include "framework/render/null_render_device.h"
#include "framework/system/timer.h"
#include "model/character_mesh.h"
#include "physics/ragdoll_tables.h"
#include "physics/wobbleto_ragdoll.h"

namespace {

// A clock a frame apart on every frame: each frame step passes the gate.
class FrameApartClock final : public FrameClock {
public:
    double absolute_time() override { return now_ += 1.0 / 60.0; }
    double elapsed_time() override { return 1.0 / 60.0; }

private:
    double now_ = 0.0;
};

// The windows' work without X: placement and presentation cost nothing here (the X side
// is timed by bench_gl_render_present); the render runs the program's render step.
class NoDisplayWindows final : public CharacterWindows {
public:
    bool create(App_State_Record& s) override { return SUCCEEDED(create_presentation_surfaces(s)); }
    bool dispatch_pending(App_State_Record&) override { return true; }
    void wait_for_events(double) override {}
    void place(App_State_Record&) override {}
    void render(App_State_Record& s) override {
        if (s.presentation) render_character(s, *s.presentation);
    }
    void present(App_State_Record&) override {}
    void destroy(App_State_Record& s) override { release_presentation_surfaces(s); }
};

void BM_FrameStepWithoutDrawing(benchmark::State& state) {
    App_State_Record& s = App_State;
    if (chdir(WOBBLETO_MEDIA_DIR) != 0) {
        state.SkipWithError("no media folder");
        return;
    }
    // A fresh start for every repetition: the record is the process's.
    s.timing_started = false;
    s.frame_accumulator = 0.0;
    s.physics_step = 0.0;
    s.home_capture_pending = 1;
    s.character_position = D3DXVECTOR3(0, 0, 0);
    s.stop_character = 0;
    NullRenderDevice device;
    s.device = &device;
    set_desktop_view(s, 1280, 1024);
    CreateEffectPool(&s.effect_pool);
    std::string error;
    CreateEffectFromFile(&device, "EffectParam.fx", s.effect_pool, D3DXFX_NOT_CLONEABLE, &s.effect, &error);
    s.mesh = new CCharacterMesh;
    if (FAILED(load_character(s, &device, *s.mesh, "Wob_Idles.X"))) {
        state.SkipWithError("Wob_Idles.X not found: build the media target first");
        return;
    }
    s.behavior = new wob_behavior;
    s.behavior->load_file("walk_test.xml");
    s.ragdoll = new Wobbleto_Ragdoll(&device, s.mesh);
    s.mixer = new Mix_Control_Sequencer;
    NoDisplayWindows windows;
    windows.create(s);
    s.fade_in = 1;
    s.physics_enabled = 1;
    scene_step(s);
    for (int i = 0; i < kObstacleBodyCount; ++i) s.ragdoll->MoveObstacle(i, D3DXVECTOR3(-10000, 0, 0), false);
    FrameApartClock clock;
    for (int i = 0; i < 120; ++i) frame_step(s, windows, clock);  // past the fade-in, walking
    int frames = 0;
    for (auto _ : state) frames += frame_step(s, windows, clock);
    if (frames != state.iterations()) state.SkipWithError("the frame gate held frames back");
    state.counters["weight"] = s.ragdoll->physics_weight;
    windows.destroy(s);
    delete s.mixer;
    delete s.ragdoll;
    delete s.behavior;
    s.mesh->Release();
    delete s.mesh;
    s.mixer = nullptr;
    s.ragdoll = nullptr;
    s.behavior = nullptr;
    s.mesh = nullptr;
    s.effect.reset();
    s.device = nullptr;
}
BENCHMARK(BM_FrameStepWithoutDrawing)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
