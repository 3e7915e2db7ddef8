/*
 * Turns a Pose of angles, offsets and ankle targets into local matrices for every skeleton frame,
 * and composes them into world matrices. pose_locals builds a world-axis delta rotation per frame.
 * Body and arm angles feed it directly, the right arm through the left arm's formulas mirrored.
 * Each leg uses a two-bone reach that puts the ankle on its target with the knee towards a pole.
 * Each delta is applied about the frame's bind pivot and re-expressed in the parent's bind space.
 * blend_poses and spline_poses interpolate Poses field by field as plain floats.
 */
#include "tools/gen_character/character_pose.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// D3DX uses row vectors, so in a product A * B the matrix A acts first; every composition below
// reads left to right.
D3DXMATRIX rx(float a) { D3DXMATRIX m; return *D3DXMatrixRotationX(&m, a); }
D3DXMATRIX ry(float a) { D3DXMATRIX m; return *D3DXMatrixRotationY(&m, a); }
D3DXMATRIX rz(float a) { D3DXMATRIX m; return *D3DXMatrixRotationZ(&m, a); }
D3DXMATRIX translation(const D3DXVECTOR3& t) { D3DXMATRIX m; return *D3DXMatrixTranslation(&m, t.x, t.y, t.z); }
D3DXMATRIX inverse(const D3DXMATRIX& m) { D3DXMATRIX i; D3DXMatrixInverse(&i, nullptr, &m); return i; }
D3DXVECTOR3 position_of(const D3DXMATRIX& m) { return {m._41, m._42, m._43}; }
D3DXMATRIX rotation_only(D3DXMATRIX m) { m._41 = m._42 = m._43 = 0; return m; }
D3DXVECTOR3 apply(const D3DXVECTOR3& v, const D3DXMATRIX& m) { D3DXVECTOR3 o; D3DXVec3TransformCoord(&o, &v, &m); return o; }
D3DXVECTOR3 turn(const D3DXVECTOR3& v, const D3DXMATRIX& m) { D3DXVECTOR3 o; D3DXVec3TransformNormal(&o, &v, &m); return o; }
D3DXVECTOR3 unit(const D3DXVECTOR3& v) { D3DXVECTOR3 o; D3DXVec3Normalize(&o, &v); return o; }
D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { D3DXVECTOR3 o; D3DXVec3Cross(&o, &a, &b); return o; }
float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return D3DXVec3Dot(&a, &b); }
float length(const D3DXVECTOR3& v) { return D3DXVec3Length(&v); }

// Reflection through the x = 0 plane: turns a left-side rotation into the right side's.
D3DXMATRIX mirrored(const D3DXMATRIX& m) {
    D3DXMATRIX s;
    D3DXMatrixScaling(&s, -1, 1, 1);
    // Conjugating by the x flip keeps rotations about x and negates those about y and z: rz(0.3)
    // becomes rz(-0.3).
    return s * m * s;
}

// Rotation taking the orthonormal basis (u, p, u x p) onto (v, q, v x q).
D3DXMATRIX basis_rotation(const D3DXVECTOR3& u, const D3DXVECTOR3& p, const D3DXVECTOR3& v, const D3DXVECTOR3& q) {
    D3DXVECTOR3 w = cross(u, p), r = cross(v, q);
    D3DXMATRIX s(u.x, u.y, u.z, 0, p.x, p.y, p.z, 0, w.x, w.y, w.z, 0, 0, 0, 0, 1);
    D3DXMATRIX t(v.x, v.y, v.z, 0, q.x, q.y, q.z, 0, r.x, r.y, r.z, 0, 0, 0, 0, 1);
    D3DXMATRIX st;
    D3DXMatrixTranspose(&st, &s);
    // The transpose of s carries u, p and u x p onto the x, y and z axes, and t carries those onto
    // v, q and v x q. The inputs must be orthonormal.
    return st * t;
}

D3DXVECTOR3 orthogonal_part(const D3DXVECTOR3& v, const D3DXVECTOR3& axis) { return unit(v - axis * dot(v, axis)); }

// Upper arm, forearm and hand deltas of a left arm.
void left_arm_deltas(const ArmPose& a, D3DXMATRIX* clavicle, D3DXMATRIX* upper, D3DXMATRIX* fore, D3DXMATRIX* hand) {
    *clavicle = rz(a.shrug);
    *upper = rx(a.twist) * rz(-a.down) * rx(a.forward);
    *fore = ry(a.elbow);
    *hand = rx(a.wrist_twist) * rz(a.wrist_bend);
}

struct LegSolution {
    D3DXMATRIX thigh_world, shin_delta;  // thigh rotation in world, knee rotation relative to the thigh
};

// Two-bone reach from the hip to the ankle target with the knee towards `pole`.
LegSolution solve_leg(const D3DXVECTOR3& hip_bind, const D3DXVECTOR3& knee_bind, const D3DXVECTOR3& ankle_bind,
                      const D3DXVECTOR3& hip, const D3DXVECTOR3& ankle, const D3DXVECTOR3& pole) {
    // a and b are the bind thigh and shin; d is the hip-to-target vector whose length the chain
    // must match.
    D3DXVECTOR3 a = knee_bind - hip_bind, b = ankle_bind - knee_bind, d = ankle - hip;
    float want = length(d);
    // Chain length with the knee bent by k about x. The bisection assumes this length shrinks as k
    // grows over [0, 2.8].
    auto reach = [&](float k) { return length(a + turn(b, rx(-k))); };
    float lo = 0, hi = 2.8f, k = 0;
    // A target at or beyond full reach keeps the knee straight (k = 0), so the chain points at the
    // target but may fall short of it.
    if (reach(0) > want) {
        for (int i = 0; i < 40; ++i) {
            k = 0.5f * (lo + hi);
            if (reach(k) > want) lo = k; else hi = k;
        }
        k = 0.5f * (lo + hi);
    }
    D3DXVECTOR3 chain = a + turn(b, rx(-k));
    D3DXVECTOR3 u = unit(chain), v = unit(d);
    // p and q are the bind forward (-z) and the pole, each made perpendicular to its chain
    // direction; mapping p onto q aims the knee at the pole.
    D3DXVECTOR3 p = orthogonal_part(D3DXVECTOR3(0, 0, -1), u), q = orthogonal_part(pole, v);
    return {basis_rotation(u, p, v, q), rx(-k)};
}

// The ragdoll's ankle is a hinge about x with +-0.3927 rad: the foot keeps only the pitch
// of its turn against the shin, within that range, so that a grab never snaps it.
constexpr float kAnklePitchLimit = 0.36f;
D3DXMATRIX ankle_hinge(const D3DXMATRIX& foot_against_shin) {
    D3DXVECTOR3 toes = turn(D3DXVECTOR3(0, 0, -1), foot_against_shin);
    // Keeps the toes' pitch only. Toes at (0, 0.5, -0.866) give atan2(0.5, 0.866) = 0.52, which is
    // clamped to 0.36; yaw and roll are dropped.
    float pitch = std::atan2(toes.y, -toes.z);
    return rx(std::clamp(pitch, -kAnklePitchLimit, kAnklePitchLimit));
}

}  // namespace

RigLandmarks rig_landmarks(const Skeleton& s) {
    return {position_of(s.frame(kThighR).combined), position_of(s.frame(kThighL).combined),
            position_of(s.frame(kFootR).combined), position_of(s.frame(kFootL).combined), -6.3f};
}

Pose standing_pose(const Skeleton& skeleton) {
    RigLandmarks m = rig_landmarks(skeleton);
    Pose p;
    // Lowering the root by 0.12 while the ankles stay near their bind spots shortens the
    // hip-to-ankle distance, so solve_leg bends the knees slightly.
    p.root = D3DXVECTOR3(0, -0.12f, 0);
    p.foot_r.ankle = m.ankle_r + D3DXVECTOR3(-0.15f, 0, 0);
    p.foot_l.ankle = m.ankle_l + D3DXVECTOR3(0.15f, 0, 0);
    p.arm_r.down = p.arm_l.down = 1.1f;
    p.foot_r.yaw = 0.12f;
    p.foot_l.yaw = -0.12f;
    return p;
}

std::vector<D3DXMATRIX> pose_locals(const Skeleton& s, const Pose& pose) {
    // World-axis deltas of the driven frames, each relative to its parent's motion.
    std::vector<D3DXMATRIX> delta(kFrameCount);
    for (auto& m : delta) D3DXMatrixIdentity(&m);

    D3DXMATRIX body = rx(-pose.lean) * rz(pose.tilt) * ry(pose.yaw);
    delta[kPelvis] = body;
    delta[kChest] = rx(-pose.chest_bend) * rz(pose.chest_tilt) * ry(pose.chest_turn);
    delta[kNeck] = rx(-pose.neck_bend);
    delta[kHead] = rx(-pose.head_nod) * rz(pose.head_tilt) * ry(pose.head_turn);

    left_arm_deltas(pose.arm_l, &delta[kClavicleL], &delta[kUpperArmL], &delta[kForearmL], &delta[kHandL]);
    D3DXMATRIX c, u, f, h;
    left_arm_deltas(pose.arm_r, &c, &u, &f, &h);
    // The right arm reuses the left arm's formulas mirrored, so equal ArmPose values give
    // symmetric arms.
    delta[kClavicleR] = mirrored(c);
    delta[kUpperArmR] = mirrored(u);
    delta[kForearmR] = mirrored(f);
    delta[kHandR] = mirrored(h);

    // Legs reach for their ankle targets from where the body puts the hips.
    D3DXMATRIX body_full = body * translation(pose.root);
    struct Leg { int thigh, shin, foot; const FootPose* target; float side; };
    for (const Leg& leg : {Leg{kThighR, kShinR, kFootR, &pose.foot_r, -1.0f}, Leg{kThighL, kShinL, kFootL, &pose.foot_l, 1.0f}}) {
        D3DXVECTOR3 hip_bind = position_of(s.frame(leg.thigh).combined);
        D3DXVECTOR3 knee_bind = position_of(s.frame(leg.shin).combined);
        D3DXVECTOR3 ankle_bind = position_of(s.frame(leg.foot).combined);
        D3DXVECTOR3 hip = apply(hip_bind, body_full);
        D3DXMATRIX foot_turn = ry(pose.yaw + leg.target->yaw);
        // The pole is forward turned by body and foot yaw. On the right (side -1) knee_out adds to
        // the angle and turns the knee towards -x; on the left it subtracts, towards +x. Positive
        // knee_out therefore swings both knees outward.
        D3DXVECTOR3 pole = turn(D3DXVECTOR3(0, 0, -1), ry(pose.yaw + leg.target->yaw - leg.side * pose.knee_out));
        LegSolution sol = solve_leg(hip_bind, knee_bind, ankle_bind, hip, leg.target->ankle, pole);
        // solve_leg gives a world rotation; removing the body's rotation leaves what the thigh
        // adds on top of it.
        D3DXMATRIX thigh_delta = sol.thigh_world * inverse(rotation_only(body));
        D3DXMATRIX shin_world = sol.shin_delta * sol.thigh_world;
        D3DXMATRIX foot_world = rx(leg.target->pitch) * rz(leg.side * leg.target->roll) * foot_turn;
        delta[leg.thigh] = thigh_delta;
        delta[leg.shin] = sol.shin_delta;
        // Only the foot's pitch against the shin survives, clamped by ankle_hinge.
        delta[leg.foot] = ankle_hinge(foot_world * inverse(shin_world));
    }

    // local = bind combined, turned by the delta about the frame's bind pivot, back into
    // the parent's bind space.
    std::vector<D3DXMATRIX> locals(kFrameCount);
    for (int i = 0; i < kFrameCount; ++i) {
        const SkeletonFrame& f = s.frame(i);
        D3DXVECTOR3 pivot = position_of(f.combined);
        // Moves the pivot to the origin, rotates, and moves it back, so the frame turns in place
        // about its bind joint.
        D3DXMATRIX about_pivot = translation(-pivot) * delta[i] * translation(pivot);
        // The root offset comes after the rotation, so it shifts the body without changing its
        // turn.
        if (i == kPelvis) about_pivot = about_pivot * translation(pose.root);
        locals[i] = f.combined * about_pivot * inverse(s.frames[f.parent].combined);
        // Only the top bone travels; the others keep their bind offsets exactly.
        if (i != kPelvis) {
            locals[i]._41 = f.local._41;
            locals[i]._42 = f.local._42;
            locals[i]._43 = f.local._43;
        }
    }
    return locals;
}

std::vector<D3DXMATRIX> pose_combined(const Skeleton& s, const std::vector<D3DXMATRIX>& locals) {
    std::vector<D3DXMATRIX> combined(kFrameCount);
    // Each frame's parent is composed first, whatever the index order.
    std::vector<bool> done(kFrameCount, false);
    // done memoises the recursion, so each frame is composed once. The depth equals the length of
    // its parent chain.
    auto compose = [&](auto&& self, int i) -> const D3DXMATRIX& {
        if (!done[i]) {
            int parent_slot = s.frame(i).parent;
            // A parent slot of 0 means no parent, so the local matrix is the world matrix. Slot n
            // names frame n - 1, which is composed first.
            combined[i] = parent_slot == 0 ? locals[i] : locals[i] * self(self, parent_slot - 1);
            done[i] = true;
        }
        return combined[i];
    };
    for (int i = 0; i < kFrameCount; ++i) compose(compose, i);
    return combined;
}

Pose blend_poses(const Pose& a, const Pose& b, float t) {
    // Pose must be trivially copyable and a whole number of floats, so it can be handled as a flat
    // float array.
    static_assert(std::is_trivially_copyable_v<Pose> && sizeof(Pose) % sizeof(float) == 0);
    constexpr size_t n = sizeof(Pose) / sizeof(float);
    float fa[n], fb[n];
    std::memcpy(fa, &a, sizeof a);
    std::memcpy(fb, &b, sizeof b);
    // Plain linear blend per field, angles included and not wrapped: lean 0.2 to 0.6 at t = 0.25
    // gives 0.3.
    for (size_t i = 0; i < n; ++i) fa[i] += (fb[i] - fa[i]) * t;
    Pose out;
    std::memcpy(&out, fa, sizeof out);
    return out;
}

Pose spline_poses(const Pose& p0, const Pose& p1, const Pose& p2, const Pose& p3, float t) {
    // Relies on the flat float layout that the static_assert in blend_poses checks.
    constexpr size_t n = sizeof(Pose) / sizeof(float);
    float a[n], b[n], c[n], d[n];
    std::memcpy(a, &p0, sizeof p0);
    std::memcpy(b, &p1, sizeof p1);
    std::memcpy(c, &p2, sizeof p2);
    std::memcpy(d, &p3, sizeof p3);
    float t2 = t * t, t3 = t2 * t;
    // Catmull-Rom per field, passing through p1 at t = 0 and p2 at t = 1. With values 0, 1, 2, 3
    // and t = 0.5 the result is 0.5 × (2 + 1 + 0 + 0) = 1.5.
    for (size_t i = 0; i < n; ++i)
        b[i] = 0.5f * (2 * b[i] + (c[i] - a[i]) * t + (2 * a[i] - 5 * b[i] + 4 * c[i] - d[i]) * t2 +
                       (3 * b[i] - a[i] - 3 * c[i] + d[i]) * t3);
    Pose out;
    std::memcpy(&out, b, sizeof out);
    return out;
}
