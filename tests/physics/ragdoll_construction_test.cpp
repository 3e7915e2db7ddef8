// The world as built: ragdoll bodies and joints from the tables, world bodies,
// collision table, bone records, floor and start placement.
#include <cmath>

#include "ragdoll_fixture.h"

namespace {

using Construction = RagdollWorld;

void expect_rows(const D3DXVECTOR3 actual[3], const D3DXVECTOR3 expected[3], float tol, const char* what) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, tol) << what << " row " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, tol) << what << " row " << i;
        EXPECT_NEAR(actual[i].z, expected[i].z, tol) << what << " row " << i;
    }
}

void rows_of(const D3DXMATRIX& m, D3DXVECTOR3 r[3]) {
    for (int i = 0; i < 3; ++i) r[i] = D3DXVECTOR3(m(i, 0), m(i, 1), m(i, 2));
}

TEST_F(Construction, GravityIsZeroAndEveryBodyWeighsTheMassScale) {
    EXPECT_EQ(ragdoll->gravity_factor, 0.0f);
    D3DXVECTOR3 g = ragdoll->simulator()->Gravity();
    EXPECT_EQ(D3DXVec3Length(&g), 0.0f);
    ASSERT_EQ(ragdoll->simulator()->rigid_body_count(), 15);
    for (RigidBody* b : ragdoll->rigid_bodies) {
        EXPECT_EQ(b->GetMass(), 1.0f);
        EXPECT_EQ(b->GetCollisionID(), 1);
        EXPECT_TRUE(b->collide_connected());
    }
    ragdoll->SetGravityFactor(9.0f);
    EXPECT_NEAR(ragdoll->simulator()->Gravity().y, -88.2f, 1e-4f);
}

// The settings a ragdoll is built with are the ones its world runs on: the program's
// defaults, and changed values instead of them, not beside them.
TEST(RagdollSettings, TheWorldRunsOnTheSettingsItWasBuiltWith) {
    set_desktop(1024, 768);
    const PhysicsSettings program = default_physics_settings();
    PhysicsSettings changed = program;
    changed.substeps = 4;
    changed.solver_passes = 6;
    changed.world_sizes.rigid_bodies = 20;
    changed.body_material = {0.25f, 0.75f};
    changed.wall_material = {0.125f, 0.375f};
    changed.mass_scale = 2.0f;
    changed.throw_scale = 7.0f;
    changed.gravity_per_factor = 5.0f;
    changed.eye_z = -1500.0f;
    for (const PhysicsSettings& settings : {program, changed}) {
        SCOPED_TRACE(settings.substeps);
        Wobbleto_Ragdoll ragdoll(nullptr, nullptr, settings);
        PhysicsSimulator& world = *ragdoll.simulator();
        EXPECT_EQ(ragdoll.settings().substeps, settings.substeps);
        EXPECT_EQ(world.SolverIterations(), settings.solver_passes);
        EXPECT_EQ(world.sizes().rigid_bodies, settings.world_sizes.rigid_bodies);
        EXPECT_EQ(world.sizes().constraint_buffer, settings.world_sizes.constraint_buffer);
        float friction = 0, restitution = 0;
        ASSERT_TRUE(world.GetMaterial(0, &friction, &restitution));
        EXPECT_EQ(friction, settings.body_material.friction);
        EXPECT_EQ(restitution, settings.body_material.restitution);
        ASSERT_TRUE(world.GetMaterial(1, &friction, &restitution));
        EXPECT_EQ(friction, settings.wall_material.friction);
        EXPECT_EQ(restitution, settings.wall_material.restitution);
        for (RigidBody* b : ragdoll.rigid_bodies) EXPECT_EQ(b->GetMass(), settings.mass_scale);
        EXPECT_EQ(ragdoll.m_V_Scale, settings.throw_scale);
        EXPECT_EQ(ragdoll.world_bodies[8]->GetPos().z, settings.eye_z);  // a plank reaches the eye
        ragdoll.SetGravityFactor(2.0f);
        EXPECT_EQ(world.Gravity().y, -2.0f * settings.gravity_per_factor);
    }
    // The program's own values, each written once in the defaults.
    EXPECT_EQ(program.substeps, 10);
    EXPECT_EQ(program.solver_passes, 10);
    EXPECT_EQ(program.world_sizes.rigid_bodies, 15);
    EXPECT_EQ(program.world_sizes.animated_bodies, 22);
    EXPECT_EQ(program.eye_z, -1000.0f);
}

// How far a point lies outside a body's shape (0 inside).
float outside_shape(const RigidBody& body, const D3DXVECTOR3& world_point) {
    D3DXMATRIX m = body.GetTransform(), to_body;
    D3DXMatrixInverse(&to_body, nullptr, &m);
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, &world_point, &to_body);
    const PhysicsGeometry* g = body.geometry();
    D3DXVECTOR3 size = g->size();
    if (g->shape() == PhysicsGeometry::Shape::capsule) {
        float along = std::max(0.0f, std::fabs(p.y) - size.y * 0.5f);
        return std::max(0.0f, std::sqrt(p.x * p.x + along * along + p.z * p.z) - size.x * 0.5f);
    }
    D3DXVECTOR3 out(std::max(0.0f, std::fabs(p.x) - size.x * 0.5f), std::max(0.0f, std::fabs(p.y) - size.y * 0.5f),
                    std::max(0.0f, std::fabs(p.z) - size.z * 0.5f));
    return D3DXVec3Length(&out);
}

// As built the ragdoll is a figure standing upright on its plane with its arms out:
// every joint sits where its two bodies meet, the parts stack from the feet to the
// head, the two sides mirror each other.
TEST_F(Construction, BuiltFigureStandsUprightWithItsPartsJoined) {
    ASSERT_EQ(ragdoll->simulator()->joint_count(), 14);
    for (int j = 0; j < 14; ++j) {
        PhysicsJoint* joint = ragdoll->joints[j];
        EXPECT_LT(joint->Separation(), 1e-4f) << j;
        // The joint sits where its two bodies meet: on or at one of them, close to the other.
        const D3DXVECTOR3 anchor = joint->FrameAWorld().pos;
        const float out_a = outside_shape(*joint->body_a(), anchor), out_b = outside_shape(*joint->body_b(), anchor);
        EXPECT_LT(std::min(out_a, out_b), 0.6f) << "joint " << j;
        EXPECT_LT(std::max(out_a, out_b), 1.6f) << "joint " << j;
        // Every joint runs 4 solver passes, also those with a second limit.
        EXPECT_EQ(joint->GetIteration(), 4) << j;
        EXPECT_TRUE(joint->IsEnabled()) << j;
    }
    auto at = [&](int k) { return ragdoll->rigid_bodies[k]->GetPos(); };
    // Head over chest over pelvis over thighs over shins over feet, both sides.
    EXPECT_GT(at(2).y, at(1).y);
    EXPECT_GT(at(1).y, at(0).y);
    for (int side = 0; side < 2; ++side) {
        EXPECT_GT(at(0).y, at(9 + side).y);
        EXPECT_GT(at(9 + side).y, at(11 + side).y);
        EXPECT_GT(at(11 + side).y, at(13 + side).y);
        // Arms stretched out sideways at shoulder height, hand farthest.
        const float out = side == 0 ? -1.0f : 1.0f;
        EXPECT_GT(at(5 + side).x * out, at(3 + side).x * out);
        EXPECT_GT(at(7 + side).x * out, at(5 + side).x * out);
        EXPECT_NEAR(at(7 + side).y, at(1).y + 1.5f, 0.5f);
    }
    for (int k : {3, 5, 7, 9, 11, 13}) {
        EXPECT_NEAR(at(k).x, -at(k + 1).x, 0.25f) << k;
        EXPECT_NEAR(at(k).y, at(k + 1).y, 0.05f) << k;
    }
    // All on the plane of the ragdoll's origin; nothing sticks out of it by more than a foot.
    for (int k = 0; k < 15; ++k) EXPECT_NEAR(at(k).z, -30.0f, 0.25f) << k;
}

// The joints bend as a body does: held at the upper part and pushed at the lower one,
// knees fold backwards, elbows forwards, the hips swing far forwards and a little
// backwards; pushed the other way, the limb stops near straight.
TEST_F(Construction, LimbsBendTheWayABodyDoes) {
    struct Case {
        const char* name;
        int held, pushed;  // bodies
        int joint;
        D3DXVECTOR3 rest;  // direction from the joint to the pushed body, as built
        D3DXVECTOR3 push;
        float at_least, at_most;  // how far it turns towards the push, radians
    };
    const D3DXVECTOR3 down(0, -1, 0), front(0, 0, -1), back(0, 0, 1);
    const Case cases[] = {
        {"knee -x backwards", 9, 11, 10, down, back, 0.9f, 1.75f},
        {"knee -x forwards", 9, 11, 10, down, front, -1.0f, 0.5f},
        {"knee +x backwards", 10, 12, 11, down, back, 0.9f, 1.75f},
        {"knee +x forwards", 10, 12, 11, down, front, -1.0f, 0.5f},
        {"elbow -x forwards", 3, 5, 4, D3DXVECTOR3(-1, 0, 0), front, 0.9f, 1.75f},
        {"elbow -x backwards", 3, 5, 4, D3DXVECTOR3(-1, 0, 0), back, -1.0f, 0.5f},
        {"elbow +x forwards", 4, 6, 5, D3DXVECTOR3(1, 0, 0), front, 0.9f, 1.75f},
        {"elbow +x backwards", 4, 6, 5, D3DXVECTOR3(1, 0, 0), back, -1.0f, 0.5f},
        {"hip -x forwards", 0, 9, 8, down, front, 0.9f, 1.3f},
        {"hip -x backwards", 0, 9, 8, down, back, 0.2f, 0.6f},
        {"hip +x forwards", 0, 10, 9, down, front, 0.9f, 1.3f},
        {"hip +x backwards", 0, 10, 9, down, back, 0.2f, 0.6f},
    };
    for (const Case& c : cases) {
        make(1024, 768);
        clear_obstacles();
        ragdoll->physics_weight = 1.0f;
        RigidBody* held = ragdoll->rigid_bodies[c.held];
        RigidBody* pushed = ragdoll->rigid_bodies[c.pushed];
        const D3DXVECTOR3 held_at = held->GetPos();
        const D3DXQUATERNION held_turn = held->GetRotationQ();
        for (int f = 0; f < 60; ++f) {
            held->SetPos(held_at);
            held->SetRotation(held_turn);
            held->SetVelocity(D3DXVECTOR3(0, 0, 0));
            held->SetAngularMomentum(D3DXVECTOR3(0, 0, 0));
            pushed->SetVelocity(c.push * 4.0f);
            frame();
        }
        D3DXVECTOR3 d = pushed->GetPos() - ragdoll->joints[c.joint]->FrameAWorld().pos;
        float turned = std::atan2(D3DXVec3Dot(&d, &c.push), D3DXVec3Dot(&d, &c.rest));
        EXPECT_GE(turned, c.at_least) << c.name;
        EXPECT_LE(turned, c.at_most) << c.name;
    }
}

// The hips' frame on the pelvis is set in the pelvis's own space, at the hip; standing
// straight lies inside the hip's cone, with room to swing the leg forwards.
TEST_F(Construction, HipsHaveTheirOwnFrameOnThePelvis) {
    for (int j : {8, 9}) {
        PhysicsFrame b = ragdoll->joints[j]->GetJointFrameB();
        EXPECT_NEAR(b.pos.x, ragdoll->joints[j]->FrameAWorld().pos.x - ragdoll->rigid_bodies[0]->GetPos().x, 1e-5f);
        EXPECT_NEAR(b.pos.y, 0.0f, 1e-5f);
        EXPECT_NEAR(b.pos.z, 0.0f, 1e-5f);
        EXPECT_LT(ragdoll->joints[j]->Angle(), ragdoll->joints[j]->GetUpperLimit() - 0.2f) << j;
        EXPECT_EQ(ragdoll->joints[j]->LimitViolation(), 0.0f) << j;
    }
}

TEST_F(Construction, WorldBodiesFollowTheTable) {
    ASSERT_EQ(ragdoll->simulator()->animated_body_count(), 22);
    const float eye_z = App_State.eye_position.z;
    struct Expect {
        int body;
        PhysicsGeometry::Shape shape;
        D3DXVECTOR3 size, pos;
        int id;
    };
    using S = PhysicsGeometry::Shape;
    const Expect table[] = {
        {0, S::box, {13, 20.5f, 500}, {0, 0, 0}, 15},
        {1, S::capsule, {13, 500, 0}, {0, 0, 0}, 15},
        {2, S::capsule, {13, 500, 0}, {0, 0, 0}, 15},
        {3, S::capsule, {7.5f, 500, 0}, {0, 0, 0}, 5},
        {4, S::capsule, {15, 500, 0}, {0, 0, 0}, 6},
        {5, S::capsule, {22, 500, 0}, {0, 0, 0}, 7},
        {6, S::capsule, {7.5f, 500, 0}, {0, 0, 0}, 8},
        {7, S::capsule, {7.5f, 500, 0}, {0, 0, 0}, 9},
        {8, S::box, {26, 4, 4000}, {0, 0, eye_z}, 10},
        {9, S::box, {20, 3, 4000}, {0, 0, eye_z}, 11},
        {10, S::box, {27, 4, 4000}, {0, 0, eye_z}, 12},
        {11, S::box, {7, 3, 4000}, {0, 0, eye_z}, 13},
        {12, S::box, {17, 4, 4000}, {0, 0, eye_z}, 14},
        {13, S::box, {1500, 15, 1500}, {0, -20, 0}, 2},
        {14, S::box, {1500, 15, kWallLength}, {0, 7.5f, eye_z}, 4},
        {15, S::box, {15, 1500, kWallLength}, {-7.5f, 0, eye_z}, 3},
        {16, S::box, {15, 1500, kWallLength}, {7.5f, 0, eye_z}, 3},
        {17, S::box, {10000, 10000, 15}, {0, 0, 100.5f}, 0},
        {18, S::box, {1500, 1500, 30}, {0, 0, -10.5f}, 0},
        {19, S::none, {0, 0, 0}, {0, 0, 0}, 0},
        {20, S::none, {0, 0, 0}, {0, 0, 0}, 0},
        {21, S::none, {0, 0, 0}, {0, 0, 0}, 0},
    };
    for (const Expect& e : table) {
        AnimatedBody* b = ragdoll->world_bodies[e.body];
        ASSERT_NE(b->geometry(), nullptr);
        EXPECT_EQ(b->geometry()->shape(), e.shape) << e.body;
        EXPECT_EQ(b->geometry()->size(), e.size) << e.body;
        EXPECT_EQ(b->geometry()->material_index(), 1) << e.body;
        if (e.body == kCeilingBody || e.body == kMinusXWallBody || e.body == kPlusXWallBody) {
            // Slid along its length from the tabled place to the character's plane: the same
            // tilted faces as the tabled box's.
            D3DXVECTOR3 r[3];
            b->GetRotationM3(r);
            const D3DXVECTOR3 along = b->GetPos() - e.pos;
            D3DXVECTOR3 off_axis;
            D3DXVec3Cross(&off_axis, &along, &r[2]);
            EXPECT_LT(D3DXVec3Length(&off_axis), 1e-3f * D3DXVec3Length(&along)) << e.body;
            EXPECT_NEAR(b->GetPos().z, kCharacterPlaneZ, 1e-3f) << e.body;
        } else {
            EXPECT_EQ(b->GetPos(), e.pos) << e.body;
        }
        EXPECT_EQ(b->GetCollisionID(), e.id) << e.body;
        EXPECT_EQ(b->in_world(), e.shape != S::none) << e.body;
    }
    // Discs stand end-on: their axis along z. The +x wall opens outward by 1 : 20.
    D3DXVECTOR3 r[3];
    ragdoll->world_bodies[4]->GetRotationM3(r);
    EXPECT_NEAR(r[1].z, 1.0f, 1e-6f);
    ragdoll->world_bodies[16]->GetRotationM3(r);
    EXPECT_NEAR(r[2].x / r[2].z, 1.0f / 20.0f, 1e-5f);
    ragdoll->world_bodies[15]->GetRotationM3(r);
    EXPECT_NEAR(r[2].x / r[2].z, -1.0f / 20.0f, 1e-5f);
    ragdoll->world_bodies[14]->GetRotationM3(r);
    EXPECT_NEAR(r[2].y / r[2].z, 1.0f / 20.0f, 1e-5f);
    EXPECT_NEAR(kWallTilt, std::atan2(1.0f, 20.0f), 1e-7f);
}

TEST_F(Construction, CollisionTableReportsTheRagdollAgainstIds2To15Only) {
    PhysicsSimulator* sim = ragdoll->simulator();
    for (int id = 0; id < 20; ++id) {
        CollisionResponse expected = id >= 2 && id <= 15 ? CollisionResponse::impulse_and_callback
                                                         : CollisionResponse::impulse;
        EXPECT_EQ(sim->GetCollisionResponse(1, id), expected) << id;
    }
    float f, r;
    sim->GetMaterial(0, &f, &r);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(r, 0.5f);
    sim->GetMaterial(1, &f, &r);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(r, 0.5f);
}

// Alignment matrices as products of the fixed rotations, written out by hand.
TEST_F(Construction, BoneRecordsCarryAlignmentInverseAndPickingBox) {
    struct Case {
        int body;
        D3DXVECTOR3 rows[3];
    };
    const Case cases[] = {
        {0, {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},    // about y by -pi/2
        {1, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},    // about z by +pi/2
        {3, {{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}},  // about z by -pi/2, then y by pi
        {7, {{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}},  // about y by pi, then x by -pi/2
        {8, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},    // about x by +pi/2
        {12, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},   // about z by -pi/2
    };
    for (const Case& c : cases) {
        D3DXVECTOR3 r[3];
        rows_of(ragdoll->bones[c.body].alignment, r);
        expect_rows(r, c.rows, 1e-6f, "alignment");
        D3DXMATRIX product = ragdoll->bones[c.body].alignment * ragdoll->bones[c.body].alignment_inverse;
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(product(i, k), i == k ? 1.0f : 0.0f, 1e-6f);
        EXPECT_TRUE(D3DXMatrixIsIdentity(&ragdoll->bones[c.body].world));
    }
    EXPECT_EQ(ragdoll->bones[0].picking_box_size, D3DXVECTOR3(1.3f, 1.5f, 1.5f));
    EXPECT_EQ(ragdoll->bones[2].picking_box_size, D3DXVECTOR3(2, 3.5f, 2));
    EXPECT_EQ(ragdoll->bones[6].picking_box_size, D3DXVECTOR3(1.5f, 2.2f, 1.5f));
    EXPECT_EQ(ragdoll->bones[13].picking_box_size, D3DXVECTOR3(2, 1.2f, 3));
}

// Floor top under pixel (w/2, h - 32), start under (0.9 w, 0.8 h), both on the plane
// of the character (z = -30, where the ragdoll is built). The view is w x w pixels, 2
// units wide on the near plane at distance 20, the eye at z = -1000 w / 1024. So a pixel
// (x, y) lies at ((x - w/2) / (w/2), -(y - w/2) / (w/2)) * distance / 20.
TEST(RagdollPlacement, FloorAndStartByUnprojection) {
    struct Case {
        int w, h;
        float floor_top;
        D3DXVECTOR3 start;
    };
    const Case cases[] = {
        // 1024 x 768: distance 970. Floor pixel y 736: v = -224/512. Start (921.6, 614.4): (0.8, -0.2).
        {1024, 768, -224.0f / 512 * 48.5f, {38.8f, -9.7f, -30}},
        // 1920 x 1080: distance 1845. Floor pixel y 1048: v = -88/960. Start (1728, 864): (0.8, 0.1).
        {1920, 1080, -88.0f / 960 * 92.25f, {73.8f, 9.225f, -30}},
    };
    for (const Case& c : cases) {
        set_desktop(c.w, c.h);
        auto made = make_ragdoll();
        Wobbleto_Ragdoll& ragdoll = *made;
        ragdoll.PlaceFloor();
        D3DXVECTOR3 floor = ragdoll.world_bodies[kFloorBody]->GetPos();
        EXPECT_NEAR(floor.x, 0, 1e-4f);
        EXPECT_NEAR(floor.y + 7.5f, c.floor_top, 1e-3f) << c.w;
        EXPECT_NEAR(floor.z, 0, 1e-4f);
        ragdoll.PlaceCharacterAtStart();
        apply_ragdoll_requests(App_State, ragdoll.TakeRequests());
        EXPECT_NEAR(App_State.character_position.x, c.start.x, 1e-3f) << c.w;
        EXPECT_NEAR(App_State.character_position.y, c.start.y, 1e-3f) << c.w;
        EXPECT_NEAR(App_State.character_position.z, c.start.z, 1e-3f) << c.w;
    }
}

}  // namespace
