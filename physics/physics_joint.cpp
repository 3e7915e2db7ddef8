#include "physics/physics_joint.h"

#include <algorithm>
#include <cmath>

#include "physics/bullet_bridge.h"

namespace {

constexpr float kPi = 3.14159265f;

float clamp_cos(float c) { return std::clamp(c, -1.0f, 1.0f); }

D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}
float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return D3DXVec3Dot(&a, &b); }

// Bullet turns a hinge about its frame's z axis; ours turns about y. The frame
// (x, -z, y) puts our y on Bullet's z and keeps x; with B's frame as Bullet's
// reference, its hinge angle then has our sign (the adapter's tests hold it).
btTransform hinge_frame(const PhysicsFrame& f) {
    PhysicsFrame h = f;
    h.rot[1] = -f.rot[2];
    h.rot[2] = f.rot[1];
    return to_bt(h);
}

}  // namespace

PhysicsJoint::PhysicsJoint(PhysicsSimulator* sim, RigidBody* a, RigidBody* b) : sim_(sim), a_(a), b_(b) {}

PhysicsJoint::~PhysicsJoint() {
    if (constraint_) sim_->remove_constraint(constraint_.get());
}

void PhysicsJoint::SetType(Type t) {
    if (t == type_) return;
    type_ = t;
    if (constraint_) build();
}

void PhysicsJoint::SetJointFrameWorld(const PhysicsFrame& world) {
    btTransform w = to_bt(world);
    frame_a_ = from_bt(a_->bullet_body()->getWorldTransform().inverse() * w);
    frame_b_ = from_bt(b_->bullet_body()->getWorldTransform().inverse() * w);
    if (constraint_) build();
}

void PhysicsJoint::SetJointFrameA(const PhysicsFrame& local) {
    frame_a_ = local;
    if (constraint_) build();
}

void PhysicsJoint::SetJointFrameB(const PhysicsFrame& local) {
    frame_b_ = local;
    if (constraint_) build();
}

// The epsilon becomes the constraint force mixing of the joint's anchor: 0 is rigid.
void PhysicsJoint::SetEpsilon(float e) {
    epsilon_ = std::max(e, 0.0f);
    apply_solver_settings();
}

// Bullet solves a constraint with an iteration override only in that many of the
// world's solver passes (more when it asks for more than the world's ten).
void PhysicsJoint::SetIteration(int n) {
    iterations_ = n;
    apply_solver_settings();
}

void PhysicsJoint::Enable(bool yes) {
    enabled_ = yes;
    if (yes && !constraint_) build();
    if (constraint_) constraint_->setEnabled(yes);
}

void PhysicsJoint::AddController(JointController* controller, int period) {
    if (!controller) return;
    period = std::max(period, 0);
    controller_ = {controller, period, period};
}

void PhysicsJoint::build() {
    if (constraint_) {
        sim_->remove_constraint(constraint_.get());
        constraint_.reset();
    }
    btRigidBody& a = *a_->bullet_body();
    btRigidBody& b = *b_->bullet_body();
    // A ball joint is Bullet's cone-twist constraint: its twist axis is the frame's x
    // axis, around which the cone opens; a hinge is Bullet's hinge.
    if (type_ == Type::ball_and_socket)
        constraint_ = std::make_unique<btConeTwistConstraint>(a, b, to_bt(frame_a_), to_bt(frame_b_));
    else
        constraint_ = std::make_unique<btHingeConstraint>(a, b, hinge_frame(frame_a_), hinge_frame(frame_b_), false);
    apply_limits();
    apply_solver_settings();
    constraint_->setEnabled(enabled_);
    sim_->add_constraint(this, constraint_.get());
}

void PhysicsJoint::apply_limits() {
    if (!constraint_) return;
    if (type_ == Type::ball_and_socket) {
        // A cone has one opening angle: the upper limit. The lower limit (a hollow
        // cone when above 0) has no Bullet counterpart; the ragdoll's are 0 or below.
        // A limit that is off opens the cone and the twist all the way.
        float swing = limit_on_ ? std::max(upper_, 0.0f) : kPi;
        float twist = limit2_on_ ? std::max(lower2_, 0.0f) : kPi;
        static_cast<btConeTwistConstraint*>(constraint_.get())->setLimit(swing, swing, twist);
    } else {
        auto* hinge = static_cast<btHingeConstraint*>(constraint_.get());
        if (limit_on_) hinge->setLimit(lower_, upper_);
        else hinge->setLimit(1.0f, -1.0f);  // Bullet: lower above upper leaves the hinge free
    }
}

void PhysicsJoint::apply_solver_settings() {
    if (!constraint_) return;
    constraint_->setOverrideNumSolverIterations(iterations_ > 0 ? iterations_ : -1);
    if (epsilon_ > 0.0f) {
        if (type_ == Type::ball_and_socket)
            for (int axis = 0; axis < 3; ++axis) constraint_->setParam(BT_CONSTRAINT_CFM, epsilon_, axis);
        else
            constraint_->setParam(BT_CONSTRAINT_CFM, epsilon_, -1);
    }
}

void PhysicsJoint::before_step(float h) {
    if (!controller_.callback) return;
    if (controller_.count == 0) {
        controller_.callback->JointControllerCallback(this, h);
        controller_.count = controller_.period;
    } else {
        --controller_.count;
    }
}

PhysicsFrame PhysicsJoint::FrameAWorld() const {
    return from_bt(a_->bullet_body()->getWorldTransform() * to_bt(frame_a_));
}

PhysicsFrame PhysicsJoint::FrameBWorld() const {
    return from_bt(b_->bullet_body()->getWorldTransform() * to_bt(frame_b_));
}

float PhysicsJoint::Angle() const {
    PhysicsFrame fa = FrameAWorld(), fb = FrameBWorld();
    float c = clamp_cos(dot(fa.rot[0], fb.rot[0]));
    float angle = std::acos(c);
    if (type_ == Type::ball_and_socket) return angle;
    // Hinge: positive when A is turned about the hinge axis in the right-hand sense.
    D3DXVECTOR3 axis = fa.rot[1] + fb.rot[1];
    D3DXVec3Normalize(&axis, &axis);
    return dot(cross(fb.rot[0], fa.rot[0]), axis) >= 0.0f ? angle : -angle;
}

float PhysicsJoint::TwistAngle() const {
    if (type_ != Type::ball_and_socket) return 0.0f;
    PhysicsFrame fa = FrameAWorld(), fb = FrameBWorld();
    // Undo the swing that carries B's x axis onto A's, then compare the z axes.
    D3DXVECTOR3 z = fa.rot[2];
    D3DXVECTOR3 swing_axis = cross(fb.rot[0], fa.rot[0]);
    if (D3DXVec3LengthSq(&swing_axis) > 1e-12f) {
        D3DXVec3Normalize(&swing_axis, &swing_axis);
        D3DXMATRIX undo;
        D3DXMatrixRotationAxis(&undo, &swing_axis, -Angle());
        D3DXVec3TransformNormal(&z, &z, &undo);
    }
    float angle = std::acos(clamp_cos(dot(fb.rot[2], z)));
    return dot(fb.rot[0], cross(fb.rot[2], z)) >= 0.0f ? angle : -angle;
}

float PhysicsJoint::LimitViolation() const {
    float worst = 0.0f;
    if (limit_on_) {
        float a = Angle();
        float lower = type_ == Type::ball_and_socket ? std::max(lower_, 0.0f) : lower_;
        worst = std::max({worst, lower - a, a - upper_});
    }
    if (limit2_on_ && type_ == Type::ball_and_socket) worst = std::max(worst, std::fabs(TwistAngle()) - lower2_);
    return worst;
}

float PhysicsJoint::Separation() const {
    D3DXVECTOR3 d = FrameAWorld().pos - FrameBWorld().pos;
    return D3DXVec3Length(&d);
}
