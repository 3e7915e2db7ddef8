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
        if (ragdoll->FadeOutRequest()) answered_at = frames;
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
