// Scenarios over simulated seconds on the real world: falling, hitting a wall,
// which contacts sound.
#include <cstdio>

#include "ragdoll_fixture.h"

namespace {

using Simulation = RagdollWorld;

float lowest_point(const Wobbleto_Ragdoll& r) {
    float lowest = 1e9f;
    for (RigidBody* b : r.rigid_bodies) lowest = std::min(lowest, b->GetPos().y);
    return lowest;
}

// Dropped from its build height onto the floor under (0, -88.2, 0): it lands,
// settles, the fade-out test answers 1 after 3 s of rest, and every joint lies
// within its limits.
TEST_F(Simulation, DroppedRagdollComesToRestOnTheFloorWithinItsLimits) {
    ready_to_fall();
    ragdoll->released = 1;  // as after a poke: left to fall
    float worst_in_flight = 0, worst_separation = 0;
    int frames = 0, answered_at = -1;
    while (frames < 20 * 62 && answered_at < 0) {
        frame();
        worst_in_flight = std::max(worst_in_flight, worst_joint_violation());
        worst_separation = std::max(worst_separation, worst_joint_separation());
        if (fade_out_request(*ragdoll)) answered_at = frames;
        ++frames;
    }
    ASSERT_GE(answered_at, 0) << "never came to rest";
    EXPECT_EQ(App_State.physics_enabled, 0);
    // On the floor: every body's centre within a body's size above the floor's top.
    for (RigidBody* b : ragdoll->rigid_bodies) {
        EXPECT_GT(b->GetPos().y, floor_top() - 0.05f);
        EXPECT_LT(b->GetPos().y, floor_top() + 3.0f);
    }
    std::printf("dropped: rest after %.2f s, worst joint limit violation at rest %.4f rad, in flight %.4f rad, "
                "worst joint separation %.4f\n",
                answered_at * kFrame, worst_joint_violation(), worst_in_flight, worst_separation);
    EXPECT_LT(worst_joint_violation(), 0.05f);
    EXPECT_LT(worst_separation, 0.25f);
    EXPECT_TRUE(sounds.heard_group(0));  // the floor
}

// Thrown hard towards the +x side, it bounces off the wall and stays on screen.
TEST_F(Simulation, ThrownRagdollHitsTheSideWallAndStaysOnScreen) {
    ready_to_fall();
    for (RigidBody* b : ragdoll->rigid_bodies) b->SetVelocity(D3DXVECTOR3(250, 60, 0));
    ragdoll->released = 1;
    float rightmost = -1e9f;
    for (float t = 0; t < 4.0f; t += kFrame) {
        frame();
        for (RigidBody* b : ragdoll->rigid_bodies) {
            D3DXVECTOR3 px = project_to_desktop(App_State, b->GetPos());
            rightmost = std::max(rightmost, px.x);
            ASSERT_GE(px.x, 0.0f);
            ASSERT_LE(px.x, 1024.0f);
            ASSERT_GE(px.y, 0.0f);
        }
    }
    EXPECT_GT(rightmost, 1000.0f);  // it reached the edge
    EXPECT_TRUE(sounds.heard_group(1));  // the side wall, collision ID 3
    EXPECT_GT(lowest_point(*ragdoll), floor_top() - 0.05f);
}

// The plates have no collision ID: the ragdoll stops against them in silence.
TEST_F(Simulation, PlatesStopTheRagdollSilently) {
    clear_obstacles();
    ragdoll->physics_weight = 1.0f;  // no gravity yet
    for (RigidBody* b : ragdoll->rigid_bodies) b->SetVelocity(D3DXVECTOR3(0, 0, 60));
    run(1.0f);
    for (RigidBody* b : ragdoll->rigid_bodies) EXPECT_LT(b->GetPos().z, -25.5f + 0.05f);  // front plate's face
    EXPECT_TRUE(sounds.impacts.empty());
}

// Signed distance of a point from the inner face of a world box whose inner face is its
// local face at -half (sign -1) or +half (sign +1) along the local axis: positive inside.
float inside_face(const AnimatedBody* box, int axis, float sign, const D3DXVECTOR3& p) {
    D3DXVECTOR3 rot[3];
    box->GetRotationM3(rot);
    const float half = 0.5f * (axis == 0 ? box->geometry()->size().x : box->geometry()->size().y);
    const D3DXVECTOR3 normal = rot[axis] * sign;  // into the play area
    const D3DXVECTOR3 face = box->GetPos() + rot[axis] * (sign * half);
    const D3DXVECTOR3 d = p - face;
    return D3DXVec3Dot(&d, &normal);
}

// The ceiling and the side walls are tilted boxes through the eye; their bounds reach the
// play area only near their faces, so a ragdoll in the middle of the desktop is paired with
// none of them. Thrown hard at each of them and at the floor, faster than any drag throws
// it (2.4 units a substep), a body sinks in by at most about its own size during the
// impact, never through the 15-unit box, and all of them end up inside again.
TEST_F(Simulation, ThrownHardItCannotPassFloorWallsOrCeiling) {
    struct Case {
        const char* name;
        int body, axis;
        float sign;
        D3DXVECTOR3 velocity;
    };
    const float v = 1500.0f;
    const Case cases[] = {
        {"floor", kFloorBody, 1, 1.0f, {0, -v, 0}},
        {"ceiling", kCeilingBody, 1, -1.0f, {0, v, 0}},
        {"wall -x", kMinusXWallBody, 0, 1.0f, {-v, 0, 0}},
        {"wall +x", kPlusXWallBody, 0, -1.0f, {v, 0, 0}},
    };
    for (const Case& c : cases) {
        for (int width : {1024, 1920}) {
            make(width, width * 3 / 4);
            ready_to_fall();
            ragdoll->Advance(kFrame);
            for (RigidBody* b : ragdoll->rigid_bodies)
                for (int wall : {kCeilingBody, kMinusXWallBody, kPlusXWallBody})
                    EXPECT_FALSE(ragdoll->simulator()->paired(b, ragdoll->world_bodies[wall])) << c.name << " " << wall;
            for (RigidBody* b : ragdoll->rigid_bodies) b->SetVelocity(c.velocity);
            ragdoll->released = 1;
            const AnimatedBody* face = ragdoll->world_bodies[c.body];
            float deepest = 1e9f, last = 1e9f;
            for (float t = 0; t < 3.0f; t += kFrame) {
                frame();
                last = 1e9f;
                for (RigidBody* b : ragdoll->rigid_bodies) last = std::min(last, inside_face(face, c.axis, c.sign, b->GetPos()));
                deepest = std::min(deepest, last);
            }
            EXPECT_GT(deepest, -1.5f) << c.name << " on " << width << " pixels";
            EXPECT_LT(deepest, 2.0f) << c.name << " on " << width << " pixels: never got there";
            EXPECT_GT(last, 0.0f) << c.name << " on " << width << " pixels";
        }
    }
}

// The floor and an obstacle report their IDs: the sound groups are ID - 2.
TEST_F(Simulation, FloorAndObstacleContactsReportTheirIds) {
    ready_to_fall();
    // Disc 5 (collision ID 7) right under the ragdoll's left foot, on the floor.
    ragdoll->MoveObstacle(5, D3DXVECTOR3(-1.5f, floor_top() + 11.0f, -30.0f), false);
    run(3.0f);
    EXPECT_TRUE(sounds.heard_group(5));
    EXPECT_TRUE(sounds.heard_group(0));
    for (const RecordedSounds::Impact& i : sounds.impacts) {
        EXPECT_TRUE(i.group == 5 || i.group == 0) << i.group;
        EXPECT_TRUE(i.strength == 5.0f || i.strength == 12.0f);
    }
}

}  // namespace
