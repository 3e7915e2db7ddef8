// The overlay controls' per-frame update when nothing moves (shown panel, ten obstacles,
// the ragdoll's world), on the real X11 windows of an Xvfb with a compositor, beside the
// same update on windows that only record. Also the memory of all decoded images.
//   bench_overlay [--benchmark_...]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/character_windows.h"
#include "app/overlay_state.h"
#include "app/ragdoll_state.h"
#include "app/character_windows.h"
#include "framework/backends/x11/x11_character_window_system.h"
#include "overlay/ui_components.h"
#include "physics/wobbleto_ragdoll.h"
#include "tests/support/xvfb_session.h"

namespace {

void set_desktop(App_State_Record& s) {
    set_desktop_view(s, 1280, 800);
    D3DXMatrixIdentity(&s.world_matrix);
    s.frame_time = 1.0 / 60.0;
}

// The set shown and settled: the character faded in, the obstacles on.
void show_everything(UI_Components& ui) {
    App_State.fade_in = 1;
    App_State.fade_level = 1.0f;
    update_overlay_controls(App_State, ui, false);
    App_State.fade_in = 0;
    ui.obstacle_fade_in = 1;
    for (int i = 0; i < 200 && ui.obstacles_hidden; ++i) update_overlay_controls(App_State, ui, false);
    for (int i = 0; i < 100; ++i) update_overlay_controls(App_State, ui, false);
}

void run_update(benchmark::State& state, CharacterWindows& windows) {
    set_desktop(App_State);
    Wobbleto_Ragdoll ragdoll(nullptr, nullptr, ragdoll_settings(App_State));
    App_State.ragdoll = &ragdoll;
    set_ragdoll_frame(App_State);
    ragdoll.PlaceFloor();
    if (!windows.create(App_State)) {
        state.SkipWithError("no windows");
        return;
    }
    {
        auto ui = make_overlay_controls(App_State,
                                        [&](const WidgetWindowConfig& c) { return windows.create_widget_window(c); });
        show_everything(*ui);
        for (auto _ : state) update_overlay_controls(App_State, *ui, false);
        state.counters["image_bytes"] = static_cast<double>(ui->ImageBytes());
        close_overlay_controls(App_State, std::move(ui));
    }
    windows.destroy(App_State);
    App_State.ragdoll = nullptr;
}

void BM_OverlayUpdateStill_RecordingWindows(benchmark::State& state) {
    auto windows = make_headless_character_windows();
    run_update(state, *windows);
}
BENCHMARK(BM_OverlayUpdateStill_RecordingWindows);

void BM_OverlayUpdateStill_X11(benchmark::State& state) {
    XvfbSession session;
    if (!session.ok() || !session.start({"xcompmgr"})) {
        state.SkipWithError("no Xvfb with xcompmgr");
        return;
    }
    auto system = make_x11_character_window_system();
    auto windows = system ? make_desktop_character_windows(std::move(system)) : nullptr;
    if (!windows) {
        state.SkipWithError("no display");
        return;
    }
    run_update(state, *windows);
}
BENCHMARK(BM_OverlayUpdateStill_X11);

}  // namespace

int main(int argc, char** argv) {
    if (chdir(WOBBLETO_MEDIA_DIR) != 0) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
