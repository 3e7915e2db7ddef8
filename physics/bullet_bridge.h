// Private to the physics adapter: the Bullet world behind PhysicsSimulator and
// the conversions between the character code's types and Bullet's.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "physics/physics_simulator.h"

// Collision filter groups: rigid bodies meet everything, animated bodies only rigid ones.
constexpr int kRigidGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kAnimatedGroup = btBroadphaseProxy::KinematicFilter;

// The dispatcher asks the collision table whether a pair collides at all and
// whether its contacts push the bodies apart.
class TableDispatcher : public btCollisionDispatcher {
public:
    TableDispatcher(btCollisionConfiguration* config, const PhysicsSimulator* sim)
        : btCollisionDispatcher(config), sim_(sim) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
    bool needsResponse(const btCollisionObject* a, const btCollisionObject* b) override;

private:
    const PhysicsSimulator* sim_;
};

// Pools for a world of a few dozen bodies: Bullet's defaults hold 4096 manifolds and
// algorithms (megabytes written at start); a full pool falls back to the heap.
inline btDefaultCollisionConstructionInfo small_world_pools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 128;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 128;
    return info;
}

struct PhysicsSimulator::Bullet {
    explicit Bullet(const PhysicsSimulator* sim)
        : config(small_world_pools()), dispatcher(&config, sim), world(&dispatcher, &broadphase, &solver, &config) {}
    btDefaultCollisionConfiguration config;
    TableDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
};

inline btVector3 to_bt(const D3DXVECTOR3& v) { return btVector3(v.x, v.y, v.z); }
inline D3DXVECTOR3 from_bt(const btVector3& v) {
    return D3DXVECTOR3(static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z()));
}
inline btQuaternion to_bt(const D3DXQUATERNION& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline D3DXQUATERNION from_bt(const btQuaternion& q) {
    return D3DXQUATERNION(static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()),
                          static_cast<float>(q.w()));
}
// A stored vector is the image of an axis: a column of Bullet's basis.
inline btMatrix3x3 basis_from_rows(const D3DXVECTOR3 rot[3]) {
    return btMatrix3x3(rot[0].x, rot[1].x, rot[2].x, rot[0].y, rot[1].y, rot[2].y, rot[0].z, rot[1].z, rot[2].z);
}
inline void rows_from_basis(const btMatrix3x3& m, D3DXVECTOR3 rot[3]) {
    for (int i = 0; i < 3; ++i) rot[i] = from_bt(m.getColumn(i));
}
inline btTransform to_bt(const PhysicsFrame& f) { return btTransform(basis_from_rows(f.rot), to_bt(f.pos)); }
inline PhysicsFrame from_bt(const btTransform& t) {
    PhysicsFrame f;
    rows_from_basis(t.getBasis(), f.rot);
    f.pos = from_bt(t.getOrigin());
    return f;
}
