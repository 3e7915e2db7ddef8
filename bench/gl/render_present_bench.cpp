// The character's frame on llvmpipe and X11: render plus read-back of the 222 x 222 target
// (the real character when its media are built, and the stand-in shape), the read-back
// alone, and presenting one frame in the window (shape, image put, and the server's work).
// Starts an Xvfb of its own when DISPLAY is not set.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/character_presentation.h"
#include "app/scene.h"
#include "framework/device_framework.h"
#include "framework/x11/layered_window.h"
#include "framework/x11/x11_display.h"
#include "model/character_mesh.h"
#include "tests/support/xvfb_session.h"

namespace {

// The device, the scene's objects and the character, made once.
struct Scene {
    Scene() {
        if (chdir(WOBBLETO_MEDIA_DIR) != 0) return;
        register_device_callbacks(framework, s);
        framework.CreateDevice(true, 200, 200, IsDeviceAcceptable, ModifyDeviceSettings, &s);
        s.device = framework.GetDevice();
        if (!s.device) return;
        D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&s.view_matrix, &s.eye_position, &at, &up);
        s.mesh = new CCharacterMesh;
        if (FAILED(s.mesh->Load(s.device, "Wob_Idles.X"))) {
            delete s.mesh;
            s.mesh = nullptr;
        }
        create_presentation_surfaces(s);
        s.home_capture_pending = 0;
        scene_step(s);
    }
    ~Scene() {
        release_presentation_surfaces(s);
        if (s.mesh) {
            s.mesh->Release();
            delete s.mesh;
        }
        framework.Shutdown(0);
    }
    void render(CCharacterMesh* mesh) {
        CCharacterMesh* kept = s.mesh;
        s.mesh = mesh;
        s.character_position = D3DXVECTOR3(0, 0, 0);  // root motion would carry it away
        render_character(s, *s.presentation);
        s.mesh = kept;
    }
    // The model draws with the process's record.
    App_State_Record& s = App_State;
    DeviceFramework framework;
};

Scene& scene() {
    static Scene instance;
    return instance;
}

void BM_RenderAndReadBackCharacter(benchmark::State& state) {
    Scene& sc = scene();
    if (!sc.s.device || !sc.s.mesh) {
        state.SkipWithError("no device or no character (build the media first)");
        return;
    }
    for (auto _ : state) sc.render(sc.s.mesh);
}
BENCHMARK(BM_RenderAndReadBackCharacter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RenderAndReadBackStandIn(benchmark::State& state) {
    Scene& sc = scene();
    if (!sc.s.device) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) sc.render(nullptr);
}
BENCHMARK(BM_RenderAndReadBackStandIn)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ReadBackOnly(benchmark::State& state) {
    Scene& sc = scene();
    if (!sc.s.device) {
        state.SkipWithError("no device");
        return;
    }
    CharacterPresentation& p = *sc.s.presentation;
    for (auto _ : state)
        sc.s.device->GetRenderTargetData(p.character_target.get(), p.character_copy_surface.data(), p.width);
}
BENCHMARK(BM_ReadBackOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The window on a display: two frames a pixel apart, so the shape changes every time.
struct Window {
    Window() {
        if (!std::getenv("DISPLAY")) xvfb = std::make_unique<XvfbSession>();
        display = open_x11_display();
        if (!display) return;
        window = LayeredWindow::create(*display, LayeredWindowConfig{"Wobbleto", "Vazadid_I", 187, 50, 222, 222});
        if (!window) return;
        window->place(400, 400);
        window->set_alpha(255);
        Scene& sc = scene();
        sc.render(sc.s.mesh);
        frames[0] = sc.s.presentation->character_copy_surface;

        frames[1].assign(frames[0].size(), 0xFFFFFFFFu);
        for (int y = 0; y < 222; ++y)
            for (int x = 1; x < 222; ++x) frames[1][y * 222 + x] = frames[0][y * 222 + x - 1];
    }
    std::unique_ptr<XvfbSession> xvfb;
    X11DisplayPtr display;
    std::unique_ptr<LayeredWindow> window;
    std::vector<std::uint32_t> frames[2];
};

Window& window() {
    static Window instance;
    return instance;
}

void present(benchmark::State& state, bool wait_for_server) {
    Window& w = window();
    if (!w.window) {
        state.SkipWithError("no X display");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        w.window->present(w.frames[i].data(), 222, 222);
        i ^= 1;
        if (wait_for_server) sync_x11(*w.display);
        else flush_x11(*w.display);
    }
    state.counters["shm"] = w.window->uses_shared_memory();
    state.counters["rects"] = static_cast<double>(w.window->shape_rectangle_count());
}

void BM_PresentFrame(benchmark::State& state) { present(state, false); }
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same, waiting until the server has shaped and painted the window.
void BM_PresentFrameAndServer(benchmark::State& state) { present(state, true); }
BENCHMARK(BM_PresentFrameAndServer)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
