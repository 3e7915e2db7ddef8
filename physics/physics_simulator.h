// The physics world: sizes, materials, gravity, the collision table and its
// callback, and stepping. The only code that includes Bullet is this adapter
// (physics_simulator.cpp, physics_body.cpp, physics_joint.cpp).
#pragma once

#include <memory>
#include <vector>

#include "physics/physics_body.h"
#include "physics/physics_joint.h"

// Capacities of the world. Rigid bodies, animated bodies and joints beyond them
// are refused (the create call answers null); the other sizes are kept for the
// record, as Bullet grows its own pools.
struct SimulatorSizes {
    int rigid_bodies = 0;
    int animated_bodies = 0;
    int rigid_particles = 0;
    int controllers = 0;
    int overlapped_pairs = 0;
    int geometries = 0;
    int constraints = 0;
    int constraint_sets = 0;
    int constraint_buffer = 0;
    int sensors = 0;
    int terrain_nodes_start = 0;
    int terrain_nodes_grow_by = 0;
};

// What happens when bodies of two collision IDs touch.
enum class CollisionResponse {
    ignore = 0,                // they pass through each other
    impulse = 1,               // they collide (the default of every pair)
    callback = 2,              // reported only, they pass through
    impulse_and_callback = 3,  // they collide and the contact is reported
};

// One reported contact.
struct CollisionInfo {
    PhysicsBody* body_a = nullptr;
    PhysicsBody* body_b = nullptr;
    BodyKind kind_a = BodyKind::rigid, kind_b = BodyKind::rigid;
    int id_a = 0, id_b = 0;
    D3DXVECTOR3 normal{0, 0, 0};  // world space, pointing from B towards A
    D3DXVECTOR3 point{0, 0, 0};   // world-space contact point
    float relative_speed = 0;     // closing speed of A on B along the normal as the step began (positive: closing)
};

using CollisionCallback = void (*)(const CollisionInfo& info, void* user);

class PhysicsSimulator {
public:
    static constexpr int kMaxCollisionIds = 64;
    static constexpr int kMaxMaterials = 256;

    /// A world of the given capacities, falling with gravity.
    static std::unique_ptr<PhysicsSimulator> CreateSimulator(const SimulatorSizes& sizes, const D3DXVECTOR3& gravity);
    ~PhysicsSimulator();
    PhysicsSimulator(const PhysicsSimulator&) = delete;
    PhysicsSimulator& operator=(const PhysicsSimulator&) = delete;

    /// Friction and restitution of material index; two materials meet at the mean of their values.
    bool SetMaterial(int index, float friction, float restitution);
    bool GetMaterial(int index, float* friction, float* restitution) const;
    void SetCollisionCallback(CollisionCallback cb, void* user);
    void SetGravity(const D3DXVECTOR3& g);
    D3DXVECTOR3 Gravity() const { return gravity_; }

    /// Response between two collision IDs (symmetric); false for IDs out of range.
    bool SetCollisionResponse(int id_a, int id_b, CollisionResponse r);
    CollisionResponse GetCollisionResponse(int id_a, int id_b) const;

    /// Null when the world is full. The simulator owns what it creates.
    RigidBody* CreateRigidBody();
    AnimatedBody* CreateAnimatedBody();
    PhysicsJoint* CreateJoint(RigidBody* a, RigidBody* b);

    /// Advances by seconds in steps equal substeps (at least one).
    void Advance(float seconds, int substeps);
    /// Solver passes over the contacts and joints in each step (Bullet's default is 10).
    void SetSolverIterations(int n);
    int SolverIterations() const;
    /// When any of the bodies overlaps the world body (by more than a hair), all of them
    /// pass through it until none does: placed inside it, they are neither thrown out nor
    /// caught on it by the solver. Other pairs keep colliding. True when they overlap.
    bool PassThroughOverlaps(RigidBody* const* bodies, int count, const AnimatedBody* world);
    /// Whether the pair passes through each other until apart.
    bool passing_through(const PhysicsBody* a, const PhysicsBody* b) const;
    /// Drops the contact points the last step left, with the impulses the solver would
    /// start the next step from: after the program has placed the bodies without steps,
    /// the next step finds its contacts afresh.
    void ForgetContacts();

    const SimulatorSizes& sizes() const { return sizes_; }
    int rigid_body_count() const { return static_cast<int>(rigid_.size()); }
    int animated_body_count() const { return static_cast<int>(animated_.size()); }
    int joint_count() const { return static_cast<int>(joints_.size()); }
    /// Contact points kept from the last step, over all touching pairs.
    int contact_point_count() const;
    /// Whether the broadphase holds the pair after the last step: bounds that overlap, so the
    /// narrow test runs on it in every step.
    bool paired(const PhysicsBody* a, const PhysicsBody* b) const;

    // Adapter internals.
    struct Bullet;
    Bullet* bullet() const { return bullet_.get(); }
    void add_to_world(PhysicsBody* body);
    void add_constraint(PhysicsJoint* joint, btTypedConstraint* c);
    void remove_constraint(btTypedConstraint* c);
    struct MaterialValues {
        float friction = 0.5f, restitution = 0.0f;
    };
    const MaterialValues& material(int index) const;

private:
    PhysicsSimulator(const SimulatorSizes& sizes, const D3DXVECTOR3& gravity);
    void report_contacts();
    void release_parted_pairs();
    // Depth (units) of the deepest overlap of two bodies, 0 when apart.
    float overlap_depth(const PhysicsBody* a, const PhysicsBody* b) const;

    SimulatorSizes sizes_;
    D3DXVECTOR3 gravity_;
    std::unique_ptr<Bullet> bullet_;
    MaterialValues materials_[kMaxMaterials];
    CollisionResponse table_[kMaxCollisionIds][kMaxCollisionIds];
    CollisionCallback callback_ = nullptr;
    void* callback_user_ = nullptr;
    int last_joint_group_ = 0;
    std::vector<std::unique_ptr<RigidBody>> rigid_;
    std::vector<std::unique_ptr<AnimatedBody>> animated_;
    std::vector<std::unique_ptr<PhysicsJoint>> joints_;
    struct PassingGroup {
        std::vector<const PhysicsBody*> rigid;
        const PhysicsBody* animated;
    };
    std::vector<PassingGroup> passing_;
};
