/*
 * Computes the matrices that tie each of the fifteen ragdoll bodies in kRagdollBodies to its
 * skeleton frame. ragdoll_frame_bind turns a body's table placement into the combined matrix its
 * frame must have. ragdoll_body_from_frame goes the other way, from a frame's combined matrix back
 * to the body. Both directions share ragdoll_alignment and the centre offset, so in the bind pose
 * the second exactly returns the first's placement.
 */
#include "tools/gen_character/ragdoll_rig.h"

namespace {

// The ragdoll builds its rotations from these single-precision angles.
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

D3DXMATRIX rot_x(float a) { D3DXMATRIX m; return *D3DXMatrixRotationX(&m, a); }
D3DXMATRIX rot_y(float a) { D3DXMATRIX m; return *D3DXMatrixRotationY(&m, a); }
D3DXMATRIX rot_z(float a) { D3DXMATRIX m; return *D3DXMatrixRotationZ(&m, a); }

}  // namespace

D3DXMATRIX ragdoll_alignment(int body) {
    // Index ranges pick the alignment: 0 is the pelvis, 1-2 the chest and head, 3-6 the arm
    // segments, 7 and 8 the hands, and 9 onward the legs and feet.
    if (body == 0) return rot_y(-kHalfPi);
    if (body <= 2) return rot_z(kHalfPi);
    if (body <= 6) return rot_z(-kHalfPi) * rot_y(kPi);
    if (body == 7) return rot_y(kPi) * rot_x(-kHalfPi);
    if (body == 8) return rot_x(kHalfPi);
    return rot_z(-kHalfPi);
}

D3DXMATRIX ragdoll_body_placement(int body) {
    const RagdollBodyRig& b = kRagdollBodies[body];
    // The body's rotation is the quaternion (0, 0, sin(a/2), cos(a/2)).
    D3DXQUATERNION q(0, 0, std::sin(b.angle * 0.5f), std::cos(b.angle * 0.5f));
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    m._41 = b.position.x;
    m._42 = b.position.y;
    m._43 = b.position.z;
    return m;
}

D3DXMATRIX ragdoll_frame_bind(int body) {
    D3DXMATRIX placement = ragdoll_body_placement(body);
    D3DXVECTOR3 carried, offset = kRagdollBodies[body].centre_offset;
    D3DXVec3TransformNormal(&carried, &offset, &placement);
    // The offset is rotated by the placement but not translated, then subtracted. For example, the
    // head at y 5.5 with offset (0,1,0) and angle 0 gets a frame origin at y 4.5.
    placement._41 -= carried.x;
    placement._42 -= carried.y;
    placement._43 -= carried.z;
    return ragdoll_alignment(body) * placement;
}

D3DXMATRIX ragdoll_body_from_frame(int body, const D3DXMATRIX& frame_combined) {
    D3DXMATRIX inverse_alignment, target;
    D3DXMATRIX alignment = ragdoll_alignment(body);
    D3DXMatrixInverse(&inverse_alignment, nullptr, &alignment);
    target = inverse_alignment * frame_combined;
    D3DXVECTOR3 centre, offset = kRagdollBodies[body].centre_offset;
    // Removing the alignment leaves the body's rotation. The offset carried through that matrix
    // then adds back what ragdoll_frame_bind subtracted, recovering the body centre.
    D3DXVec3TransformCoord(&centre, &offset, &target);
    target._41 = centre.x;
    target._42 = centre.y;
    target._43 = centre.z;
    return target;
}
