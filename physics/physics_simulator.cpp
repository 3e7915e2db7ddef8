/*
 * Owns the rigid bodies, animated bodies and joints of one Bullet world and steps it. Advance
 * splits a span into equal substeps: before each, every rigid body and joint runs its controllers;
 * after each, pass-through groups that have parted are released and touching pairs are reported to
 * the callback. The dispatcher overrides consult the symmetric collision-response table, the joint
 * groups and the pass-through groups to decide which pairs collide and which are pushed apart.
 * Friction and restitution come from the material table through Bullet's combine hooks. Creation
 * returns null once a count reaches its SimulatorSizes limit.
 */
#include "physics/physics_simulator.h"

#include <algorithm>

#include "physics/bullet_bridge.h"

namespace {

// A contact counts as touching within this gap (world units); Bullet keeps
// manifold points a little beyond the surface.
constexpr btScalar kTouchGap = 0.01f;
// Overlaps shallower than this (units) count as apart: a contact pushes them out gently.
constexpr float kPartedDepth = 0.05f;

// Each Bullet object's user pointer is taken as its PhysicsBody without a check; material_of copes
// with a null one.
PhysicsBody* owner_of(const btCollisionObject* o) { return static_cast<PhysicsBody*>(o->getUserPointer()); }

// Pulls an out-of-range ID to the nearest table edge, e.g. -3 reads row 0, so lookups stay inside
// the table.
int clamp_id(int id) { return std::clamp(id, 0, PhysicsSimulator::kMaxCollisionIds - 1); }

// A body with no owner or no geometry meets at default MaterialValues; otherwise its geometry's
// index is read through material(), which clamps it.
const PhysicsSimulator::MaterialValues& material_of(const btCollisionObject* o) {
    const PhysicsBody* b = owner_of(o);
    static const PhysicsSimulator::MaterialValues none;
    if (!b || !b->geometry()) return none;
    return b->sim()->material(b->geometry()->material_index());
}

// Bullet multiplies the two bodies' values; the material table is meant to meet
// at the mean, so that two (0.5, 0.5) materials give 0.5 and 0.5.
btScalar mean_friction(const btCollisionObject* a, const btCollisionObject* b) {
    // Example: frictions 0.5 and 0.2 give 0.35, where Bullet's product would give 0.1.
    return 0.5f * (material_of(a).friction + material_of(b).friction);
}
btScalar mean_restitution(const btCollisionObject* a, const btCollisionObject* b) {
    return 0.5f * (material_of(a).restitution + material_of(b).restitution);
}

}  // namespace

namespace {
// Bodies chained by joints (but not sharing one: Bullet leaves those out itself)
// collide only when both ask for it.
bool chained_apart(const PhysicsBody* a, const PhysicsBody* b) {
    // Only two rigid bodies can be chained; any pair with an animated body is left to the table.
    if (a->kind() != BodyKind::rigid || b->kind() != BodyKind::rigid) return false;
    auto* ra = static_cast<const RigidBody*>(a);
    auto* rb = static_cast<const RigidBody*>(b);
    // Group 0 means never joined, so unjoined bodies never match. Example: both in group 3, one
    // with CollideConnected on and one off, gives true and the pair is skipped.
    return ra->joint_group() != 0 && ra->joint_group() == rb->joint_group() &&
           !(ra->collide_connected() && rb->collide_connected());
}
}  // namespace

// Bullet's own test first, then the joint chains, then the table: only an ignore entry keeps the
// pair out of the narrow phase.
bool TableDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
    if (!btCollisionDispatcher::needsCollision(a, b)) return false;
    const PhysicsBody* pa = owner_of(a);
    const PhysicsBody* pb = owner_of(b);
    if (chained_apart(pa, pb)) return false;
    // A callback-only entry passes here, so the pair's contacts are found for report_contacts;
    // needsResponse then keeps it from being pushed apart.
    return sim_->GetCollisionResponse(pa->GetCollisionID(), pb->GetCollisionID()) != CollisionResponse::ignore;
}

bool TableDispatcher::needsResponse(const btCollisionObject* a, const btCollisionObject* b) {
    if (!btCollisionDispatcher::needsResponse(a, b)) return false;
    // Still found by the narrow phase, so that the parting shows, but not pushed apart.
    if (sim_->passing_through(owner_of(a), owner_of(b))) return false;
    // Only the two impulse entries get a contact response; a callback entry is detected but its
    // bodies pass through each other.
    CollisionResponse r = sim_->GetCollisionResponse(owner_of(a)->GetCollisionID(), owner_of(b)->GetCollisionID());
    return r == CollisionResponse::impulse || r == CollisionResponse::impulse_and_callback;
}

std::unique_ptr<PhysicsSimulator> PhysicsSimulator::CreateSimulator(const SimulatorSizes& sizes,
                                                                     const D3DXVECTOR3& gravity) {
    return std::unique_ptr<PhysicsSimulator>(new PhysicsSimulator(sizes, gravity));
}

PhysicsSimulator::PhysicsSimulator(const SimulatorSizes& sizes, const D3DXVECTOR3& gravity)
    : sizes_(sizes), gravity_(gravity), bullet_(std::make_unique<Bullet>(this)) {
    // Every ID pair starts as impulse: everything collides and is pushed apart until
    // SetCollisionResponse says otherwise.
    for (auto& row : table_) std::fill(std::begin(row), std::end(row), CollisionResponse::impulse);
    // These are process-wide Bullet hooks: every contact point made afterwards combines its
    // bodies' materials through the means above.
    gCalculateCombinedFrictionCallback = &mean_friction;
    gCalculateCombinedRestitutionCallback = &mean_restitution;
    bullet_->world.setGravity(to_bt(gravity));
}

PhysicsSimulator::~PhysicsSimulator() {
    // Joints before bodies: a constraint refers to its bodies.
    joints_.clear();
    // Bodies still in the world are taken out before their unique_ptrs free the Bullet objects;
    // bodies never added need nothing.
    for (auto& b : rigid_)
        if (b->in_world()) bullet_->world.removeRigidBody(b->bullet_body());
    for (auto& b : animated_)
        if (b->in_world()) bullet_->world.removeRigidBody(b->bullet_body());
}

// Indexes outside 0..kMaxMaterials-1 are refused with false; values are stored as given, and the
// combine hooks read the table whenever contact points are made.
bool PhysicsSimulator::SetMaterial(int index, float friction, float restitution) {
    if (index < 0 || index >= kMaxMaterials) return false;
    materials_[index] = {friction, restitution};
    return true;
}

// On a refused index the outputs are left untouched.
bool PhysicsSimulator::GetMaterial(int index, float* friction, float* restitution) const {
    if (index < 0 || index >= kMaxMaterials) return false;
    *friction = materials_[index].friction;
    *restitution = materials_[index].restitution;
    return true;
}

// Clamps instead of refusing, so a geometry index out of range reads the nearest stored material.
const PhysicsSimulator::MaterialValues& PhysicsSimulator::material(int index) const {
    return materials_[std::clamp(index, 0, kMaxMaterials - 1)];
}

// A null callback switches reporting off; the user pointer is handed back unchanged with each
// report.
void PhysicsSimulator::SetCollisionCallback(CollisionCallback cb, void* user) {
    callback_ = cb;
    callback_user_ = user;
}

void PhysicsSimulator::SetGravity(const D3DXVECTOR3& g) {
    gravity_ = g;
    bullet_->world.setGravity(to_bt(g));
}

bool PhysicsSimulator::SetCollisionResponse(int id_a, int id_b, CollisionResponse r) {
    if (id_a < 0 || id_b < 0 || id_a >= kMaxCollisionIds || id_b >= kMaxCollisionIds) return false;
    // Both orders are written, so the table stays symmetric and the order in which Bullet hands
    // over a pair never matters.
    table_[id_a][id_b] = table_[id_b][id_a] = r;
    return true;
}

CollisionResponse PhysicsSimulator::GetCollisionResponse(int id_a, int id_b) const {
    return table_[clamp_id(id_a)][clamp_id(id_b)];
}

RigidBody* PhysicsSimulator::CreateRigidBody() {
    // The new body is not yet in the Bullet world; it joins later through UpdateBoundingInfo.
    if (rigid_body_count() >= sizes_.rigid_bodies) return nullptr;
    rigid_.push_back(std::make_unique<RigidBody>(this));
    return rigid_.back().get();
}

AnimatedBody* PhysicsSimulator::CreateAnimatedBody() {
    if (animated_body_count() >= sizes_.animated_bodies) return nullptr;
    animated_.push_back(std::make_unique<AnimatedBody>(this));
    return animated_.back().get();
}

PhysicsJoint* PhysicsSimulator::CreateJoint(RigidBody* a, RigidBody* b) {
    // Refuses nulls, a body joined to itself and a full joint table. The joint starts disabled
    // with no constraint; Enable builds it.
    if (!a || !b || a == b || joint_count() >= sizes_.constraints) return nullptr;
    joints_.push_back(std::make_unique<PhysicsJoint>(this, a, b));
    // Merge the two bodies' chains into one group.
    if (a->joint_group() == 0) a->set_joint_group(++last_joint_group_);
    // Example: a in group 0, b in group 2: a gets a fresh number, say 5, then every rigid body in
    // group 2 moves to 5, so both chains become one group.
    int from = b->joint_group(), to = a->joint_group();
    if (from == 0) b->set_joint_group(to);
    else if (from != to)
        for (auto& r : rigid_)
            if (r->joint_group() == from) r->set_joint_group(to);
    return joints_.back().get();
}

void PhysicsSimulator::add_to_world(PhysicsBody* body) {
    btRigidBody* b = body->bullet_body();
    // Rigid bodies collide with rigid and animated ones, animated bodies only with rigid ones, so
    // two animated bodies never form a pair.
    if (body->kind() == BodyKind::rigid)
        bullet_->world.addRigidBody(b, kRigidGroup, kRigidGroup | kAnimatedGroup);
    else
        bullet_->world.addRigidBody(b, kAnimatedGroup, kRigidGroup);
}

// The two bodies of a joint never collide with each other: the joint holds them
// together where they meet, and a contact there would fight it.
void PhysicsSimulator::add_constraint(PhysicsJoint*, btTypedConstraint* c) { bullet_->world.addConstraint(c, true); }

void PhysicsSimulator::remove_constraint(btTypedConstraint* c) { bullet_->world.removeConstraint(c); }

void PhysicsSimulator::Advance(float seconds, int substeps) {
    // The negated test also rejects NaN; zero or negative spans do nothing.
    if (!(seconds > 0.0f)) return;
    substeps = std::max(substeps, 1);
    // Example: 1/60 s in 10 substeps gives steps of 1/600 s, with controllers run and contacts
    // reported in each of them.
    float h = seconds / static_cast<float>(substeps);
    for (int i = 0; i < substeps; ++i) {
        for (auto& b : rigid_) b->before_step(h);
        for (auto& j : joints_) j->before_step(h);
        // A variable step of exactly h: no interpolation, no hidden substeps.
        bullet_->world.stepSimulation(h, 0);
        // Released before reporting, so a pair that has just parted is reported again in this same
        // step.
        release_parted_pairs();
        report_contacts();
    }
}

// At least one pass; joint iteration overrides are weighed against this world-wide count.
void PhysicsSimulator::SetSolverIterations(int n) { bullet_->world.getSolverInfo().m_numIterations = std::max(n, 1); }

int PhysicsSimulator::SolverIterations() const { return bullet_->world.getSolverInfo().m_numIterations; }

// Empties every manifold without removing it, so the next step starts with no cached contact
// points or their stored impulses.
void PhysicsSimulator::ForgetContacts() {
    btDispatcher* d = &bullet_->dispatcher;
    for (int i = 0, n = d->getNumManifolds(); i < n; ++i) d->clearManifold(d->getManifoldByIndexInternal(i));
}

namespace {
// Penetration is a negative distance, so the minimum, starting from 0, is the deepest overlap;
// points at a gap leave it at 0.
struct DeepestOverlap : btCollisionWorld::ContactResultCallback {
    btScalar deepest = 0;
    btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        deepest = std::min(deepest, p.getDistance());
        return 0;
    }
};
}  // namespace

// Returns the deepest penetration as a positive depth, 0 when apart or when either body is outside
// the world. Example: points at -0.02 and -0.08 give 0.08.
float PhysicsSimulator::overlap_depth(const PhysicsBody* a, const PhysicsBody* b) const {
    if (!a->in_world() || !b->in_world()) return 0.0f;
    DeepestOverlap result;
    bullet_->world.contactPairTest(a->bullet_body(), b->bullet_body(), result);
    return static_cast<float>(-result.deepest);
}

// If any listed body lies at least kPartedDepth inside the animated body, every listed body not
// set to ignore it is recorded as one group and true returned; null bodies and bodies outside the
// world are left out. With no deep overlap nothing is recorded.
bool PhysicsSimulator::PassThroughOverlaps(RigidBody* const* bodies, int count, const AnimatedBody* world) {
    if (!world || !world->in_world()) return false;
    PassingGroup group{{}, world};
    bool overlapping = false;
    for (int i = 0; i < count; ++i) {
        const RigidBody* b = bodies[i];
        if (!b || !b->in_world()) continue;
        if (GetCollisionResponse(b->GetCollisionID(), world->GetCollisionID()) == CollisionResponse::ignore) continue;
        group.rigid.push_back(b);
        // Once one body is deep enough, the rest are still gathered but no longer measured.
        if (!overlapping && overlap_depth(b, world) >= kPartedDepth) overlapping = true;
    }
    if (overlapping) passing_.push_back(std::move(group));
    return overlapping;
}

bool PhysicsSimulator::passing_through(const PhysicsBody* a, const PhysicsBody* b) const {
    for (const PassingGroup& g : passing_) {
        // Matches in either order: whichever of the two is the group's animated body, the other
        // must be among its rigid ones.
        const PhysicsBody* rigid = g.animated == b ? a : g.animated == a ? b : nullptr;
        if (rigid && std::find(g.rigid.begin(), g.rigid.end(), rigid) != g.rigid.end()) return true;
    }
    return false;
}

// A group is dropped only when every one of its rigid bodies is shallower than kPartedDepth; until
// then all members keep passing through, even ones already clear.
void PhysicsSimulator::release_parted_pairs() {
    auto parted = [this](const PassingGroup& g) {
        for (const PhysicsBody* b : g.rigid)
            if (overlap_depth(b, g.animated) >= kPartedDepth) return false;
        return true;
    };
    passing_.erase(std::remove_if(passing_.begin(), passing_.end(), parted), passing_.end());
}

// Counts every point kept in the manifolds, including ones farther apart than kTouchGap that
// report_contacts would skip.
int PhysicsSimulator::contact_point_count() const {
    const btCollisionDispatcher& d = bullet_->dispatcher;
    int points = 0;
    for (int i = 0, n = d.getNumManifolds(); i < n; ++i) points += d.getManifoldByIndexInternal(i)->getNumContacts();
    return points;
}

// True when the broadphase holds a pair for the two, i.e. their bounds overlap and their groups
// allow it; it says nothing of contact points or the table.
bool PhysicsSimulator::paired(const PhysicsBody* a, const PhysicsBody* b) const {
    if (!a || !b || !a->in_world() || !b->in_world()) return false;
    btBroadphaseProxy* pa = a->bullet_body()->getBroadphaseHandle();
    btBroadphaseProxy* pb = b->bullet_body()->getBroadphaseHandle();
    if (!pa || !pb) return false;
    return bullet_->broadphase.getOverlappingPairCache()->findPair(pa, pb) != nullptr;
}

// One report per touching pair and step, at its deepest point, for pairs whose
// table entry asks for a callback.
void PhysicsSimulator::report_contacts() {
    if (!callback_) return;
    btDispatcher* d = &bullet_->dispatcher;
    int n = d->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = d->getManifoldByIndexInternal(i);
        int points = m->getNumContacts();
        // A manifold can exist for overlapping bounds with no points yet; such pairs are skipped.
        if (points == 0) continue;
        PhysicsBody* a = owner_of(m->getBody0());
        PhysicsBody* b = owner_of(m->getBody1());
        CollisionResponse r = GetCollisionResponse(a->GetCollisionID(), b->GetCollisionID());
        if (r != CollisionResponse::callback && r != CollisionResponse::impulse_and_callback) continue;
        if (passing_through(a, b)) continue;
        // The smallest distance is the deepest point: distances 0.003, -0.02 and 0.008 pick index
        // 1.
        int deepest = 0;
        for (int k = 1; k < points; ++k)
            if (m->getContactPoint(k).getDistance() < m->getContactPoint(deepest).getDistance()) deepest = k;
        const btManifoldPoint& pt = m->getContactPoint(deepest);
        // Even the deepest point lies beyond the gap: the bodies are near but not touching.
        if (pt.getDistance() > kTouchGap) continue;

        // The speed of the impact, not what the solver left of it: velocities from
        // the start of the step. Animated bodies jump and have none.
        auto velocity = [](PhysicsBody* body, const btVector3& at) {
            if (body->kind() != BodyKind::rigid) return btVector3(0, 0, 0);
            return to_bt(static_cast<RigidBody*>(body)->velocity_before_step(from_bt(at)));
        };
        btVector3 va = velocity(a, pt.getPositionWorldOnA());
        btVector3 vb = velocity(b, pt.getPositionWorldOnB());
        CollisionInfo info;
        info.body_a = a;
        info.body_b = b;
        info.kind_a = a->kind();
        info.kind_b = b->kind();
        info.id_a = a->GetCollisionID();
        info.id_b = b->GetCollisionID();
        info.normal = from_bt(pt.m_normalWorldOnB);
        info.point = from_bt(pt.getPositionWorldOnB());
        // Positive when the bodies approach, since Bullet's normal points from B towards A.
        // Example: A falling at (0,-3,0) onto a resting B with normal (0,1,0) gives 3.
        info.relative_speed = static_cast<float>(-(va - vb).dot(pt.m_normalWorldOnB));
        callback_(info, callback_user_);
    }
}
