// Blending with the animation and the bone output, on the generated character
// "Wob_Idles.X" and the real model.
#include "app/state_exchange.h"
#include "posed_character.h"

namespace {

float distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 d = a - b;
    return D3DXVec3Length(&d);
}

// The character file is made for the ragdoll: pinned in the bind pose at the ragdoll's
// origin, every body stands where and as the body table builds it.
TEST_F(Pose, BindPosePinsEveryBodyAtItsTablePlace) {
    App_State.character_position = D3DXVECTOR3(0, mesh.rest_height + 5.0f, -30.0f);
    render_frame();
    for (int k = 0; k < 15; ++k) {
        const RagdollBodyRow& row = kRagdollBodies[k];
        D3DXVECTOR3 want(row.pos.x, row.pos.y + mesh.rest_height + 5.0f, row.pos.z - 30.0f);
        EXPECT_LT(distance(ragdoll->rigid_bodies[k]->GetPos(), want), 0.02f) << k;
        D3DXVECTOR3 r[3];
        ragdoll->rigid_bodies[k]->GetRotationM3(r);
        EXPECT_NEAR(r[0].x, std::cos(row.angle), 2e-3f) << k;
        EXPECT_NEAR(r[0].y, std::sin(row.angle), 2e-3f) << k;
    }
}

// w = 0 pins every body to the animation and stops it; w = 1 leaves the simulation alone.
TEST_F(Pose, WeightZeroPinsToTheAnimationWeightOneLeavesTheSimulation) {
    animate_to(3.0);
    for (RigidBody* b : ragdoll->rigid_bodies) b->SetVelocity(D3DXVECTOR3(5, -3, 2));
    ragdoll->physics_weight = 0.0f;
    render_frame();
    for (int k = 0; k < 15; ++k) {
        EXPECT_LT(distance(ragdoll->rigid_bodies[k]->GetPos(), animated_centre(k)), 1e-3f) << k;
        D3DXVECTOR3 v = ragdoll->rigid_bodies[k]->GetVelocity();
        EXPECT_EQ(D3DXVec3Length(&v), 0.0f) << k;
    }

    ragdoll->physics_weight = 1.0f;
    D3DXVECTOR3 pos[15], vel[15];
    D3DXQUATERNION rot[15];
    for (int k = 0; k < 15; ++k) {
        RigidBody* b = ragdoll->rigid_bodies[k];
        b->SetPos(b->GetPos() + D3DXVECTOR3(0, 2.0f + k, 0));
        b->SetVelocity(D3DXVECTOR3(1.0f * k, 2, 3));
        pos[k] = b->GetPos();
        vel[k] = b->GetVelocity();
        rot[k] = b->GetRotationQ();
    }
    render_frame();
    for (int k = 0; k < 15; ++k) {
        RigidBody* b = ragdoll->rigid_bodies[k];
        EXPECT_LT(distance(b->GetPos(), pos[k]), 1e-5f) << k;
        EXPECT_LT(distance(b->GetVelocity(), vel[k]), 1e-4f) << k;
        D3DXQUATERNION now = b->GetRotationQ();
        EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&rot[k], &now)), 1.0f, 1e-5f) << k;
    }
}

// At w = 0 the displayed pose is the animated one: the driven frames' pose matrices
// match their animated matrices a few frames on (each frame is posed against its
// parent's pose of the frame before, so a change travels one level per frame).
TEST_F(Pose, BoneOutputAtWeightZeroReproducesTheAnimatedPose) {
    App_State.character_position = D3DXVECTOR3(10, -5, 0);
    animate_to(5.0);
    for (int i = 0; i < 10; ++i) render_frame();
    std::vector<int> frames(std::begin(kBodyFrames), std::end(kBodyFrames));
    frames.insert(frames.end(), std::begin(kIntermediateFrames), std::end(kIntermediateFrames));
    float worst = 0;
    for (int f : frames) {
        D3DXMATRIX animated, shown;
        mesh.GetFrameCombined(&animated, f);
        mesh.GetFramePoseCombined(&shown, f);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(animated(r, c) - shown(r, c)));
    }
    EXPECT_LT(worst, 1e-3f);
    // And the pose stands at the character's position.
    EXPECT_EQ(mesh.root->pose_local._41, 10.0f);
    EXPECT_EQ(mesh.root->pose_local._42, -5.0f);
}

// While the ragdoll is held (w = 1) the pose follows the bodies: the chest frame's
// pose turns with the chest body (once the pelvis's smoothing has caught up).
TEST_F(Pose, HeldRagdollTurnsThePose) {
    App_State.character_position = D3DXVECTOR3(0, 5, -30);
    render_frame();
    ragdoll->physics_weight = 1.0f;
    D3DXQUATERNION turn;
    D3DXVECTOR3 y(0, 1, 0);
    D3DXQuaternionRotationAxis(&turn, &y, 0.8f);
    ragdoll->rigid_bodies[1]->SetRotation(turn);
    for (int i = 0; i < 40; ++i) render_frame();
    D3DXMATRIX chest_pose;
    mesh.GetFramePoseCombined(&chest_pose, kBodyFrames[1]);
    D3DXMATRIX expected = ragdoll->bones[1].alignment * ragdoll->bones[1].world;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(chest_pose(r, c), expected(r, c), 1e-3f) << r << c;
    // The picking boxes follow the bodies too.
    EXPECT_NEAR(ragdoll->bones[1].world._41, ragdoll->rigid_bodies[1]->GetPos().x, 1e-6f);
}

// The walk with the ragdoll pinned leaves the advance out; a grab then starts the
// simulation from the walking pose. Whether the pinned frames were advanced or not, the
// grabbed and held ragdoll moves the same: a grab mid-walk shows no jump.
TEST_F(Pose, PinnedWalkSkipsTheAdvanceAndHandsOverTheSame) {
    auto walk_then_grab = [&](bool skip_while_pinned, int* advances_while_pinned, std::size_t* impacts) {
        sounds.impacts.clear();
        ragdoll = make_ragdoll(&mesh);
        ragdoll->SetSounds(&sounds);
        clear_obstacles();
        ragdoll->PlaceFloor();
        ragdoll->SetGravityFactor(9.0f);
        App_State.character_position = D3DXVECTOR3(0, 5, -30);
        App_State.physics_enabled = 1;
        mesh.PlayClip(0, 3.0, 0.0, 1, nullptr);
        *advances_while_pinned = 0;
        auto step = [&](const mouse_data& m) {
            const bool pinned = ragdoll->PinnedToAnimation();
            if (!(skip_while_pinned && pinned)) {
                ragdoll->Advance(kFrame);
                *advances_while_pinned += pinned;
            }
            update_character(App_State, mesh, kFrame);
            mesh.root_motion = D3DXVECTOR3(0, 0, 0);
            render_frame(m);
        };
        for (int i = 0; i < 40; ++i) step(mouse_data{});
        EXPECT_TRUE(ragdoll->PinnedToAnimation());
        // Button down on the chest, then held still for a third of a second.
        mouse_data m;
        D3DXVECTOR3 d = ragdoll->rigid_bodies[1]->GetPos() - App_State.eye_position;
        m.pick_distance = D3DXVec3Length(&d);
        D3DXVec3Normalize(&m.pick_direction, &d);
        m.picked_part = 1;
        m.left_down = m.left_changed = 1;
        step(m);
        EXPECT_FALSE(ragdoll->PinnedToAnimation());
        m.left_changed = 0;
        for (int i = 0; i < 20; ++i) step(m);
        *impacts = sounds.impacts.size();
        std::vector<D3DXVECTOR3> where;
        for (RigidBody* b : ragdoll->rigid_bodies) where.push_back(b->GetPos());
        return where;
    };
    int skipped_run_advances = 0, full_run_advances = 0;
    std::size_t skipped_run_impacts = 0, full_run_impacts = 0;
    const std::vector<D3DXVECTOR3> skipped = walk_then_grab(true, &skipped_run_advances, &skipped_run_impacts);
    const std::vector<D3DXVECTOR3> advanced = walk_then_grab(false, &full_run_advances, &full_run_impacts);
    // The floor the feet stood on does not sound when the grab starts the simulation.
    EXPECT_EQ(skipped_run_impacts, full_run_impacts);
    EXPECT_EQ(skipped_run_advances, 0);
    EXPECT_EQ(full_run_advances, 41);  // the walk, and the grab's frame: the button is seen after the advance
    for (int k = 0; k < kRagdollBodyCount; ++k) EXPECT_LT(distance(skipped[k], advanced[k]), 0.5f) << k;
}

}  // namespace
