// Joints between two rigid bodies: ball-and-socket with a cone and a twist
// limit, and hinges with an angle range.
//
// The joint frame's x axis is the ball joint's cone axis and its y axis the
// hinge axis. Ball joint: the angle between the x axes of the two bodies'
// frames stays within [lower, upper]; the second limit keeps the twist about
// that axis within ±(second lower limit). Hinge: the angle by which body A's
// frame is turned about the y axis against body B's frame stays within
// [lower, upper]; hinges have no second limit.
#pragma once

#include <memory>

#include "physics/physics_body.h"

class btTypedConstraint;
class PhysicsJoint;

// Called every period + 1 steps with the joint.
class JointController {
public:
    virtual ~JointController() = default;
    virtual void JointControllerCallback(PhysicsJoint* joint, float time_step) = 0;
};

class PhysicsJoint {
public:
    enum class Type { ball_and_socket, hinge };

    PhysicsJoint(PhysicsSimulator* sim, RigidBody* a, RigidBody* b);
    ~PhysicsJoint();
    PhysicsJoint(const PhysicsJoint&) = delete;
    PhysicsJoint& operator=(const PhysicsJoint&) = delete;

    void SetType(Type t);
    Type GetType() const { return type_; }
    /// One frame in world space for both bodies, taken at their current placement.
    void SetJointFrameWorld(const PhysicsFrame& world);
    /// The frames in the spaces of body A and body B.
    void SetJointFrameA(const PhysicsFrame& local);
    void SetJointFrameB(const PhysicsFrame& local);
    PhysicsFrame GetJointFrameA() const { return frame_a_; }
    PhysicsFrame GetJointFrameB() const { return frame_b_; }

    void SetLowerLimit(float a) { set_limit(&lower_, a); }
    void SetUpperLimit(float a) { set_limit(&upper_, a); }
    void EnableLimit(bool yes) { set_limit(&limit_on_, yes); }
    void SetLowerLimit2(float a) { set_limit(&lower2_, a); }
    void EnableLimit2(bool yes) { set_limit(&limit2_on_, yes); }
    float GetLowerLimit() const { return lower_; }
    float GetUpperLimit() const { return upper_; }
    float GetLowerLimit2() const { return lower2_; }
    bool IsEnableLimit() const { return limit_on_; }
    bool IsEnableLimit2() const { return limit2_on_; }
    /// How far the joint may give: 0 holds it rigid.
    void SetEpsilon(float e);
    /// Solver passes spent on this joint in each step.
    void SetIteration(int n);
    int GetIteration() const { return iterations_; }
    /// An enabled joint acts; a joint is built in the solver when first enabled.
    void Enable(bool yes);
    bool IsEnabled() const { return enabled_; }
    void AddController(JointController* controller, int period);

    RigidBody* body_a() const { return a_; }
    RigidBody* body_b() const { return b_; }

    /// The frames of A and B in world space at the bodies' current placement.
    PhysicsFrame FrameAWorld() const;
    PhysicsFrame FrameBWorld() const;
    /// The limited angle now: ball joint, the cone angle (0..pi); hinge, the signed turn (-pi..pi).
    float Angle() const;
    /// The twist of a ball joint about its cone axis (-pi..pi); 0 for hinges.
    float TwistAngle() const;
    /// How far the current angles lie outside the enabled limits, in radians (0 inside).
    float LimitViolation() const;
    /// Distance between the joint's anchor points on A and on B.
    float Separation() const;

    // Adapter internals, used by the simulator before each step.
    void before_step(float time_step);

private:
    void build();
    void apply_limits();
    // One of the limit settings, then all of them on the constraint.
    template <class T>
    void set_limit(T* setting, T value) {
        *setting = value;
        apply_limits();
    }
    void apply_solver_settings();

    PhysicsSimulator* sim_;
    RigidBody* a_;
    RigidBody* b_;
    Type type_ = Type::ball_and_socket;
    PhysicsFrame frame_a_, frame_b_;
    float lower_ = 0, upper_ = 0, lower2_ = 0;
    bool limit_on_ = false, limit2_on_ = false;
    float epsilon_ = 0;
    int iterations_ = -1;
    bool enabled_ = false;
    std::unique_ptr<btTypedConstraint> constraint_;
    struct Controller {
        JointController* callback;
        int period;
        int count;
    };
    Controller controller_{nullptr, 0, 0};
};
