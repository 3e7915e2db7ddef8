// When a thrown ragdoll fades, against what the user sees: seeded throws (grab a random
// part, drag it a random way for a random time, let go) in gravity on two desktops, each
// run until the fade-out request. Every frame the corners of every body's drawn extent are
// projected to the desktop; the fastest corner's pixels a second is the visible motion.
// Prints, per desktop and overall, the time from the last frame that moved faster than
// 2 px/s to the fade (median, quartiles, range) and the fades begun while faster.
//   build/bench_rest_timing [throws per desktop (default 30)]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/ragdoll_state.h"
#include "bench/physics/bench_desktop.h"
#include "physics/ragdoll_tables.h"
#include "physics/wobbleto_ragdoll.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kVisible = 2.0f;  // px/s
constexpr int kMaxFrames = 40 * 60;

// Half sizes of the box around what is drawn of body k: its shape or its picking box.
D3DXVECTOR3 drawn_half_extent(int k) {
    const RagdollBodyRow& row = kRagdollBodies[k];
    D3DXVECTOR3 shape = row.shape == kShapeBox ? D3DXVECTOR3(row.size.x, row.size.y, row.size.z)
                                               : D3DXVECTOR3(row.size.x, row.size.x + row.size.y, row.size.x);
    const TableVec& pick = kPickingBoxes[kPickingBoxOfBody[k]];
    return D3DXVECTOR3(std::max(shape.x, pick.x), std::max(shape.y, pick.y), std::max(shape.z, pick.z)) * 0.5f;
}

// Desktop pixels of the eight corners of every body's drawn extent.
std::vector<D3DXVECTOR3> corners_on_screen(const Wobbleto_Ragdoll& r) {
    std::vector<D3DXVECTOR3> out;
    const DesktopCamera& cam = r.Frame().camera;
    for (int k = 0; k < kRagdollBodyCount; ++k) {
        const D3DXMATRIX m = r.rigid_bodies[k]->GetTransform();
        const D3DXVECTOR3 h = drawn_half_extent(k);
        for (int c = 0; c < 8; ++c) {
            D3DXVECTOR3 local(c & 1 ? h.x : -h.x, c & 2 ? h.y : -h.y, c & 4 ? h.z : -h.z), world;
            D3DXVec3TransformCoord(&world, &local, &m);
            out.push_back(project_to_desktop(cam, world));
        }
    }
    return out;
}

mouse_data pointing_at(const D3DXVECTOR3& point, int part) {
    mouse_data m;
    D3DXVECTOR3 d = point - App_State.eye_position;
    m.pick_distance = D3DXVec3Length(&d);
    D3DXVec3Normalize(&m.pick_direction, &d);
    m.picked_part = part;
    return m;
}

struct Throw {
    float last_motion = -1;  // seconds after the release of the last visible motion
    float fade = -1;         // seconds after the release of the fade-out request (-1: none)
    float speed_at_fade = 0; // px/s in the frame the fade began
};

Throw run_throw(int width, int height, unsigned seed) {
    set_bench_desktop(width, height, kFrame);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto r = std::make_unique<Wobbleto_Ragdoll>(nullptr, nullptr, ragdoll_settings(App_State));
    r->SetFrame(ragdoll_frame_input(App_State));
    for (int i = 0; i < kObstacleBodyCount; ++i) r->MoveObstacle(i, D3DXVECTOR3(-10000, 0, 0), false);
    r->PlaceFloor();
    r->SetGravityFactor(9.0f);
    auto frame = [&](const mouse_data& m) {
        if (App_State.physics_enabled && !r->PinnedToAnimation()) r->Advance(kFrame);
        r->SetFrame(ragdoll_frame_input(App_State));
        r->Update(nullptr, m, App_State.character_position);
        apply_ragdoll_requests(App_State, r->TakeRequests());
    };
    // Grab a random part where it stands, drag it somewhere on the desktop, let go.
    const int part = static_cast<int>(unit(rng) * kRagdollBodyCount) % kRagdollBodyCount;
    const D3DXVECTOR3 from = r->rigid_bodies[part]->GetPos();
    const DesktopCamera cam = r->Frame().camera;
    const D3DXVECTOR3 to = unproject_to_plane(cam, width * (0.1f + 0.8f * unit(rng)),
                                              height * (0.15f + 0.7f * unit(rng)), from.z);
    const float drag_time = 0.15f + 1.2f * unit(rng);
    mouse_data m = pointing_at(from, part);
    const float distance = m.pick_distance;
    m.left_down = m.left_changed = 1;
    frame(m);
    for (float t = kFrame; t < drag_time; t += kFrame) {
        m = pointing_at(from + (to - from) * std::min(1.0f, t / drag_time), part);
        m.pick_distance = distance;
        m.left_down = 1;
        frame(m);
    }
    m.left_down = 0;
    m.left_changed = 1;
    Throw out;
    std::vector<D3DXVECTOR3> before = corners_on_screen(*r);
    for (int f = 1; f <= kMaxFrames; ++f) {
        frame(m);
        m.left_changed = 0;
        const std::vector<D3DXVECTOR3> now = corners_on_screen(*r);
        float fastest = 0;
        for (size_t i = 0; i < now.size(); ++i)
            fastest = std::max(fastest, std::hypot(now[i].x - before[i].x, now[i].y - before[i].y) / kFrame);
        before = now;
        if (fastest > kVisible) out.last_motion = f * kFrame;
        r->SetFrame(ragdoll_frame_input(App_State));
        if (r->FadeOutRequest()) {
            out.fade = f * kFrame;
            out.speed_at_fade = fastest;
            break;
        }
    }
    return out;
}

float quantile(std::vector<float> v, float q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * (v.size() - 1) + 0.5f)];
}

}  // namespace

int main(int argc, char** argv) {
    const int throws = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const int desktops[][2] = {{1280, 1024}, {1920, 1080}};
    std::vector<float> all;
    int all_moving = 0, all_never = 0;
    for (auto [w, h] : desktops) {
        std::vector<float> delays;
        int moving = 0, never = 0;
        for (int k = 0; k < throws; ++k) {
            const Throw t = run_throw(w, h, 1000u + static_cast<unsigned>(k));
            if (t.fade < 0) {
                ++never;
                continue;
            }
            delays.push_back(t.fade - std::max(t.last_motion, 0.0f));
            if (t.speed_at_fade > kVisible) ++moving;
        }
        if (!delays.empty())
            std::printf("%dx%d: %d throws, %zu faded; last visible motion to fade: median %.2f s, quartiles %.2f to "
                        "%.2f s, range %.2f to %.2f s; fades begun while moving over %.0f px/s: %d\n",
                        w, h, throws, delays.size(), quantile(delays, 0.5f), quantile(delays, 0.25f),
                        quantile(delays, 0.75f), quantile(delays, 0.0f), quantile(delays, 1.0f), kVisible, moving);
        if (never) std::printf("%dx%d: %d throws not faded within %d s\n", w, h, never, kMaxFrames / 60);
        all.insert(all.end(), delays.begin(), delays.end());
        all_moving += moving;
        all_never += never;
    }
    if (!all.empty())
        std::printf("all %zu fades: median %.2f s, range %.2f to %.2f s; begun while moving: %d; never faded: %d\n",
                    all.size(), quantile(all, 0.5f), quantile(all, 0.0f), quantile(all, 1.0f), all_moving, all_never);
    return 0;
}
