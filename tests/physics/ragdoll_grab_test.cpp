// The road of a grab, scripted: button down on a body part, a drag, the release,
// the rest and the hand-back to the sequencer; and a long run of random grabs
// and throws that must leave the ragdoll whole and inside the world.
#include <cmath>
#include <cstdio>
#include <random>

#include "app/state_exchange.h"
#include "behaviour/mix_control_sequencer.h"
#include "ragdoll_fixture.h"

namespace {

class GrabRoad : public RagdollWorld {
protected:
    void TearDown() override { App_State.ragdoll = nullptr; }

    // The mouse as the picking would report it: the ray from the eye towards point.
    static mouse_data pointing_at(const D3DXVECTOR3& point, int part) {
        mouse_data m;
        D3DXVECTOR3 d = point - App_State.eye_position;
        m.pick_distance = D3DXVec3Length(&d);
        D3DXVec3Normalize(&m.pick_direction, &d);
        m.picked_part = part;
        return m;
    }

    // Distance of p from the cursor ray of m.
    static float off_ray(const D3DXVECTOR3& p, const mouse_data& m) {
        D3DXVECTOR3 to = p - App_State.eye_position, c;
        D3DXVec3Cross(&c, &to, &m.pick_direction);
        return D3DXVec3Length(&c);
    }

    void settle() {
        ready_to_fall();
        run(3.0f);
    }
};

TEST_F(GrabRoad, GrabDragReleaseRestAndHandBack) {
    settle();
    App_State.ragdoll = ragdoll.get();
    Mix_Control_Sequencer sequencer;
    const int part = 1;  // the chest
    const D3DXVECTOR3 grabbed_at = ragdoll->rigid_bodies[part]->GetPos();

    // Button down on the chest.
    mouse_data m = pointing_at(grabbed_at, part);
    m.left_down = 1;
    m.left_changed = 1;
    frame(m);
    ASSERT_EQ(ragdoll->picked_body, part);
    EXPECT_EQ(ragdoll->physics_weight, 1.0f);
    EXPECT_EQ(App_State.physics_enabled, 1);

    // Drag up and to the left for 0.5 s, then hold still for 0.3 s. The pull is a
    // velocity of 10 x the lag, so the chest trails a moving cursor by about its
    // speed / 10 (here 3.8 units) plus the sag of the hanging body, and catches up
    // when the cursor stops.
    m.left_changed = 0;
    const D3DXVECTOR3 drag(-12.0f, 15.0f, 0.0f);
    const float distance = m.pick_distance;
    auto drag_frame = [&](float s) {
        m = pointing_at(grabbed_at + drag * s, part);
        m.pick_distance = distance;  // the distance of the part when it was hit
        m.left_down = 1;
        frame(m);
        update_sequencer(App_State, sequencer);
    };
    for (int f = 1; f <= 31; ++f) drag_frame(f / 31.0f);
    EXPECT_LT(off_ray(ragdoll->rigid_bodies[part]->GetPos(), m), 3.8f + 4.0f);
    for (int f = 0; f < 19; ++f) drag_frame(1.0f);
    const D3DXVECTOR3 chest = ragdoll->rigid_bodies[part]->GetPos();
    EXPECT_LT(off_ray(chest, m), 2.0f) << "the held body does not follow the cursor ray";
    EXPECT_GT(chest.y, grabbed_at.y + 12.0f);
    EXPECT_LT(chest.x, grabbed_at.x - 9.0f);

    // One more swing, so that there is something to throw.
    for (int f = 1; f <= 5; ++f) drag_frame(1.0f - f / 10.0f);

    // Release: the body keeps the last velocity the pull gave it.
    const D3DXVECTOR3 thrown = ragdoll->rigid_bodies[part]->GetVelocity();
    ASSERT_GT(D3DXVec3Length(&thrown), 5.0f);
    m.left_down = 0;
    m.left_changed = 1;
    update_ragdoll(*ragdoll, nullptr, m);
    EXPECT_EQ(ragdoll->rigid_bodies[part]->GetVelocity(), thrown);
    EXPECT_EQ(ragdoll->picked_body, -1);
    EXPECT_EQ(ragdoll->released, 1);

    // It falls and rests; after more than 3 s of rest the sequencer fades the
    // character out and re-places it at its start.
    m.left_changed = 0;
    float longest_rest = 0;
    int frames = 0;
    while (ragdoll->released && frames < 62 * 20) {
        longest_rest = std::max(longest_rest, ragdoll->rest_timer);
        frame(m);
        update_sequencer(App_State, sequencer);
        ++frames;
    }
    ASSERT_EQ(ragdoll->released, 0) << "never handed back";
    EXPECT_GT(longest_rest, 3.0f);
    EXPECT_EQ(ragdoll->physics_weight, 0.0f);
    EXPECT_EQ(ragdoll->rest_timer, 0.0f);
    const D3DXVECTOR3 start = ragdoll->StartPosition();  // on the plane of the character's depth
    EXPECT_NEAR(App_State.character_position.x, start.x, 1e-3f);
    EXPECT_NEAR(App_State.character_position.y, start.y, 1e-3f);
    EXPECT_EQ(sequencer.fading_in, 1);
}

// Lifted by the chest or the pelvis and left hanging, the figure hangs as a body does:
// the feet below the pelvis, the hands below the shoulders.
TEST_F(GrabRoad, HeldUpItHangsFeetAndHandsDown) {
    for (int part : {1, 0}) {
        make(1024, 768);
        settle();
        const D3DXVECTOR3 grabbed_at = ragdoll->rigid_bodies[part]->GetPos();
        mouse_data m = pointing_at(grabbed_at, part);
        const float distance = m.pick_distance;
        m.left_down = 1;
        m.left_changed = 1;
        frame(m);
        ASSERT_EQ(ragdoll->picked_body, part);
        m.left_changed = 0;
        // Up by 20 units in half a second, then held still for 2 s.
        for (int f = 1; f <= 156; ++f) {
            float s = std::min(1.0f, f / 31.0f);
            m = pointing_at(grabbed_at + D3DXVECTOR3(0, 20.0f * s, 0), part);
            m.pick_distance = distance;
            m.left_down = 1;
            frame(m);
        }
        RigidBody* const* b = ragdoll->rigid_bodies;
        const float pelvis = b[0]->GetPos().y;
        for (int foot : {13, 14}) EXPECT_LT(b[foot]->GetPos().y, pelvis - 1.0f) << "held by " << part << ", foot " << foot;
        for (int side = 0; side < 2; ++side) {
            float shoulder = ragdoll->joints[2 + side]->FrameBWorld().pos.y;
            EXPECT_LT(b[7 + side]->GetPos().y, shoulder - 1.0f) << "held by " << part << ", hand " << 7 + side;
        }
        EXPECT_LT(worst_joint_violation(), 0.1f) << "held by " << part;
    }
}

// Grabbed while the walk has it inside world bodies (a plank across it, the panel over a
// hand, the feet sunk in the floor), the ragdoll comes free at once without being shot
// away: the held body reaches a pointer 300 px above within half a second and stays
// within 3 units of it (its hanging sag), nothing moves faster than the pull can make
// it, and no body leaves the screen at any step, held or after the release.
TEST_F(GrabRoad, GrabbedInsideWorldBodiesComesFreeAndFollows) {
    std::mt19937 rng(22001);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int parts[] = {0, 1, 2, 13};
    int failed_cases = 0;
    for (int c = 0; c < 16; ++c) {
        const int width = c % 2 ? 1920 : 1024;
        make(width, width * 3 / 4);
        ready_to_fall();
        ragdoll->physics_weight = 0.0f;  // the walk leads
        RigidBody* const* b = ragdoll->rigid_bodies;
        const int plank = 8 + c % 5;
        const int across = static_cast<int>(unit(rng) * 12) % 12;  // the body the plank crosses
        const D3DXVECTOR3 at = b[across]->GetPos();
        ragdoll->MoveObstacle(plank, D3DXVECTOR3(at.x + unit(rng) - 0.5f, at.y + unit(rng) - 0.5f, 0), false);
        const int hand = unit(rng) < 0.5f ? 7 : 8;
        const float side = hand == 7 ? -1.0f : 1.0f;
        const D3DXVECTOR3 h = b[hand]->GetPos();
        ragdoll->MoveObstacle(0, D3DXVECTOR3(h.x + side * (5.0f + unit(rng)), h.y, 0), false);
        const float feet_bottom = b[13]->GetPos().y - 0.6f;
        AnimatedBody* floor = ragdoll->world_bodies[kFloorBody];
        floor->SetPos(D3DXVECTOR3(0, feet_bottom + 0.3f + 0.7f * unit(rng) - 7.5f, 0));
        floor->UpdateBoundingInfo();

        const int part = parts[c % 4];
        const D3DXVECTOR3 grabbed_at = b[part]->GetPos();
        const DesktopCamera& cam = ragdoll->Frame().camera;
        const D3DXVECTOR3 seen = project_to_desktop(cam, grabbed_at);
        const D3DXVECTOR3 pointer = unproject_to_plane(cam, seen.x, seen.y - 300.0f, grabbed_at.z);
        mouse_data m = pointing_at(grabbed_at, part);
        m.left_down = 1;
        m.left_changed = 1;
        frame(m);
        ASSERT_EQ(ragdoll->picked_body, part);

        float reached_at = -1, fastest = 0;
        int frames_off_screen = 0;
        auto check_on_screen = [&] {
            for (RigidBody* body : ragdoll->rigid_bodies) {
                const D3DXVECTOR3 px = project_to_desktop(cam, body->GetPos());
                if (!(px.x >= 0 && px.x <= width && px.y >= 0 && px.y <= App_State.screen_height)) {
                    ++frames_off_screen;
                    return;
                }
            }
        };
        m = pointing_at(pointer, part);
        m.left_down = 1;
        for (float t = 0; t < 2.0f; t += kFrame) {
            frame(m);
            check_on_screen();
            for (RigidBody* body : ragdoll->rigid_bodies) {
                D3DXVECTOR3 v = body->GetVelocity();
                fastest = std::max(fastest, D3DXVec3Length(&v));
            }
            if (reached_at < 0 && off_ray(b[part]->GetPos(), m) < 3.0f) reached_at = t;
        }
        const float off_at_end = off_ray(b[part]->GetPos(), m);
        m.left_down = 0;
        m.left_changed = 1;
        for (float t = 0; t < 4.0f; t += kFrame) {
            frame(m);
            m.left_changed = 0;
            check_on_screen();
        }
        const bool ok = reached_at >= 0 && reached_at < 0.5f && off_at_end < 3.0f && fastest < 400.0f &&
                        frames_off_screen == 0;
        if (!ok) ++failed_cases;
        EXPECT_TRUE(ok) << "case " << c << " (" << width << " px, plank " << plank << " across body " << across
                        << ", held by " << part << "): reached the pointer after " << reached_at << " s, "
                        << off_at_end << " units off it at the end, fastest body " << fastest << " units/s, "
                        << frames_off_screen << " frames with a body off the screen";
    }
    std::printf("grabbed inside world bodies: %d of 16 cases failed\n", failed_cases);
}

// Ten simulated minutes of random grabs, drags, throws and pokes with 10 substeps
// a frame: nothing becomes NaN, nothing leaves the world, no joint tears.
TEST_F(GrabRoad, TenMinutesOfRandomGrabsAndThrows) {
    ready_to_fall();
    // A few obstacles on screen to tumble over.
    ragdoll->MoveObstacle(4, D3DXVECTOR3(-25, -12, 0), false);
    ragdoll->MoveObstacle(6, D3DXVECTOR3(20, 5, 0), false);
    ragdoll->MoveObstacle(9, D3DXVECTOR3(-20, 25, App_State.eye_position.z), false);

    std::mt19937 rng(20240607);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float eye_z = App_State.eye_position.z;
    const float tan_t = 1.0f / 20.0f;
    const float ceiling_y = 48.5f;  // the top edge of the view at the ragdoll's depth, roughly

    float worst_separation = 0, worst_violation = 0;
    // A limb bent this far past its limit shows as a snapped joint.
    constexpr float kBentFar = 0.3f;
    long long frames_bent_far = 0;
    long long frames_total = 0;
    enum Phase { idle, dragging } phase = idle;
    float phase_left = 1.0f, drag_distance = 0;
    int held = -1;
    D3DXVECTOR3 drag_from, drag_to;
    float drag_time = 0, drag_length = 1;
    mouse_data m;
    for (float t = 0; t < 600.0f; t += kFrame, ++frames_total) {
        m.left_changed = 0;
        m.right_changed = 0;
        phase_left -= kFrame;
        if (phase == idle && phase_left <= 0) {
            held = static_cast<int>(unit(rng) * 15) % 15;
            D3DXVECTOR3 at = ragdoll->rigid_bodies[held]->GetPos();
            if (unit(rng) < 0.2f) {  // a poke
                m = pointing_at(at, held);
                m.right_down = 1;
                m.right_changed = 1;
                phase_left = 1.0f + 2.0f * unit(rng);
            } else {
                m = pointing_at(at, held);
                m.left_down = 1;
                m.left_changed = 1;
                drag_distance = m.pick_distance;
                drag_from = at;
                drag_to = D3DXVECTOR3(-45 + 90 * unit(rng), -20 + 60 * unit(rng), at.z);
                drag_time = 0;
                drag_length = 0.2f + 1.3f * unit(rng);
                phase = dragging;
            }
        } else if (phase == idle) {
            m.right_down = 0;
        } else {
            drag_time += kFrame;
            float s = std::min(drag_time / drag_length, 1.0f);
            mouse_data now = pointing_at(drag_from + (drag_to - drag_from) * s, held);
            now.pick_distance = drag_distance;
            now.left_down = 1;
            if (drag_time >= drag_length) {  // release: a throw
                now.left_down = 0;
                now.left_changed = 1;
                phase = idle;
                phase_left = 1.0f + 3.0f * unit(rng);
            }
            m = now;
        }
        App_State.physics_enabled = 1;
        frame(m);

        for (RigidBody* b : ragdoll->rigid_bodies) {
            D3DXVECTOR3 p = b->GetPos(), v = b->GetVelocity();
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "t=" << t;
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << "t=" << t;
            // Inside the world: above the floor, below the ceiling, between the side
            // walls (which open by 1 : 20 from the eye), between the eye and the back plate.
            ASSERT_GT(p.y, floor_top() - 1.0f) << "t=" << t;
            ASSERT_LT(p.y, ceiling_y + (p.z + 30.0f) * tan_t + 2.0f) << "t=" << t;
            ASSERT_LT(std::fabs(p.x), (p.z - eye_z) * tan_t + 1.0f) << "t=" << t;
            ASSERT_GT(p.z, eye_z + 20.0f) << "t=" << t;
            ASSERT_LT(p.z, 93.0f) << "t=" << t;
        }
        worst_separation = std::max(worst_separation, worst_joint_separation());
        worst_violation = std::max(worst_violation, worst_joint_violation());
        if (worst_joint_violation() > kBentFar) ++frames_bent_far;
    }
    std::printf("10 minutes, %lld frames: worst joint separation %.3f units, worst limit violation %.3f rad, "
                "frames with a joint over %.1f rad past its limit %.2f %%\n",
                frames_total, worst_separation, worst_violation, kBentFar, 100.0 * frames_bent_far / frames_total);
    EXPECT_LT(worst_separation, 1.0f);  // a joint pulled a unit apart would show as a torn limb
    // Yanked hard, the limits give for a moment (four solver passes a step), but a limb
    // never folds over and is seldom seen bent past its limit.
    EXPECT_LT(worst_violation, 0.9f);
    EXPECT_LT(frames_bent_far, frames_total / 200);
}

}  // namespace
