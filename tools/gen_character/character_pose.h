// A pose of the character in words a animator would use (lean, turn, arm down, knee
// bend, foot here), turned into the local matrices of every frame. Rotations are given
// about the character's own axes in the bind pose: +x its left, +y up, -z its front.
#pragma once

#include <vector>

#include "framework/maths/d3dx_math.h"
#include "tools/gen_character/skeleton.h"

struct ArmPose {
    float shrug = 0;      // clavicle up
    float down = 1.2f;    // arm lowered from the horizontal
    float forward = 0;    // arm swung forwards (negative: backwards)
    float twist = 0.75f;  // upper arm turned about its own axis (the paddle shows its face)
    float elbow = 0.25f;  // elbow bend, forearm forwards
    float wrist_twist = 0.45f; // paddle turned about the forearm
    float wrist_bend = 0;      // paddle tipped up (palm side)
};

struct FootPose {
    D3DXVECTOR3 ankle{0, 0, 0};  // ankle position in clip space
    float pitch = 0;             // toes up
    float yaw = 0;               // toes turned to the screen's left, relative to the body
    float roll = 0;
};

struct Pose {
    D3DXVECTOR3 root{0, 0, 0};   // top bone translation: travel and height
    float yaw = 0;               // whole body turned to the screen's left
    float lean = 0;              // whole body tipped forwards
    float tilt = 0;              // whole body tipped to the screen's left
    float chest_bend = 0, chest_turn = 0, chest_tilt = 0;
    float neck_bend = 0;
    float head_nod = 0, head_turn = 0, head_tilt = 0;
    ArmPose arm_r, arm_l;
    FootPose foot_r, foot_l;
    float knee_out = 0.1f;       // knees pointing outwards from the toes' direction
};

// Bind-pose positions the poses are built around.
struct RigLandmarks {
    D3DXVECTOR3 hip_r, hip_l;       // thigh pivots
    D3DXVECTOR3 ankle_r, ankle_l;   // foot pivots
    float sole_y;                   // floor under the bind pose
};
RigLandmarks rig_landmarks(const Skeleton& skeleton);

// A standing pose facing the viewer: feet under the hips, arms relaxed.
Pose standing_pose(const Skeleton& skeleton);

// Local matrix of every named frame (by frame index) for the pose.
std::vector<D3DXMATRIX> pose_locals(const Skeleton& skeleton, const Pose& pose);

// Combined matrices (root at the origin) of every named frame for the pose.
std::vector<D3DXMATRIX> pose_combined(const Skeleton& skeleton, const std::vector<D3DXMATRIX>& locals);

// Blend of two poses: a + (b - a) * t, angles and positions alike.
Pose blend_poses(const Pose& a, const Pose& b, float t);

// Catmull-Rom spline through p1 (t = 0) and p2 (t = 1), p0 and p3 its neighbours.
Pose spline_poses(const Pose& p0, const Pose& p1, const Pose& p2, const Pose& p3, float t);
