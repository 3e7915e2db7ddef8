// Blending the simulated bodies with the animated skeleton by the physics
// weight w, and writing the bodies back into the model's displayed pose.
// w = 0 pins the ragdoll to the animation; w = 1 leaves the simulation alone.
#include <algorithm>

#include "model/character_mesh.h"
#include "model/mesh_hierarchy.h"
#include "physics/ragdoll_tables.h"
#include "physics/wobbleto_ragdoll.h"

namespace {

constexpr float kPoseFromPhysics = 0.4f;  // below this weight the pose follows the animation
constexpr int kHighestFrame = 27;         // the largest frame index of the tables

D3DXVECTOR3 vec(const TableVec& v) { return D3DXVECTOR3(v.x, v.y, v.z); }

D3DXQUATERNION rotation_of(const D3DXMATRIX& m) {
    D3DXQUATERNION q;
    D3DXQuaternionRotationMatrix(&q, &m);
    D3DXQuaternionNormalize(&q, &q);
    return q;
}

D3DXMATRIX matrix_of(const D3DXQUATERNION& q, const D3DXVECTOR3& pos) {
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    m._41 = pos.x;
    m._42 = pos.y;
    m._43 = pos.z;
    return m;
}

D3DXVECTOR3 position_of(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }

D3DXQUATERNION slerp(const D3DXQUATERNION& a, const D3DXQUATERNION& b, float t) {
    D3DXQUATERNION q;
    D3DXQuaternionSlerp(&q, &a, &b, t);
    D3DXQuaternionNormalize(&q, &q);
    return q;
}

D3DXMATRIX inverse_or_identity(const D3DXMATRIX& m) {
    D3DXMATRIX inv;
    if (!D3DXMatrixInverse(&inv, nullptr, &m)) D3DXMatrixIdentity(&inv);
    return inv;
}

// Rebuilds a rotation with unit-length axes (the pose must not scale the skin).
D3DXMATRIX with_unit_axes(D3DXMATRIX m) {
    for (int r = 0; r < 3; ++r) {
        D3DXVECTOR3 axis(m(r, 0), m(r, 1), m(r, 2));
        D3DXVec3Normalize(&axis, &axis);
        m(r, 0) = axis.x;
        m(r, 1) = axis.y;
        m(r, 2) = axis.z;
    }
    return m;
}

bool has_ragdoll_frames(const CCharacterMesh* mesh) { return mesh && mesh->named_frame_count > kHighestFrame; }

}  // namespace

void Wobbleto_Ragdoll::blend_with_animation(CCharacterMesh* mesh) {
    const float w = physics_weight;
    // Both limits on: the twist limit then also holds the joints built without it.
    for (PhysicsJoint* j : joints) {
        j->EnableLimit(true);
        j->EnableLimit2(true);
    }
    for (RigidBody* b : rigid_bodies) {
        b->SetTorque(b->GetTorque() * w);
        b->SetForce(b->GetForce() * w);
        b->SetAngularMomentum(b->GetAngularMomentum() * w);
        b->SetVelocity(b->GetVelocity() * w);
    }
    if (!has_ragdoll_frames(mesh)) return;
    for (int k = 0; k < kRagdollBodyCount; ++k) {
        D3DXMATRIX combined;
        mesh->GetFrameCombined(&combined, kBodyFrames[k]);
        D3DXMATRIX target = bones[k].alignment_inverse * combined;
        D3DXVECTOR3 offset = vec(kBodyCentreOffsets[k]), target_pos;
        D3DXVec3TransformCoord(&target_pos, &offset, &target);
        RigidBody* b = rigid_bodies[k];
        b->SetRotation(slerp(rotation_of(target), b->GetRotationQ(), w));
        b->SetPos(target_pos + (b->GetPos() - target_pos) * w);
    }
}

void Wobbleto_Ragdoll::output_bones(CCharacterMesh* mesh, D3DXVECTOR3 character_position) {
    const float w = physics_weight;
    const bool posing = has_ragdoll_frames(mesh);

    // The character goes where the pelvis goes, in the measure of the weight;
    // the rest of the way by the animation's root motion.
    D3DXVECTOR3 pelvis = rigid_bodies[0]->GetPos();
    D3DXVECTOR3 d = w < kPoseFromPhysics ? D3DXVECTOR3(0, 0, 0) : pelvis - previous_pelvis_position_;
    previous_pelvis_position_ = pelvis;
    D3DXVECTOR3 r = posing ? mesh->root_motion : D3DXVECTOR3(0, 0, 0);
    character_position += d * w + r * (1.0f - w);
    requests_.move_character = true;
    requests_.character_position = character_position;

    blend_with_animation(mesh);
    if (posing && mesh->root) {
        D3DXMATRIX& root_local = mesh->root->pose_local;
        root_local._41 = character_position.x;
        root_local._42 = character_position.y;
        root_local._43 = character_position.z;
    }

    for (int k = 0; k < kRagdollBodyCount; ++k) bones[k].world = rigid_bodies[k]->GetTransform();
    if (!posing) return;

    D3DXMATRIX frame_matrix[kRagdollBodyCount];
    // Pelvis: the animation below the threshold, else the body; smoothed so that a
    // jolt of the simulation does not shake the whole figure.
    D3DXMATRIX pelvis_m;
    if (w < kPoseFromPhysics) mesh->GetFrameCombined(&pelvis_m, kBodyFrames[0]);
    else pelvis_m = bones[0].alignment * bones[0].world;
    // The first output starts the smoothing where the pelvis is, not at the identity.
    if (!pelvis_rotation_seeded_) pelvis_rotation_ = rotation_of(pelvis_m);
    pelvis_rotation_seeded_ = true;
    pelvis_rotation_ = slerp(pelvis_rotation_, rotation_of(pelvis_m), kPelvisSmoothing);
    frame_matrix[0] = with_unit_axes(matrix_of(pelvis_rotation_, position_of(pelvis_m)));

    for (int k = 1; k < kRagdollBodyCount; ++k) {
        D3DXMATRIX parent;
        mesh->GetFramePoseCombined(&parent, kBodyParentFrames[k]);
        D3DXMATRIX local = bones[k].world * inverse_or_identity(parent);
        frame_matrix[k] = bones[k].alignment * local;
    }

    D3DXMATRIX intermediate[5];
    for (int i = 0; i < 5; ++i) {
        D3DXMATRIX current;
        mesh->GetFrameLocal(&current, kIntermediateFrames[i]);
        const D3DXMATRIX& bind = intermediate_bind[i];
        D3DXQUATERNION q = slerp(rotation_of(current), rotation_of(bind), w);
        D3DXVECTOR3 pos = position_of(current) + (position_of(bind) - position_of(current)) * w;
        intermediate[i] = matrix_of(q, pos);
    }

    for (int k = 0; k < kRagdollBodyCount; ++k) mesh->SetFramePoseRotation(kBodyFrames[k], &frame_matrix[k]);
    for (int i = 0; i < 5; ++i) mesh->SetFramePoseRotation(kIntermediateFrames[i], &intermediate[i]);
}
