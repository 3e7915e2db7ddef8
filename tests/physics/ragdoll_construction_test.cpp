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

TEST_F(Construction, BodiesStandAtTheirTablePlacesAboveTheOrigin) {
    // Without a model the rest height is 0: the origin is (0, 5, -30).
    for (int k = 0; k < 15; ++k) {
        const RagdollBodyRow& row = kRagdollBodies[k];
        D3DXVECTOR3 p = ragdoll->rigid_bodies[k]->GetPos();
        EXPECT_NEAR(p.x, row.pos.x, 1e-4f) << k;
        EXPECT_NEAR(p.y, row.pos.y + 5.0f, 1e-4f) << k;
        EXPECT_NEAR(p.z, row.pos.z - 30.0f, 1e-4f) << k;
        D3DXVECTOR3 r[3];
        ragdoll->rigid_bodies[k]->GetRotationM3(r);
        EXPECT_NEAR(r[0].x, std::cos(row.angle), 1e-5f) << k;
        EXPECT_NEAR(r[0].y, std::sin(row.angle), 1e-5f) << k;
    }
    // Upper arm, -x side: a capsule turned so that its axis (y) lies along x.
    const PhysicsGeometry* arm = ragdoll->rigid_bodies[3]->geometry();
    EXPECT_EQ(arm->shape(), PhysicsGeometry::Shape::capsule);
    EXPECT_EQ(arm->size().x, 0.6f);
    EXPECT_EQ(arm->size().y, 2.0f);
    const PhysicsGeometry* foot = ragdoll->rigid_bodies[14]->geometry();
    EXPECT_EQ(foot->shape(), PhysicsGeometry::Shape::box);
    EXPECT_EQ(foot->size().z, 3.0f);
}

TEST_F(Construction, JointsFollowTheTable) {
    ASSERT_EQ(ragdoll->simulator()->joint_count(), 14);
    for (int j = 0; j < 14; ++j) {
        const RagdollJointRow& row = kRagdollJoints[j];
        PhysicsJoint* joint = ragdoll->joints[j];
        EXPECT_EQ(joint->body_a(), ragdoll->rigid_bodies[row.body_a]) << j;
        EXPECT_EQ(joint->body_b(), ragdoll->rigid_bodies[row.body_b]) << j;
        EXPECT_EQ(joint->GetType(), row.kind == kJointBall ? PhysicsJoint::Type::ball_and_socket
                                                          : PhysicsJoint::Type::hinge)
            << j;
        EXPECT_EQ(joint->GetLowerLimit(), row.lower) << j;
        EXPECT_EQ(joint->GetUpperLimit(), row.upper) << j;
        EXPECT_TRUE(joint->IsEnableLimit()) << j;
        EXPECT_EQ(joint->IsEnableLimit2(), row.limit2 != 0) << j;
        if (row.limit2) {
            EXPECT_EQ(joint->GetLowerLimit2(), row.lower2) << j;
        }
        EXPECT_EQ(joint->GetIteration(), 4) << j;  // also the joints with a second limit
        EXPECT_TRUE(joint->IsEnabled()) << j;
        // Both frames meet at the tabled position.
        PhysicsFrame a = joint->FrameAWorld(), b = joint->FrameBWorld();
        EXPECT_NEAR(a.pos.x, row.pos.x, 1e-4f) << j;
        EXPECT_NEAR(a.pos.y, row.pos.y + 5.0f, 1e-4f) << j;
        EXPECT_NEAR(b.pos.z, row.pos.z - 30.0f, 1e-4f) << j;
    }
    // Neck: frame turned by 1.25664 about z.
    D3DXVECTOR3 neck[3] = {{std::cos(1.25664f), std::sin(1.25664f), 0}, {-std::sin(1.25664f), std::cos(1.25664f), 0}, {0, 0, 1}};
    PhysicsFrame f = ragdoll->joints[1]->FrameAWorld();
    expect_rows(f.rot, neck, 1e-5f, "neck");
    // Knee: the hinge that turns about the world's -x axis.
    D3DXVECTOR3 knee[3] = {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}};
    f = ragdoll->joints[10]->FrameBWorld();
    expect_rows(f.rot, knee, 1e-5f, "knee");
    D3DXVECTOR3 elbow[3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    f = ragdoll->joints[5]->FrameAWorld();
    expect_rows(f.rot, elbow, 1e-5f, "elbow +x");
}

// The hips' frame on the pelvis: turned by pi/2 about z, then by -0.9424778 about x,
// i.e. rows (0, cos 0.94, -sin 0.94), (-1, 0, 0), (0, sin 0.94, cos 0.94), placed at
// the hip relative to the pelvis centre; on the thigh it stays the world frame.
TEST_F(Construction, HipsHaveTheirOwnFrameOnThePelvis) {
    const float c = std::cos(0.9424778f), s = std::sin(0.9424778f);
    D3DXVECTOR3 on_pelvis[3] = {{0, c, -s}, {-1, 0, 0}, {0, s, c}};
    D3DXVECTOR3 on_thigh[3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    for (int j : {8, 9}) {
        PhysicsFrame b = ragdoll->joints[j]->GetJointFrameB();
        expect_rows(b.rot, on_pelvis, 1e-5f, "hip frame B");
        EXPECT_NEAR(b.pos.x, kRagdollJoints[j].pos.x, 1e-5f);
        EXPECT_NEAR(b.pos.y, 0.0f, 1e-5f);
        EXPECT_NEAR(b.pos.z, 0.0f, 1e-5f);
        PhysicsFrame a = ragdoll->joints[j]->FrameAWorld();
        expect_rows(a.rot, on_thigh, 1e-5f, "hip frame A");
    }
    // At rest the thigh's cone axis lies 54 degrees from the pelvis's: outside the
    // 45-degree cone, so the legs swing out once the ragdoll is released.
    EXPECT_NEAR(ragdoll->joints[8]->Angle(), 0.9424778f, 1e-4f);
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
        {14, S::box, {1500, 15, 4000}, {0, 7.5f, eye_z}, 4},
        {15, S::box, {15, 1500, 4000}, {-7.5f, 0, eye_z}, 3},
        {16, S::box, {15, 1500, 4000}, {7.5f, 0, eye_z}, 3},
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
        EXPECT_EQ(b->GetPos(), e.pos) << e.body;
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
// of the character (z = 0). The view is w x w pixels, 2 units wide on the near plane
// at distance 20, the eye at z = -1000 w / 1024. So a pixel (x, y) lies at
// ((x - w/2) / (w/2), -(y - w/2) / (w/2)) * distance / 20.
TEST(RagdollPlacement, FloorAndStartByUnprojection) {
    struct Case {
        int w, h;
        float floor_top;
        D3DXVECTOR3 start;
    };
    const Case cases[] = {
        // 1024 x 768: distance 1000. Floor pixel y 736: v = -224/512. Start (921.6, 614.4): (0.8, -0.2).
        {1024, 768, -224.0f / 512 * 50, {40, -10, 0}},
        // 1920 x 1080: distance 1875. Floor pixel y 1048: v = -88/960. Start (1728, 864): (0.8, 0.1).
        {1920, 1080, -88.0f / 960 * 93.75f, {75, 9.375f, 0}},
    };
    for (const Case& c : cases) {
        set_desktop(c.w, c.h);
        Wobbleto_Ragdoll ragdoll(nullptr);
        ragdoll.PlaceFloor();
        D3DXVECTOR3 floor = ragdoll.world_bodies[kFloorBody]->GetPos();
        EXPECT_NEAR(floor.x, 0, 1e-4f);
        EXPECT_NEAR(floor.y + 7.5f, c.floor_top, 1e-3f) << c.w;
        EXPECT_NEAR(floor.z, 0, 1e-4f);
        ragdoll.PlaceCharacterAtStart();
        EXPECT_NEAR(App_State.character_position.x, c.start.x, 1e-3f) << c.w;
        EXPECT_NEAR(App_State.character_position.y, c.start.y, 1e-3f) << c.w;
        EXPECT_NEAR(App_State.character_position.z, c.start.z, 1e-3f) << c.w;
    }
}

}  // namespace
