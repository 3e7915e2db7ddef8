/*
 * Wraps Bullet rigid bodies behind the character code's body types. PhysicsGeometry records a
 * shape and size, builds the matching Bullet collision shape and hands it to its owner body.
 * PhysicsBody keeps its placement in the Bullet world transform and calls its kind's
 * placement_changed after every set. RigidBody adds mass, per-step damping, periodic controllers
 * and constant force and torque applied in before_step, which also records the motion that
 * velocity_before_step reads. AnimatedBody is a kinematic body moved through its motion state. A
 * body joins the world only through UpdateBoundingInfo, once its geometry has a shape.
 */
#include "physics/physics_body.h"

#include <algorithm>
#include <cmath>

#include "physics/bullet_bridge.h"

// ---- Geometry

void PhysicsGeometry::SetBoxSize(float width, float height, float depth) {
    replace_shape(Shape::box, D3DXVECTOR3(width, height, depth));
}

void PhysicsGeometry::SetSphereDiameter(float diameter) { replace_shape(Shape::sphere, D3DXVECTOR3(diameter, 0, 0)); }

void PhysicsGeometry::SetCylinder(float diameter, float height) {
    replace_shape(Shape::capsule, D3DXVECTOR3(diameter, height, 0));
}

void PhysicsGeometry::SetMaterialIndex(int index) { material_ = index; }

void PhysicsGeometry::replace_shape(Shape shape, const D3DXVECTOR3& size) {
    shape_ = shape;
    size_ = size;
    std::unique_ptr<btCollisionShape> s;
    switch (shape) {
        case Shape::box:
            // Sizes are full widths and Bullet's box takes half extents: 2, 4, 6 gives half
            // extents 1, 2, 3.
            s = std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f);
            break;
        case Shape::sphere:
            s = std::make_unique<btSphereShape>(size.x * 0.5f);
            break;
        case Shape::capsule:
            // Bullet's capsule height is the part between the two cap centres, so diameter 1 and
            // height 2 make a capsule 3 long.
            s = std::make_unique<btCapsuleShape>(size.x * 0.5f, size.y);
            break;
        case Shape::none:
            s = std::make_unique<btEmptyShape>();
            break;
    }
    PhysicsBody* b = owner_;
    // Bullet keeps the shape's pointer in the broadphase: swap it out of the world and back.
    bool was_in = b->in_world_;
    if (was_in) b->sim_->bullet()->world.removeRigidBody(b->body_.get());
    b->body_->setCollisionShape(s.get());
    // The old shape is freed only here, after the body already points at the new one.
    b->shape_ = std::move(s);
    if (was_in) b->sim_->add_to_world(b);
}

// ---- Shared body

PhysicsBody::PhysicsBody(PhysicsSimulator* sim, BodyKind kind) : sim_(sim), kind_(kind) {
    // Bodies start with an empty shape so the subclasses' construction info has one before any
    // geometry is added.
    shape_ = std::make_unique<btEmptyShape>();
}

PhysicsBody::~PhysicsBody() = default;

PhysicsGeometry* PhysicsBody::AddGeometry() {
    // One geometry per body: a second call returns null and leaves the first in place.
    if (geometry_) return nullptr;
    geometry_.reset(new PhysicsGeometry(this));
    return geometry_.get();
}

void PhysicsBody::UpdateBoundingInfo() {
    // Without a real shape the body stays out of the world; the first call with one adds it, later
    // calls only refresh its bounds.
    if (!geometry_ || geometry_->shape() == PhysicsGeometry::Shape::none) return;
    if (!in_world_) {
        sim_->add_to_world(this);
        in_world_ = true;
    }
    sim_->bullet()->world.updateSingleAabb(body_.get());
}

void PhysicsBody::SetPos(const D3DXVECTOR3& p) {
    btTransform t = body_->getWorldTransform();
    t.setOrigin(to_bt(p));
    body_->setWorldTransform(t);
    placement_changed();
}

D3DXVECTOR3 PhysicsBody::GetPos() const { return from_bt(body_->getWorldTransform().getOrigin()); }

void PhysicsBody::SetRotation(const D3DXQUATERNION& q) {
    btTransform t = body_->getWorldTransform();
    btQuaternion bq = to_bt(q);
    // A zero quaternion cannot be normalized, so it becomes the identity rotation.
    if (bq.length2() < 1e-12f) bq = btQuaternion::getIdentity();
    t.setRotation(bq.normalized());
    body_->setWorldTransform(t);
    placement_changed();
}

void PhysicsBody::SetRotation(const D3DXVECTOR3 rot[3]) {
    btTransform t = body_->getWorldTransform();
    t.setBasis(basis_from_rows(rot));
    body_->setWorldTransform(t);
    placement_changed();
}

D3DXQUATERNION PhysicsBody::GetRotationQ() const { return from_bt(body_->getWorldTransform().getRotation()); }

void PhysicsBody::GetRotationM3(D3DXVECTOR3 out[3]) const { rows_from_basis(body_->getWorldTransform().getBasis(), out); }

D3DXMATRIX PhysicsBody::GetTransform() const {
    const btTransform& t = body_->getWorldTransform();
    D3DXVECTOR3 r[3];
    rows_from_basis(t.getBasis(), r);
    D3DXVECTOR3 p = from_bt(t.getOrigin());
    // Rotation rows first, translation in the fourth row, as D3DX's row-vector matrices expect.
    return D3DXMATRIX(r[0].x, r[0].y, r[0].z, 0, r[1].x, r[1].y, r[1].z, 0, r[2].x, r[2].y, r[2].z, 0, p.x, p.y, p.z, 1);
}

// ---- Rigid body

RigidBody::RigidBody(PhysicsSimulator* sim) : PhysicsBody(sim, BodyKind::rigid) {
    // Mass 1 and unit inertia until told otherwise: Bullet treats a massless body as static.
    btRigidBody::btRigidBodyConstructionInfo info(mass_, nullptr, shape_.get(), to_bt(inertia_));
    body_ = std::make_unique<btRigidBody>(info);
    body_->setUserPointer(static_cast<PhysicsBody*>(this));
}

void RigidBody::placement_changed() {
    // A placed body starts from there: no interpolation from its old placement.
    body_->setInterpolationWorldTransform(body_->getWorldTransform());
    // The world-space inertia depends on the rotation, so it is recomputed after each placement.
    body_->updateInertiaTensor();
    body_->activate(true);
}

void RigidBody::SetInertiaTensor(const D3DXVECTOR3& moments) {
    inertia_ = moments;
    body_->setMassProps(mass_, to_bt(inertia_));
    body_->updateInertiaTensor();
}

void RigidBody::SetMass(float mass) {
    // Written as a negated test so that NaN is refused along with zero and negative masses.
    if (!(mass > 0.0f)) return;  // a massless rigid body would turn static
    mass_ = mass;
    body_->setMassProps(mass_, to_bt(inertia_));
    // The world's gravity is set again on the body after its mass changes.
    body_->setGravity(sim_->bullet()->world.getGravity());
    body_->updateInertiaTensor();
}

// Damping is a fraction lost per step, whatever the step's length; Bullet's is a
// fraction per second, recomputed here when the step length changes.
void RigidBody::SetLinearDamping(float fraction) {
    linear_damping_ = std::clamp(std::fabs(fraction), 0.0f, 1.0f);
    // Zeroing the remembered step length makes apply_damping recompute Bullet's damping at the
    // next step.
    damping_step_ = 0.0f;
}

void RigidBody::SetAngularDamping(float fraction) {
    angular_damping_ = std::clamp(std::fabs(fraction), 0.0f, 1.0f);
    damping_step_ = 0.0f;
}

void RigidBody::apply_damping(float h) {
    // Recomputed only when the step length differs from the last one used.
    if (h == damping_step_) return;
    damping_step_ = h;
    auto per_second = [h](float per_step) {
        // Bullet scales velocity by (1 - d) to the power h, so d = 1 - (1 - p)^(1/h) loses exactly
        // p per step; p = 0.1 at h = 0.01 gives d = 1 - 0.9^100, which is about 0.99997. A p of 1
        // or more stops the body outright.
        return per_step >= 1.0f ? 1.0f : 1.0f - std::pow(1.0f - per_step, 1.0f / h);
    };
    body_->setDamping(per_second(linear_damping_), per_second(angular_damping_));
}

// Bullet sleeps a body that stays below both speeds for two seconds; 0 never sleeps.
void RigidBody::SetSleepingParameter(float p) {
    body_->setSleepingThresholds(p, p);
    // DISABLE_DEACTIVATION keeps the body awake for good; ACTIVE_TAG wakes it and lets it sleep
    // again later.
    if (p <= 0.0f) body_->forceActivationState(DISABLE_DEACTIVATION);
    else body_->forceActivationState(ACTIVE_TAG);
}

void RigidBody::SetVelocity(const D3DXVECTOR3& v) {
    body_->setLinearVelocity(to_bt(v));
    body_->activate(true);
}

D3DXVECTOR3 RigidBody::GetVelocity() const { return from_bt(body_->getLinearVelocity()); }

D3DXVECTOR3 RigidBody::GetAngularVelocity() const { return from_bt(body_->getAngularVelocity()); }

void RigidBody::SetAngularMomentum(const D3DXVECTOR3& l) {
    // Angular velocity is the inverse world inertia applied to the momentum.
    body_->setAngularVelocity(body_->getInvInertiaTensorWorld() * to_bt(l));
    body_->activate(true);
}

D3DXVECTOR3 RigidBody::GetAngularMomentum() const {
    // L = R I R^T w, with I the principal moments.
    const btMatrix3x3& r = body_->getWorldTransform().getBasis();
    btVector3 local = body_->getAngularVelocity() * r;  // R^T w
    return from_bt(r * (local * to_bt(inertia_)));
}

void RigidBody::AddController(RigidBodyController* controller, int period) {
    if (!controller) return;
    // A negative period counts as 0, which runs the controller every step. The count starts at the
    // period, so period 2 calls the controller on the third step and then on every third step
    // after.
    period = std::max(period, 0);
    controllers_.push_back({controller, period, period});
}

void RigidBody::before_step(float h) {
    apply_damping(h);
    for (Controller& c : controllers_) {
        if (c.count == 0) {
            c.callback->RigidBodyControllerCallback(this, h);
            c.count = c.period;
        } else {
            --c.count;
        }
    }
    // Recorded before Bullet steps, so velocity_before_step gives the motion the step started
    // from.
    step_linear_ = GetVelocity();
    step_angular_ = GetAngularVelocity();
    step_centre_ = GetPos();
    if (!in_world_) return;
    // Zero force and torque are skipped.
    if (force_.x != 0 || force_.y != 0 || force_.z != 0) body_->applyCentralForce(to_bt(force_));
    if (torque_.x != 0 || torque_.y != 0 || torque_.z != 0) body_->applyTorque(to_bt(torque_));
}

D3DXVECTOR3 RigidBody::velocity_before_step(const D3DXVECTOR3& point) const {
    // Velocity of a point on the body: linear velocity plus angular velocity crossed with the
    // point's offset from the centre.
    D3DXVECTOR3 r = point - step_centre_, spin;
    D3DXVec3Cross(&spin, &step_angular_, &r);
    return step_linear_ + spin;
}

// ---- Animated body

AnimatedBody::AnimatedBody(PhysicsSimulator* sim) : PhysicsBody(sim, BodyKind::animated) {
    motion_ = std::make_unique<btDefaultMotionState>();
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, motion_.get(), shape_.get(), btVector3(0, 0, 0));
    body_ = std::make_unique<btRigidBody>(info);
    body_->setCollisionFlags(body_->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Kept awake so the world never puts it to sleep and stops reading its motion state.
    body_->setActivationState(DISABLE_DEACTIVATION);
    body_->setUserPointer(static_cast<PhysicsBody*>(this));
}

// Bullet reads a kinematic body's placement from its motion state in every step.
// The old placement is forgotten too, so that a move is a jump: Bullet would
// otherwise turn the whole move into a velocity for one substep and fling
// whatever touches the body.
void AnimatedBody::placement_changed() {
    const btTransform& t = body_->getWorldTransform();
    motion_->setWorldTransform(t);
    body_->setInterpolationWorldTransform(t);
}

// ---- Inertia helpers

D3DXVECTOR3 BoxInertiaTensor(float width, float height, float depth, float mass) {
    // The largest side stands for all three axes: 1, 2, 3 with mass 3 takes side 3 and gives
    // 2·9·3/3 = 18 on each axis.
    float side = std::max({width, height, depth});
    float v = 2.0f * side * side * mass / 3.0f;
    return D3DXVECTOR3(v, v, v);
}

D3DXVECTOR3 SphereInertiaTensor(float diameter, float mass) {
    float r = 0.5f * diameter;
    // 0.4·m·r²: diameter 2 and mass 5 give 0.4·5·1 = 2.
    float v = 0.4f * mass * r * r;
    return D3DXVECTOR3(v, v, v);
}

D3DXVECTOR3 CylinderInertiaTensor(float diameter, float height, float mass) {
    float r2 = 0.25f * diameter * diameter;
    // Axis along y. Diameter 2, height 3 and mass 4 give 4·9/12 + 0.25·4·1 = 4 across and 0.5·4·1
    // = 2 about the axis.
    float across = mass * height * height / 12.0f + 0.25f * mass * r2;
    return D3DXVECTOR3(across, 0.5f * mass * r2, across);
}
