// Bodies of the physics world: rigid bodies that the simulation moves, animated
// bodies that only the program moves, and the one geometry each of them carries.
// Vectors and matrices use the character code's conventions (row vectors, a
// rotation's three stored vectors are the images of the x, y and z axes).
#pragma once

#include <memory>
#include <vector>

#include "framework/maths/d3dx_math.h"

class btRigidBody;
class btCollisionShape;
struct btDefaultMotionState;
class PhysicsSimulator;
class RigidBody;

// A rotation and a position; rot[i] is the image of axis i.
struct PhysicsFrame {
    D3DXVECTOR3 rot[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    D3DXVECTOR3 pos{0, 0, 0};
};

enum class BodyKind { rigid, animated };

// The shape of a body: one box, sphere or capsule centred on the body.
class PhysicsGeometry {
public:
    enum class Shape { none, box, sphere, capsule };

    /// Box of full width, height and depth along the body's x, y, z.
    void SetBoxSize(float width, float height, float depth);
    void SetSphereDiameter(float diameter);
    /// The "cylinder" of the world tables is a capsule: a segment of that height
    /// along the body's y axis, capped by half-spheres of the diameter.
    void SetCylinder(float diameter, float height);
    void SetMaterialIndex(int index);

    Shape shape() const { return shape_; }
    D3DXVECTOR3 size() const { return size_; }  // box sizes; diameter, height, 0 for the others
    int material_index() const { return material_; }

private:
    friend class PhysicsBody;
    explicit PhysicsGeometry(class PhysicsBody* owner) : owner_(owner) {}
    void replace_shape(Shape shape, const D3DXVECTOR3& size);

    class PhysicsBody* owner_;
    Shape shape_ = Shape::none;
    D3DXVECTOR3 size_{0, 0, 0};
    int material_ = 0;
};

// What rigid and animated bodies share: placement, geometry, collision ID.
class PhysicsBody {
public:
    virtual ~PhysicsBody();
    PhysicsBody(const PhysicsBody&) = delete;
    PhysicsBody& operator=(const PhysicsBody&) = delete;

    BodyKind kind() const { return kind_; }
    /// The body's one geometry; null when it has one already (a body carries one shape).
    PhysicsGeometry* AddGeometry();
    PhysicsGeometry* geometry() const { return geometry_.get(); }
    /// Brings a new or changed shape into the collision world and refreshes its bounds.
    /// A body enters the world here, so that it is never simulated without its shape.
    void UpdateBoundingInfo();

    void SetCollisionID(int id) { collision_id_ = id; }
    int GetCollisionID() const { return collision_id_; }

    void SetPos(const D3DXVECTOR3& p);
    D3DXVECTOR3 GetPos() const;
    void SetRotation(const D3DXQUATERNION& q);
    /// Sets the rotation from its three stored vectors.
    void SetRotation(const D3DXVECTOR3 rot[3]);
    D3DXQUATERNION GetRotationQ() const;
    /// The rotation's three stored vectors.
    void GetRotationM3(D3DXVECTOR3 out[3]) const;
    /// Rotation and position as one row-vector matrix (translation in the fourth row).
    D3DXMATRIX GetTransform() const;

    bool in_world() const { return in_world_; }
    PhysicsSimulator* sim() const { return sim_; }
    btRigidBody* bullet_body() const { return body_.get(); }

protected:
    PhysicsBody(PhysicsSimulator* sim, BodyKind kind);
    virtual void placement_changed() {}
    void apply_material();

    PhysicsSimulator* sim_;
    BodyKind kind_;
    std::unique_ptr<btDefaultMotionState> motion_;
    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<btCollisionShape> shape_;
    std::unique_ptr<PhysicsGeometry> geometry_;
    int collision_id_ = 0;
    bool in_world_ = false;

    friend class PhysicsGeometry;
    friend class PhysicsSimulator;
};

// Called every period + 1 steps with the body; may set its force and torque.
class RigidBodyController {
public:
    virtual ~RigidBodyController() = default;
    virtual void RigidBodyControllerCallback(RigidBody* body, float time_step) = 0;
};

class RigidBody : public PhysicsBody {
public:
    explicit RigidBody(PhysicsSimulator* sim);

    /// Bodies joined to this one through other bodies' joints collide with it when on
    /// (the default is off). Two bodies that share a joint never collide.
    void CollideConnected(bool yes) { collide_connected_ = yes; }
    bool collide_connected() const { return collide_connected_; }
    /// Bodies chained by joints share a group number.
    int joint_group() const { return joint_group_; }
    void set_joint_group(int g) { joint_group_ = g; }

    /// Principal moments of inertia about the body's x, y, z axes.
    void SetInertiaTensor(const D3DXVECTOR3& moments);
    void SetMass(float mass);
    float GetMass() const { return mass_; }
    /// Fractions of the linear and angular velocity lost in each simulation step.
    void SetLinearDamping(float fraction);
    void SetAngularDamping(float fraction);
    float GetLinearDamping() const { return linear_damping_; }
    float GetAngularDamping() const { return angular_damping_; }
    /// Speed below which the body may fall asleep; 0 keeps it awake for ever.
    void SetSleepingParameter(float p);

    void SetVelocity(const D3DXVECTOR3& v);
    D3DXVECTOR3 GetVelocity() const;
    D3DXVECTOR3 GetAngularVelocity() const;
    /// Angular momentum in world space (world inertia times angular velocity).
    void SetAngularMomentum(const D3DXVECTOR3& l);
    D3DXVECTOR3 GetAngularMomentum() const;
    /// A force and torque that act in every step until they are changed.
    void SetForce(const D3DXVECTOR3& f) { force_ = f; }
    D3DXVECTOR3 GetForce() const { return force_; }
    void SetTorque(const D3DXVECTOR3& t) { torque_ = t; }
    D3DXVECTOR3 GetTorque() const { return torque_; }

    void AddController(RigidBodyController* controller, int period);

    // Adapter internals, used by the simulator around each step.
    void before_step(float time_step);
    /// Velocity of a world point of the body as it was when the last step began.
    D3DXVECTOR3 velocity_before_step(const D3DXVECTOR3& point) const;

private:
    void placement_changed() override;
    void apply_damping(float time_step);

    struct Controller {
        RigidBodyController* callback;
        int period;
        int count;
    };
    float mass_ = 1.0f;
    D3DXVECTOR3 inertia_{1, 1, 1};
    float linear_damping_ = 0.0f, angular_damping_ = 0.0f;
    float damping_step_ = 0.0f;  // step length the Bullet damping was computed for
    bool collide_connected_ = false;
    int joint_group_ = 0;
    D3DXVECTOR3 force_{0, 0, 0}, torque_{0, 0, 0};
    D3DXVECTOR3 step_linear_{0, 0, 0}, step_angular_{0, 0, 0}, step_centre_{0, 0, 0};
    std::vector<Controller> controllers_;
};

// A body that the program places; the simulation never moves it.
class AnimatedBody : public PhysicsBody {
public:
    explicit AnimatedBody(PhysicsSimulator* sim);

private:
    void placement_changed() override;
};

// Principal moments of inertia of the three shapes, for SetInertiaTensor.
// The box is weighed as a cube twice its largest side, which makes thin parts
// turn as sluggishly as thick ones and keeps chains of light bodies calm; the
// ragdoll's tuning (the chest's spin while held) was chosen against this rule.
D3DXVECTOR3 BoxInertiaTensor(float width, float height, float depth, float mass);
D3DXVECTOR3 SphereInertiaTensor(float diameter, float mass);
// A solid cylinder of that diameter and height along y.
D3DXVECTOR3 CylinderInertiaTensor(float diameter, float height, float mass);
