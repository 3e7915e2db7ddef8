// The physics world and the fifteen-body ragdoll of the character: building the
// world (ragdoll_world.cpp), the per-frame control and impacts
// (ragdoll_control.cpp), and blending with the animation into the pose
// (ragdoll_pose.cpp).
#pragma once

#include <memory>
#include <random>
#include <vector>

#include "framework/maths/d3dx_math.h"
#include "physics/mouse_data.h"
#include "physics/physics_settings.h"
#include "physics/physics_simulator.h"
#include "physics/ragdoll_bone.h"
#include "physics/ragdoll_frame.h"
#include "physics/ragdoll_sounds.h"
#include "physics/skin_bodies.h"

class RenderDevice;
class CCharacterMesh;

constexpr int kRagdollJointCount = 14;
constexpr int kRagdollWorldBodyCount = 22;

// Per ragdoll body: what it touched in the last steps and whether that sounded.
struct RagdollContact {
    int current_id = 0;            // collision ID touched in the last simulation steps, 0 for none
    int latched_id = 0;            // the ID that last sounded; non-zero while the contact lasts
    float release_timer = 0.0f;    // seconds since the latched contact ended
    int grab_contact_mark = 0;     // the held body touched something
    PhysicsBody* touched = nullptr;  // the world body last touched
};

// The controllers every body and joint carries; they leave the simulation alone.
class WobRigidBodyControllerCallback : public RigidBodyController {
public:
    void RigidBodyControllerCallback(RigidBody*, float) override {}
};
class WobJointControllerCallback : public JointController {
public:
    void JointControllerCallback(PhysicsJoint*, float) override {}
};

class Wobbleto_Ragdoll {
public:
    /// Builds the world; the mesh (null allowed) gives the rest height and the bind pose of the intermediate frames.
    explicit Wobbleto_Ragdoll(RenderDevice* device, CCharacterMesh* mesh = nullptr,
                              const PhysicsSettings& settings = default_physics_settings());
    virtual ~Wobbleto_Ragdoll();
    Wobbleto_Ragdoll(const Wobbleto_Ragdoll&) = delete;
    Wobbleto_Ragdoll& operator=(const Wobbleto_Ragdoll&) = delete;

    /// The frame's time and the desktop view, for every call until the next frame's.
    void SetFrame(const RagdollFrameInput& frame) { frame_ = frame; }
    const RagdollFrameInput& Frame() const { return frame_; }
    /// What the calls since the last take ask of the shared state; the record starts afresh.
    RagdollRequests TakeRequests();

    /// Per frame, in the render step: contact sounds, mouse control, then blending and
    /// bone output into the mesh's pose (a null mesh: the bodies are neither pinned nor shown).
    /// The character, at character_position before, moves with the pelvis or the root
    /// motion: a request to move it.
    void Update(CCharacterMesh* mesh, const mouse_data& mouse, const D3DXVECTOR3& character_position);
    /// How fast the fastest point of any body's drawn extent moved on the desktop over the
    /// frame before the last fade-out request, pixels a second: the body's move plus its
    /// turn times its reach, seen at the character's depth.
    float VisibleSpeed() const { return visible_speed_; }
    // 1 when the thrown ragdoll has come to rest (3 s without visible motion), which asks
    // to stop the simulation. Called once a frame: it measures the frame's motion.
    // (Virtual so that the sequencer's tests can stand in.)
    virtual int FadeOutRequest();
    // Asks to move the character to the start point (90 % of the width, 80 % of the height).
    virtual void PlaceCharacterAtStart();
    /// The start point on the plane of the character's depth.
    D3DXVECTOR3 StartPosition() const;
    // Places the floor from the desktop size (once, by the home capture).
    void PlaceFloor();
    // Advances the simulator by step seconds in the settings' substeps, or the given
    // number. The first advance after frames without one starts from the placed bodies,
    // without old contacts.
    void Advance(float step) { Advance(step, settings_.substeps); }
    void Advance(float step, int substeps);
    // True while the simulation shows nowhere: the animation leads (weight 0), nothing is held
    // or thrown and no obstacle is being dragged. Each frame then puts the bodies back on the
    // skeleton, still, so an advance in between changes nothing and can be left out; a grab
    // starts the simulation from that pose.
    bool PinnedToAnimation() const;
    // Gravity factor k: gravity becomes (0, k * -9.8, 0).
    void SetGravityFactor(float k);
    // Moves an obstacle body (0..12) to follow its window.
    void MoveObstacle(int body, const D3DXVECTOR3& position, bool dragging);
    /// The collision callback: one contact between a ragdoll body and a world body.
    void OnCollision(const CollisionInfo& info);
    /// Where impact and grab sounds go; null plays nothing.
    void SetSounds(RagdollSounds* sounds) { sounds_ = sounds ? sounds : &silence_; }

    const PhysicsSettings& settings() const { return settings_; }
    // The world, indexed as in the tables.
    PhysicsSimulator* simulator() const { return simulator_.get(); }
    RigidBody* rigid_bodies[kRagdollBodyCount] = {};
    AnimatedBody* world_bodies[kRagdollWorldBodyCount] = {};
    PhysicsJoint* joints[kRagdollJointCount] = {};

    RagdollBone bones[kRagdollBodyCount];
    // The bodies each skin vertex of the mesh built with moves with: a click picks the body
    // of the drawn skin under it (the boxes of the bone records only without a skin).
    std::vector<VertexBodies> skin_bodies;
    RagdollContact contacts[kRagdollBodyCount];

    // Flags and timers of the control
    int picked_body = -1;
    int grab_active = 0;
    int released = 0;
    int grab_contact = 0;
    float rest_timer = 0.0f;
    float time_since_grab = 0.0f;

    // Tuning, from the settings
    float gravity_factor = 9.0f;
    float mass_scale;
    float character_friction;
    float character_restitution;
    float wall_friction;
    float wall_restitution;
    float m_V_Scale;
    float physics_weight = 0.0f;
    D3DXVECTOR3 gravity{0, 0, 0};

    // The fixed rotations the alignment matrices are made from.
    struct FixedRotations {
        D3DXMATRIX x_pos_half, x_neg_half;
        D3DXMATRIX y_pos_half, y_neg_half, y_pos_pi, y_neg_pi;
        D3DXMATRIX z_pos_half, z_neg_half, z_pos_pi;
    } rotations;
    // Bind-pose local matrices of the intermediate frames 3, 4, 16, 18, 19.
    D3DXMATRIX intermediate_bind[5];

private:
    int obstacle_drag_frames_ = 0;  // frames left in which a dragged obstacle may hit the ragdoll
    bool pinned_last_frame_ = false;  // pinned when the previous update began
    bool advanced_since_update_ = false;
    // The pose was put on the bodies in a frame without an advance: the contacts the last
    // advance kept belong to another placement.
    bool placed_without_advance_ = false;
    void build_world(CCharacterMesh* mesh);
    void build_ragdoll_bodies(const D3DXVECTOR3& origin);
    void build_ragdoll_joints(const D3DXVECTOR3& origin);
    void build_world_bodies();
    void build_bone_records();

    static void collision_callback(const CollisionInfo& info, void* self);
    void contact_sounds(bool after_pinned_frame, const D3DXVECTOR3& character_position);
    void mouse_control(const mouse_data& mouse);
    void pull_held_body(const D3DXVECTOR3& cursor_point);
    void blend_with_animation(CCharacterMesh* mesh);
    void output_bones(CCharacterMesh* mesh, D3DXVECTOR3 character_position);
    // Desktop pixels a unit at the character's depth.
    float pixels_per_unit() const;
    void measure_visible_motion();
    D3DXVECTOR3 seen_pos_[kRagdollBodyCount];  // each body where the last fade-out request saw it
    D3DXQUATERNION seen_rot_[kRagdollBodyCount];
    bool seen_ = false;
    float visible_speed_ = 0.0f;

    RenderDevice* device_;
    PhysicsSettings settings_;
    RagdollFrameInput frame_;
    RagdollRequests requests_;
    std::unique_ptr<PhysicsSimulator> simulator_;
    WobRigidBodyControllerCallback rigid_controller_;
    WobJointControllerCallback joint_controller_;
    RagdollSounds silence_;
    RagdollSounds* sounds_ = &silence_;

    D3DXVECTOR3 grab_normal_{0, 0, 0};  // last contact normal of the held body
    D3DXVECTOR3 grab_offset_{0, 0, 0};  // cursor point minus body position when grabbed
    float grab_depth_ = 0.0f;           // z of the cursor point when grabbed
    float spin_sign_ = -1.0f;           // negated at every grab
    D3DXVECTOR3 previous_character_position_{0, 0, 0};
    D3DXVECTOR3 previous_pelvis_position_{0, 0, 0};
    D3DXQUATERNION pelvis_rotation_{0, 0, 0, 1};  // smoothed pelvis bone rotation
    bool pelvis_rotation_seeded_ = false;
    static constexpr float kPelvisSmoothing = 0.3f;
    std::minstd_rand flick_random_{1};  // the flick of a dragged obstacle
};
