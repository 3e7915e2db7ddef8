// The ragdoll's per-frame costs: one physics advance while the ragdoll tumbles,
// and the whole per-frame update (contacts, control, blending, bone output).
//   build/bench_physics --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <string_view>

#include "app/app_state.h"
#include "app/ragdoll_state.h"
#include "app/scene.h"
#include "app/state_exchange.h"
#include "model/segment_data.h"
#include "behaviour/wob_behavior.h"
#include "framework/render/null_render_device.h"
#include "model/character_mesh.h"
#include "model/mesh_hierarchy.h"
#include "physics/ragdoll_tables.h"
#include "physics/wobbleto_ragdoll.h"

namespace {

constexpr float kFrame = 0.016f;

void desktop_1024() {
    App_State_Record& s = App_State;
    s.screen_width = 1024;
    s.screen_height = 768;
    s.eye_position = D3DXVECTOR3(0, 0, -1000.0f);
    D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&s.view_matrix, &s.eye_position, &at, &up);
    s.character_position = D3DXVECTOR3(0, 0, 0);
    s.frame_time = kFrame;
    s.physics_enabled = 1;
}

std::unique_ptr<Wobbleto_Ragdoll> falling_ragdoll(CCharacterMesh* mesh = nullptr) {
    desktop_1024();
    auto r = std::make_unique<Wobbleto_Ragdoll>(nullptr, mesh, ragdoll_settings(App_State));
    r->SetFrame(ragdoll_frame_input(App_State));
    for (int i = 0; i < kObstacleBodyCount; ++i) r->MoveObstacle(i, D3DXVECTOR3(-10000, 0, 0), false);
    r->PlaceFloor();
    r->SetGravityFactor(9.0f);
    r->physics_weight = 1.0f;
    return r;
}

// The generated character, or false with the benchmark skipped.
bool load_generated_character(benchmark::State& state, RenderDevice* device, CCharacterMesh& mesh) {
    if (SUCCEEDED(load_character(App_State, device, mesh, WOBBLETO_MEDIA_DIR "/Wob_Idles.X"))) return true;
    state.SkipWithError("Wob_Idles.X not found: build the media target first");
    return false;
}

// Beside the time: the contact points the advances found, on average per iteration.
void report_contact_points(benchmark::State& state, double points, const char* label) {
    state.counters["contact_points"] = benchmark::Counter(points, benchmark::Counter::kAvgIterations);
    state.SetLabel(label);
}

// Throws the ragdoll up with a spin whenever it has come down, so that it keeps
// tumbling, hitting the floor and the walls.
void keep_tumbling(Wobbleto_Ragdoll& r, int frame) {
    if (frame % 90 != 0) return;
    float side = (frame / 90) % 2 ? 1.0f : -1.0f;
    for (int k = 0; k < kRagdollBodyCount; ++k)
        r.rigid_bodies[k]->SetVelocity(D3DXVECTOR3(side * 60.0f, 90.0f + 3.0f * k, 0));
    r.rigid_bodies[1]->SetAngularMomentum(D3DXVECTOR3(5.0f, 15.0f * side, 3.0f));
}

void BM_AdvanceWhileTumbling(benchmark::State& state) {
    auto r = falling_ragdoll();
    int frame = 0;
    double points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        keep_tumbling(*r, frame++);
        state.ResumeTiming();
        r->Advance(kFrame);
        state.PauseTiming();
        points += r->simulator()->contact_point_count();
        state.ResumeTiming();
    }
    report_contact_points(state, points, "0.016 s in 10 substeps, 15 bodies, 14 joints, 22 animated bodies");
}
BENCHMARK(BM_AdvanceWhileTumbling)->Unit(benchmark::kMicrosecond);

// The advance while the animation leads (weight 0), as the program runs it: its desktop
// (1280 x 1024, the eye moved back for the width), its floor and home position from the
// first scene step, the character walking its walk loop from home with root motion, and the
// frame's order (advance, then model update and scene step, then the ragdoll's update that
// pins the bodies to the skeleton). The frame step leaves this advance out while the ragdoll is
// pinned (bench_frame_step measures that step); here it shows what the walk's contacts would cost.
void BM_AdvancePinnedToTheWalk(benchmark::State& state) {
    NullRenderDevice device;
    CCharacterMesh mesh;
    wob_behavior behavior;
    if (!load_generated_character(state, &device, mesh)) return;
    if (!behavior.load_file(WOBBLETO_MEDIA_DIR "/walk_test.xml")) {
        state.SkipWithError("walk_test.xml not found: build the media target first");
        return;
    }
    Segment_data* walk = nullptr;
    for (const auto& seg : behavior.segments)
        if (seg && seg->name && std::u16string_view(seg->name) == u"walk_loop") walk = seg.get();
    if (!walk) {
        state.SkipWithError("no walk_loop segment");
        return;
    }
    App_State_Record& s = App_State;
    s.screen_width = 1280;
    s.screen_height = 1024;
    s.screen_aspect = 1280.0f / 1024.0f;
    s.eye_position = D3DXVECTOR3(0, 0, -1000.0f * 1280 / 1024.0f);
    s.character_position = D3DXVECTOR3(0, 0, 0);
    s.home_capture_pending = 1;
    D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&s.view_matrix, &s.eye_position, &at, &up);
    s.mesh = &mesh;
    auto r = std::make_unique<Wobbleto_Ragdoll>(nullptr, &mesh, ragdoll_settings(s));
    r->SetFrame(ragdoll_frame_input(s));
    s.ragdoll = r.get();
    for (int i = 0; i < kObstacleBodyCount; ++i) r->MoveObstacle(i, D3DXVECTOR3(-10000, 0, 0), false);
    r->SetGravityFactor(9.0f);
    scene_step(s);  // the first frame's home capture places the floor
    s.character_position = s.home_position;
    mesh.PlaySegment(0, walk, 1, 0.0);
    s.frame_time = kFrame;
    r->SetFrame(ragdoll_frame_input(s));
    mouse_data m;
    int frame = 0;
    double points = 0;
    for (auto _ : state) {
        r->Advance(kFrame);
        state.PauseTiming();
        points += r->simulator()->contact_point_count();
        // Back home before the walk leaves the screen, as the behaviour brings it back.
        if (++frame % 240 == 0) s.character_position = s.home_position;
        update_character(App_State, mesh, kFrame);
        scene_step(s);
        mesh.ComposeAnimated(mesh.root, &s.world_matrix);
        r->Update(&mesh, m, s.character_position);
        apply_ragdoll_requests(s);
        mesh.ComposePose(mesh.root, &s.world_matrix);
        state.ResumeTiming();
    }
    s.ragdoll = nullptr;
    s.mesh = nullptr;
    report_contact_points(state, points, "0.016 s in 10 substeps, bodies pinned to the walk (the frame step leaves it out)");
}
BENCHMARK(BM_AdvancePinnedToTheWalk)->Unit(benchmark::kMicrosecond);

// The per-frame update while a body is held and dragged (the busiest path), with
// the generated character's skeleton to pose.
void BM_PerFrameUpdateWhileDragging(benchmark::State& state) {
    NullRenderDevice device;
    CCharacterMesh mesh;
    if (!load_generated_character(state, &device, mesh)) return;
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    mesh.ComposeAnimated(mesh.root, &world);
    mesh.ComposePose(mesh.root, &world);
    auto r = falling_ragdoll(&mesh);
    for (int i = 0; i < 120; ++i) r->Advance(kFrame);
    mouse_data m;
    m.picked_part = 1;
    D3DXVECTOR3 d = r->rigid_bodies[1]->GetPos() - App_State.eye_position;
    m.pick_distance = D3DXVec3Length(&d);
    D3DXVec3Normalize(&m.pick_direction, &d);
    m.left_down = 1;
    m.left_changed = 1;
    r->Update(&mesh, m, App_State.character_position);
    apply_ragdoll_requests(App_State, r->TakeRequests());
    m.left_changed = 0;
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        r->Advance(kFrame);  // so that there are fresh contacts to handle
        m.pick_direction.x = 0.02f * ((frame++ % 60) - 30) / 30.0f;
        state.ResumeTiming();
        r->Update(&mesh, m, App_State.character_position);
        state.PauseTiming();
        apply_ragdoll_requests(App_State, r->TakeRequests());
        mesh.ComposePose(mesh.root, &world);
        state.ResumeTiming();
    }
    state.SetLabel("contacts, control, blending, bone output into the model's pose");
}
BENCHMARK(BM_PerFrameUpdateWhileDragging)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
