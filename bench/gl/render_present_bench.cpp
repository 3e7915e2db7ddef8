// The character's frame on llvmpipe and X11: render plus read-back of the 222 x 222 target
// (the real character walking, with the ragdoll pinned to it), the read-back
// alone, and presenting one frame in the window (shape, image put, and the server's work).
// Starts an Xvfb of its own when DISPLAY is not set. WOBBLETO_BENCH_IMAGE=file.ppm saves the
// character's frame; WOBBLETO_HOME reads the media from another folder. CPU time is the
// process's: llvmpipe draws in threads of its own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "framework/backends/gl/gl_device.h"
#include "app/app_state.h"
#include "app/character_presentation.h"
#include "app/scene.h"
#include "app/state_exchange.h"
#include "framework/render/device_framework.h"
#include "framework/backends/x11/layered_window.h"
#include "framework/backends/x11/x11_display.h"
#include "model/segment_data.h"
#include "behaviour/wob_behavior.h"
#include "framework/mesh/d3dx_mesh.h"
#include "model/character_mesh.h"
#include "model/mesh_hierarchy.h"
#include "physics/wobbleto_ragdoll.h"
#include "tests/support/xvfb_session.h"

namespace {

// A segment of the behaviour file by name.
Segment_data* find_segment_named(const wob_behavior& b, const char* name) {
    for (const auto& seg : b.segments) {
        if (!seg || !seg->name) continue;
        std::size_t i = 0;
        while (name[i] && seg->name[i] == static_cast<char16_t>(name[i])) ++i;
        if (!name[i] && !seg->name[i]) return seg.get();
    }
    return nullptr;
}

// The program's long-lived objects (device, character, behaviour, ragdoll), made as start-up
// makes them, with the character half a second into its walk loop.
struct Scene {
    Scene() {
        const char* home = std::getenv("WOBBLETO_HOME");  // another installation folder to compare
        if (chdir(home ? home : WOBBLETO_MEDIA_DIR) != 0) return;
        register_device_callbacks(framework, s);
        framework.CreateDevice(true, 200, 200, IsDeviceAcceptable, ModifyDeviceSettings, &s);
        s.device = framework.GetDevice();
        if (!s.device) return;
        D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&s.view_matrix, &s.eye_position, &at, &up);
        s.mesh = new CCharacterMesh;
        if (FAILED(load_character(s, s.device, *s.mesh, "Wob_Idles.X"))) {
            delete s.mesh;
            s.mesh = nullptr;
        }
        s.behavior = new wob_behavior;
        s.behavior->load_file("walk_test.xml");
        s.ragdoll = new Wobbleto_Ragdoll(s.device, s.mesh);
        create_presentation_surfaces(s);
        scene_step(s);  // places the floor and the home position, as the first frame does
        s.character_position = s.home_position;
        Segment_data* walk = s.mesh ? find_segment_named(*s.behavior, "walk_loop") : nullptr;
        if (walk) s.mesh->PlaySegment(0, walk, 1, 0.0);
        s.frame_time = 1.0 / 60.0;
        for (int frame = 0; frame < 30 && s.mesh; ++frame) {
            update_character(s, *s.mesh, s.frame_time);
            scene_step(s);
            render_character(s, *s.presentation);
        }
        walking = walk != nullptr;
        position = s.character_position;
    }
    ~Scene() {
        release_presentation_surfaces(s);
        delete s.ragdoll;
        s.ragdoll = nullptr;
        delete s.behavior;
        s.behavior = nullptr;
        if (s.mesh) {
            s.mesh->Release();
            delete s.mesh;
        }
        framework.Shutdown(0);
    }
    // One frame's render as the program runs it (ragdoll update, pose, draw, read-back), at
    // the same place every time: root motion would carry the character out of its window.
    void render(CCharacterMesh* mesh) {
        CCharacterMesh* kept = s.mesh;
        s.mesh = mesh;
        s.character_position = position;
        scene_step(s);
        render_character(s, *s.presentation);
        s.mesh = kept;
    }
    // Pixels of the read-back image that are not the colour key.
    int drawn_pixels() const {
        int n = 0;
        for (std::uint32_t p : s.presentation->character_copy_surface) n += (p & 0xFFFFFFu) != 0xFFFFFFu;
        return n;
    }
    // The frame as a binary PPM, to look at what was timed.
    void save_image(const char* path) const {
        const CharacterPresentation& p = *s.presentation;
        std::FILE* f = std::fopen(path, "wb");
        if (!f) return;
        std::fprintf(f, "P6\n%d %d\n255\n", p.width, p.height);
        for (std::uint32_t px : p.character_copy_surface) {
            const unsigned char rgb[3] = {static_cast<unsigned char>(px >> 16), static_cast<unsigned char>(px >> 8),
                                          static_cast<unsigned char>(px)};
            std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
    }
    // The model draws with the process's record.
    App_State_Record& s = App_State;
    DeviceFramework framework{create_gl_render_device};
    D3DXVECTOR3 position{0, 0, 0};
    bool walking = false;
};

Scene& scene() {
    static Scene instance;
    return instance;
}

void BM_RenderAndReadBackCharacter(benchmark::State& state) {
    Scene& sc = scene();
    if (!sc.s.device || !sc.s.mesh || !sc.walking) {
        state.SkipWithError("no device, no character or no walk_loop segment (build the media first)");
        return;
    }
    sc.render(sc.s.mesh);
    if (sc.drawn_pixels() < 2000) {
        state.SkipWithError("the character is not in the image");
        return;
    }
    for (auto _ : state) sc.render(sc.s.mesh);
    if (const char* path = std::getenv("WOBBLETO_BENCH_IMAGE")) sc.save_image(path);
    state.counters["pixels"] = sc.drawn_pixels();
    state.counters["faces"] = sc.s.mesh->skinned_container ? sc.s.mesh->skinned_container->MeshData.pMesh->GetNumFaces() : 0;
}
BENCHMARK(BM_RenderAndReadBackCharacter)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly(true);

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
BENCHMARK(BM_ReadBackOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly(true);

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
