// The physics adapter on the real Bullet world: joint conventions, animated
// bodies, the collision table, damping and momentum.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physics/physics_simulator.h"

namespace {

SimulatorSizes small_sizes() {
    SimulatorSizes s;
    s.rigid_bodies = 4;
    s.animated_bodies = 4;
    s.constraints = 4;
    return s;
}

RigidBody* add_box(PhysicsSimulator& sim, const D3DXVECTOR3& pos, const D3DXVECTOR3& size, int id = 1) {
    RigidBody* b = sim.CreateRigidBody();
    b->AddGeometry()->SetBoxSize(size.x, size.y, size.z);
    b->UpdateBoundingInfo();
    b->SetInertiaTensor(BoxInertiaTensor(size.x, size.y, size.z, 1.0f));
    b->SetMass(1.0f);
    b->SetPos(pos);
    b->SetSleepingParameter(0.0f);
    b->SetCollisionID(id);
    return b;
}

AnimatedBody* add_wall(PhysicsSimulator& sim, const D3DXVECTOR3& pos, const D3DXVECTOR3& size, int id) {
    AnimatedBody* w = sim.CreateAnimatedBody();
    w->AddGeometry()->SetBoxSize(size.x, size.y, size.z);
    w->SetPos(pos);
    w->SetCollisionID(id);
    w->UpdateBoundingInfo();
    return w;
}

void run(PhysicsSimulator& sim, float seconds, float frame = 0.016f) {
    for (float t = 0; t < seconds; t += frame) sim.Advance(frame, 10);
}

}  // namespace

// Two bars joined at the origin; a steady torque on A drives the joint into one
// end of its range, then the other. The angle must settle at the limit, which
// checks that the mapping onto Bullet's frames keeps the angle's sign.
TEST(PhysicsJoint, HingeHoldsTheSignedRangeAboutTheFrameYAxis) {
    struct Case {
        float lower, upper, torque_sign, expected;
    };
    const Case cases[] = {{0.0f, 0.5f, +1, 0.5f}, {0.0f, 0.5f, -1, 0.0f}, {-1.0f, 0.0f, -1, -1.0f}, {-1.0f, 0.0f, +1, 0.0f}};
    for (const Case& c : cases) {
        auto sim = PhysicsSimulator::CreateSimulator(small_sizes(), {0, 0, 0});
        RigidBody* a = add_box(*sim, {1, 0, 0}, {2, 0.2f, 0.2f});
        RigidBody* b = add_box(*sim, {-1, 0, 0}, {2, 0.2f, 0.2f});
        PhysicsJoint* j = sim->CreateJoint(a, b);
        j->SetType(PhysicsJoint::Type::hinge);
        PhysicsFrame f;  // hinge axis = frame y = world (0, 0, 1) here
        f.rot[0] = {1, 0, 0};
        f.rot[1] = {0, 0, 1};
        f.rot[2] = {0, -1, 0};
        j->SetJointFrameWorld(f);
        j->SetLowerLimit(c.lower);
        j->SetUpperLimit(c.upper);
        j->EnableLimit(true);
        j->Enable(true);
        a->SetTorque(D3DXVECTOR3(0, 0, 2.0f * c.torque_sign));
        b->SetTorque(D3DXVECTOR3(0, 0, -2.0f * c.torque_sign));
        run(*sim, 2.0f);
        EXPECT_NEAR(j->Angle(), c.expected, 0.05f) << "range " << c.lower << ".." << c.upper << " torque " << c.torque_sign;
        EXPECT_LT(j->Separation(), 0.01f);
    }
}

TEST(PhysicsJoint, BallJointHoldsTheConeAndTheTwist) {
    auto sim = PhysicsSimulator::CreateSimulator(small_sizes(), {0, 0, 0});
    RigidBody* a = add_box(*sim, {1, 0, 0}, {2, 0.4f, 0.4f});
    RigidBody* b = add_box(*sim, {-1, 0, 0}, {2, 0.4f, 0.4f});
    PhysicsJoint* j = sim->CreateJoint(a, b);
    j->SetType(PhysicsJoint::Type::ball_and_socket);
    j->SetJointFrameWorld(PhysicsFrame{});  // cone axis along x, the bars' axis
    j->SetLowerLimit(0.0f);
    j->SetUpperLimit(0.6f);
    j->EnableLimit(true);
    j->SetLowerLimit2(0.3f);
    j->EnableLimit2(true);
    j->Enable(true);

    // Swing: bend A about z.
    a->SetTorque({0, 0, 2});
    b->SetTorque({0, 0, -2});
    run(*sim, 2.0f);
    EXPECT_NEAR(j->Angle(), 0.6f, 0.06f);
    EXPECT_LT(j->LimitViolation(), 0.06f);

    // Twist: turn A about its own long axis.
    a->SetTorque({0, 0, 0});
    b->SetTorque({0, 0, 0});
    a->SetVelocity({0, 0, 0});
    b->SetVelocity({0, 0, 0});
    a->SetAngularMomentum({0, 0, 0});
    b->SetAngularMomentum({0, 0, 0});
    a->SetRotation(D3DXQUATERNION(0, 0, 0, 1));
    b->SetRotation(D3DXQUATERNION(0, 0, 0, 1));
    a->SetPos({1, 0, 0});
    b->SetPos({-1, 0, 0});
    a->SetTorque({1, 0, 0});
    b->SetTorque({-1, 0, 0});
    run(*sim, 2.0f);
    EXPECT_NEAR(std::fabs(j->TwistAngle()), 0.3f, 0.06f);
    EXPECT_LT(j->Separation(), 0.02f);
}

// A ball joint without limits lets a body swing far; switching the limit on pulls it back.
TEST(PhysicsJoint, LimitsCanBeSwitchedOnLater) {
    auto sim = PhysicsSimulator::CreateSimulator(small_sizes(), {0, 0, 0});
    RigidBody* a = add_box(*sim, {1, 0, 0}, {2, 0.4f, 0.4f});
    RigidBody* b = add_box(*sim, {-1, 0, 0}, {2, 0.4f, 0.4f});
    PhysicsJoint* j = sim->CreateJoint(a, b);
    j->SetJointFrameWorld(PhysicsFrame{});
    j->SetUpperLimit(0.4f);
    j->Enable(true);
    a->SetTorque({0, 0, 1});
    b->SetTorque({0, 0, -1});
    run(*sim, 1.5f);
    EXPECT_GT(j->Angle(), 0.8f);
    j->EnableLimit(true);
    run(*sim, 1.5f);
    EXPECT_NEAR(j->Angle(), 0.4f, 0.06f);
}

// A moved animated body jumps: sliding the floor under a resting box does not
// drag the box along by friction, and the floor stays where it was put.
TEST(AnimatedBody, MovingItIsAJumpWithoutVelocity) {
    auto sim = PhysicsSimulator::CreateSimulator(small_sizes(), {0, -10, 0});
    sim->SetMaterial(0, 1.0f, 0.0f);
    AnimatedBody* floor = add_wall(*sim, {0, 0, 0}, {20, 1, 20}, 2);
    RigidBody* box = add_box(*sim, {0, 1.0f, 0}, {1, 1, 1});
    run(*sim, 1.0f);
    ASSERT_NEAR(box->GetPos().y, 1.0f, 0.05f);
    floor->SetPos({3.0f, 0, 0});
    floor->UpdateBoundingInfo();
    run(*sim, 0.5f);
    EXPECT_NEAR(box->GetPos().x, 0.0f, 0.01f);
    D3DXVECTOR3 v = box->GetVelocity();
    EXPECT_LT(D3DXVec3Length(&v), 0.05f);
    EXPECT_EQ(floor->GetPos(), D3DXVECTOR3(3.0f, 0, 0));
}

// Forgetting the contacts drops every point the last step kept; the next step finds
// them again from the bodies' placement, so a resting box stays where it rests.
TEST(PhysicsSimulator, ForgottenContactsAreFoundAgainByTheNextStep) {
    auto sim = PhysicsSimulator::CreateSimulator(small_sizes(), {0, -10, 0});
    add_wall(*sim, {0, 0, 0}, {20, 1, 20}, 2);
    RigidBody* box = add_box(*sim, {0, 1.0f, 0}, {1, 1, 1});
    run(*sim, 1.0f);
    const D3DXVECTOR3 rest = box->GetPos();
    EXPECT_GE(sim->contact_point_count(), 4);  // a box face down on the floor
    sim->ForgetContacts();
    EXPECT_EQ(sim->contact_point_count(), 0);
    sim->Advance(0.016f, 10);
    EXPECT_GT(sim->contact_point_count(), 0);
    run(*sim, 0.5f);
    const D3DXVECTOR3 moved = box->GetPos() - rest;
    EXPECT_LT(D3DXVec3Length(&moved), 0.01f);
    const D3DXVECTOR3 v = box->GetVelocity();
    EXPECT_LT(D3DXVec3Length(&v), 0.05f);
}

TEST(PhysicsSimulator, SolverIterationsAreAtLeastOne) {
    auto sim = PhysicsSimulator::CreateSimulator(small_sizes(), {0, -10, 0});
    EXPECT_EQ(sim->SolverIterations(), 10);
    sim->SetSolverIterations(6);
    EXPECT_EQ(sim->SolverIterations(), 6);
    sim->SetSolverIterations(0);
    EXPECT_EQ(sim->SolverIterations(), 1);
}

struct Reports {
    std::vector<CollisionInfo> seen;
    static void record(const CollisionInfo& info, void* user) { static_cast<Reports*>(user)->seen.push_back(info); }
};

// The table decides per pair of IDs: collide, report, both, or pass through.
TEST(PhysicsSimulator, CollisionTableDecidesResponseAndReport) {
    struct Case {
        CollisionResponse response;
        bool rests_on_floor, reported;
    };
    const Case cases[] = {{CollisionResponse::impulse, true, false},
                          {CollisionResponse::impulse_and_callback, true, true},
                          {CollisionResponse::callback, false, true},
                          {CollisionResponse::ignore, false, false}};
    for (const Case& c : cases) {
        auto sim = PhysicsSimulator::CreateSimulator(small_sizes(), {0, -10, 0});
        Reports reports;
        sim->SetCollisionCallback(&Reports::record, &reports);
        add_wall(*sim, {0, 0, 0}, {20, 1, 20}, 7);
        RigidBody* box = add_box(*sim, {0, 2, 0}, {1, 1, 1}, 1);
        sim->SetCollisionResponse(1, 7, c.response);
        run(*sim, 1.0f);
        EXPECT_EQ(box->GetPos().y > 0.9f, c.rests_on_floor) << static_cast<int>(c.response);
        EXPECT_EQ(!reports.seen.empty(), c.reported) << static_cast<int>(c.response);
        if (!reports.seen.empty()) {
            const CollisionInfo& first = reports.seen.front();
            bool box_is_a = first.body_a == box;
            EXPECT_EQ(box_is_a ? first.id_b : first.id_a, 7);
            EXPECT_EQ(box_is_a ? first.kind_b : first.kind_a, BodyKind::animated);
            // The normal points from B to A: up when the box is A.
            EXPECT_NEAR(first.normal.y, box_is_a ? 1.0f : -1.0f, 0.01f);
            // It fell 1 unit under 10 units/s^2: it meets the floor at about 4.5 units/s.
            EXPECT_NEAR(first.relative_speed, 4.47f, 0.3f) << static_cast<int>(c.response);
        }
    }
}

// Damping is a fraction per step: 10 steps of 0.3 % leave 0.997^10 of the spin,
// whatever the step's length.
TEST(RigidBody, DampingIsAFractionPerStep) {
    for (float frame : {0.016f, 0.05f}) {
        auto sim = PhysicsSimulator::CreateSimulator(small_sizes(), {0, 0, 0});
        RigidBody* b = add_box(*sim, {0, 0, 0}, {1, 1, 1});
        b->SetLinearDamping(0.01f);
        b->SetAngularDamping(0.003f);
        b->SetVelocity({10, 0, 0});
        b->SetAngularMomentum({0, 0.5f, 0});
        float w0 = b->GetAngularVelocity().y;
        sim->Advance(frame, 10);
        EXPECT_NEAR(b->GetVelocity().x, 10.0f * std::pow(0.99f, 10.0f), 0.01f);
        EXPECT_NEAR(b->GetAngularVelocity().y / w0, std::pow(0.997f, 10.0f), 0.002f);
    }
}

TEST(RigidBody, AngularMomentumRoundTripsOnATurnedBody) {
    auto sim = PhysicsSimulator::CreateSimulator(small_sizes(), {0, 0, 0});
    RigidBody* b = sim->CreateRigidBody();
    b->AddGeometry()->SetCylinder(0.8f, 2.0f);
    b->UpdateBoundingInfo();
    b->SetInertiaTensor(CylinderInertiaTensor(0.8f, 2.0f, 1.0f));
    b->SetRotation(D3DXQUATERNION(0, 0, std::sin(0.6f), std::cos(0.6f)));
    D3DXVECTOR3 l(1.0f, 2.0f, -0.5f);
    b->SetAngularMomentum(l);
    D3DXVECTOR3 back = b->GetAngularMomentum();
    EXPECT_NEAR(back.x, l.x, 1e-4f);
    EXPECT_NEAR(back.y, l.y, 1e-4f);
    EXPECT_NEAR(back.z, l.z, 1e-4f);
    // About the long axis the capsule is light: the same momentum spins it faster.
    b->SetRotation(D3DXQUATERNION(0, 0, 0, 1));
    b->SetAngularMomentum({0, 1, 0});
    float spin_long = b->GetAngularVelocity().y;
    b->SetAngularMomentum({1, 0, 0});
    EXPECT_GT(spin_long, 2.0f * b->GetAngularVelocity().x);
}

TEST(PhysicsSimulator, RefusesBodiesAndJointsBeyondItsSizes) {
    SimulatorSizes s;
    s.rigid_bodies = 2;
    s.animated_bodies = 1;
    s.constraints = 1;
    auto sim = PhysicsSimulator::CreateSimulator(s, {0, 0, 0});
    RigidBody* a = sim->CreateRigidBody();
    RigidBody* b = sim->CreateRigidBody();
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(sim->CreateRigidBody(), nullptr);
    EXPECT_NE(sim->CreateAnimatedBody(), nullptr);
    EXPECT_EQ(sim->CreateAnimatedBody(), nullptr);
    EXPECT_NE(sim->CreateJoint(a, b), nullptr);
    EXPECT_EQ(sim->CreateJoint(a, b), nullptr);
}

// A controller with period p runs in every (p + 1)-th step; one with period 0 in every step.
TEST(RigidBody, ControllersRunByPeriod) {
    struct Counter : RigidBodyController {
        int calls = 0;
        void RigidBodyControllerCallback(RigidBody*, float) override { ++calls; }
    } every, third;
    auto sim = PhysicsSimulator::CreateSimulator(small_sizes(), {0, 0, 0});
    RigidBody* b = add_box(*sim, {0, 0, 0}, {1, 1, 1});
    b->AddController(&every, 0);
    b->AddController(&third, 2);
    sim->Advance(0.03f, 30);
    EXPECT_EQ(every.calls, 30);
    EXPECT_EQ(third.calls, 10);
}

// A chain a - b - c whose ends overlap: a and c collide only when both collide
// with indirectly connected bodies; a and b, sharing a joint, never do.
TEST(RigidBody, CollideConnectedReachesOnlyIndirectlyJoinedBodies) {
    for (bool connected : {false, true}) {
        auto sim = PhysicsSimulator::CreateSimulator(small_sizes(), {0, 0, 0});
        RigidBody* a = add_box(*sim, {0, 0, 0}, {1, 1, 1});
        RigidBody* b = add_box(*sim, {0.5f, 0.9f, 0}, {2, 1, 1});  // overlaps a at their joint
        RigidBody* c = add_box(*sim, {0.3f, 0, 0}, {1, 1, 1});  // overlaps a
        for (RigidBody* r : {a, b, c}) r->CollideConnected(connected);
        PhysicsFrame f;
        f.pos = {0, 0.6f, 0};
        PhysicsJoint* ab = sim->CreateJoint(a, b);
        ab->SetJointFrameWorld(f);
        ab->Enable(true);
        f.pos = {0.3f, 0.6f, 0};
        PhysicsJoint* bc = sim->CreateJoint(c, b);
        bc->SetJointFrameWorld(f);
        bc->Enable(true);
        run(*sim, 0.5f);
        D3DXVECTOR3 apart = c->GetPos() - a->GetPos();
        if (connected) EXPECT_GT(D3DXVec3Length(&apart), 0.8f);  // pushed apart
        else EXPECT_LT(D3DXVec3Length(&apart), 0.35f);          // left overlapping
        D3DXVECTOR3 vb = b->GetVelocity();
        EXPECT_LT(D3DXVec3Length(&vb), 0.5f);  // a and b overlap yet stay still: no contact fights the joint
    }
}

// Bodies placed inside a world body pass through it, unpushed and unreported, until all of
// them are out; from then on it stops them again. Bodies that were not inside, or another
// world body, keep colliding throughout.
TEST(PhysicsSimulator, OverlapsAtPlacementPassThroughUntilApart) {
    auto speed = [](const RigidBody* b) {
        const D3DXVECTOR3 v = b->GetVelocity();
        return D3DXVec3Length(&v);
    };
    for (bool pass_through : {false, true}) {
        auto sim = PhysicsSimulator::CreateSimulator(small_sizes(), {0, 0, 0});
        int reports = 0;
        sim->SetCollisionCallback([](const CollisionInfo&, void* n) { ++*static_cast<int*>(n); }, &reports);
        sim->SetCollisionResponse(1, 2, CollisionResponse::impulse_and_callback);
        AnimatedBody* slab = add_wall(*sim, {0, 0, 0}, {20, 4, 20}, 2);
        RigidBody* inside[2] = {add_box(*sim, {-3, 0.5f, 0}, {1, 1, 1}), add_box(*sim, {3, 2.2f, 0}, {1, 1, 1})};
        RigidBody* above = add_box(*sim, {0, 5, 0}, {1, 1, 1});
        if (pass_through) {
            EXPECT_TRUE(sim->PassThroughOverlaps(inside, 2, slab));
            EXPECT_FALSE(sim->PassThroughOverlaps(&above, 1, slab)) << "not inside";
        }
        sim->Advance(0.016f, 10);
        if (!pass_through) {
            EXPECT_GT(std::fabs(inside[0]->GetPos().y - 0.5f), 0.1f) << "the solver pushes it out";
            continue;
        }
        for (RigidBody* b : inside) EXPECT_LT(speed(b), 1e-3f);
        EXPECT_EQ(reports, 0);
        EXPECT_TRUE(sim->passing_through(inside[0], slab));

        // The body still held in keeps both passing; once both are out the slab stops them.
        inside[0]->SetVelocity({0, 10, 0});
        inside[1]->SetVelocity({0, 20, 0});
        above->SetVelocity({0, -20, 0});
        run(*sim, 0.1f);
        EXPECT_TRUE(sim->passing_through(inside[1], slab)) << "one is still inside";
        EXPECT_GT(above->GetPos().y, 2.4f) << "a body that was not inside collides all along";
        run(*sim, 0.1f);
        EXPECT_FALSE(sim->passing_through(inside[0], slab));
        for (RigidBody* b : inside) b->SetVelocity({0, -20, 0});
        run(*sim, 0.3f);
        for (RigidBody* b : inside) EXPECT_GT(b->GetPos().y, 2.4f) << "stopped on top once out";
        EXPECT_GT(reports, 0);
    }
}
