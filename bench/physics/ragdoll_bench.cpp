// The ragdoll's per-frame costs: one physics advance while the ragdoll tumbles,
// and the whole per-frame update (contacts, control, blending, bone output).
//   build/bench_physics --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "app/app_state.h"
#include "behaviour/mouse_data.h"
#include "framework/null_render_device.h"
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
    auto r = std::make_unique<Wobbleto_Ragdoll>(nullptr, mesh);
    for (int i = 0; i < kObstacleBodyCount; ++i) r->MoveObstacle(i, D3DXVECTOR3(-10000, 0, 0), false);
    r->PlaceFloor();
    r->SetGravityFactor(9.0f);
    r->physics_weight = 1.0f;
    return r;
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
    for (auto _ : state) {
        state.PauseTiming();
        keep_tumbling(*r, frame++);
        state.ResumeTiming();
        r->Advance(kFrame, 10);
    }
    state.SetLabel("0.016 s in 10 substeps, 15 bodies, 14 joints, 22 animated bodies");
}
BENCHMARK(BM_AdvanceWhileTumbling)->Unit(benchmark::kMicrosecond);

// The advance while the animation leads (weight 0): the bodies are pinned to the
// walking skeleton every frame and fall for one frame in between. This is the cost
// of every frame while the character walks.
void BM_AdvancePinnedToTheAnimation(benchmark::State& state) {
    NullRenderDevice device;
    CCharacterMesh mesh;
    if (FAILED(mesh.Load(&device, WOBBLETO_MEDIA_DIR "/Wob_Idles.X"))) {
        state.SkipWithError("Wob_Idles.X not found: build the media target first");
        return;
    }
    auto r = falling_ragdoll(&mesh);
    r->physics_weight = 0.0f;
    App_State.character_position = D3DXVECTOR3(30, -12, -30);
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    mesh.PlayClip(0, 0.0, 0.0, 1, nullptr);
    mouse_data m;
    for (auto _ : state) {
        state.PauseTiming();
        mesh.Update(kFrame);
        mesh.root_motion = D3DXVECTOR3(0, 0, 0);  // walking on the spot, clear of walls and floor
        mesh.root->TransformationMatrix._41 = App_State.character_position.x;
        mesh.root->TransformationMatrix._42 = App_State.character_position.y;
        mesh.root->TransformationMatrix._43 = App_State.character_position.z;
        mesh.ComposeAnimated(mesh.root, &world);
        r->Update(&mesh, m);
        mesh.ComposePose(mesh.root, &world);
        state.ResumeTiming();
        r->Advance(kFrame, 10);
    }
    state.SetLabel("0.016 s in 10 substeps, bodies pinned to the walking skeleton");
}
BENCHMARK(BM_AdvancePinnedToTheAnimation)->Unit(benchmark::kMicrosecond);

// The per-frame update while a body is held and dragged (the busiest path), with
// the generated character's skeleton to pose.
void BM_PerFrameUpdateWhileDragging(benchmark::State& state) {
    NullRenderDevice device;
    CCharacterMesh mesh;
    if (FAILED(mesh.Load(&device, WOBBLETO_MEDIA_DIR "/Wob_Idles.X"))) {
        state.SkipWithError("Wob_Idles.X not found: build the media target first");
        return;
    }
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    mesh.ComposeAnimated(mesh.root, &world);
    mesh.ComposePose(mesh.root, &world);
    auto r = falling_ragdoll(&mesh);
    for (int i = 0; i < 120; ++i) r->Advance(kFrame, 10);
    mouse_data m;
    m.picked_part = 1;
    D3DXVECTOR3 d = r->rigid_bodies[1]->GetPos() - App_State.eye_position;
    m.pick_distance = D3DXVec3Length(&d);
    D3DXVec3Normalize(&m.pick_direction, &d);
    m.left_down = 1;
    m.left_changed = 1;
    r->Update(&mesh, m);
    m.left_changed = 0;
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        r->Advance(kFrame, 10);  // so that there are fresh contacts to handle
        m.pick_direction.x = 0.02f * ((frame++ % 60) - 30) / 30.0f;
        state.ResumeTiming();
        r->Update(&mesh, m);
        state.PauseTiming();
        mesh.ComposePose(mesh.root, &world);
        state.ResumeTiming();
    }
    state.SetLabel("contacts, control, blending, bone output into the model's pose");
}
BENCHMARK(BM_PerFrameUpdateWhileDragging)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
