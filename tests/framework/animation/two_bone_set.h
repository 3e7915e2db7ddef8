// A small set with known keys shared by the animation tests: 100 ticks a second,
// period 2 s, two bones.
//   "A": translation (0,0,0) @0, (10,0,0) @100, (10,20,0) @200; rotation identity @0,
//        90 degrees about y @200.
//   "B": rotation 10 degrees about y @0, the negated quaternion of 30 degrees @200
//        (the same rotation, stored on the far side); scale 1 @0, 3 @200.
#pragma once

#include <cmath>

#include "framework/animation/animation_data.h"

inline D3DXQUATERNION rotation_y(float degrees) {
    D3DXQUATERNION q;
    D3DXVECTOR3 axis(0, 1, 0);
    D3DXQuaternionRotationAxis(&q, &axis, degrees * D3DX_PI / 180.0f);
    return q;
}

inline D3DXQUATERNION negated(const D3DXQUATERNION& q) { return {-q.x, -q.y, -q.z, -q.w}; }

// Angle between two rotations, radians.
inline float rotation_distance(const D3DXQUATERNION& a, const D3DXQUATERNION& b) {
    float d = std::fabs(D3DXQuaternionDot(&a, &b));
    return 2.0f * std::acos(d > 1.0f ? 1.0f : d);
}

inline XAnimationSetData two_bone_set() {
    XAnimationSetData set;
    set.name = "Clip";
    set.ticks_per_second = 100.0;
    XAnimationData a;
    a.frame_name = "A";
    a.translation_keys = {{0, {0, 0, 0}}, {100, {10, 0, 0}}, {200, {10, 20, 0}}};
    a.rotation_keys = {{0, D3DXQUATERNION()}, {200, rotation_y(90)}};
    a.scale_keys = {{0, {1, 1, 1}}};
    XAnimationData b;
    b.frame_name = "B";
    b.rotation_keys = {{0, rotation_y(10)}, {200, negated(rotation_y(30))}};
    b.scale_keys = {{0, {1, 1, 1}}, {200, {3, 3, 3}}};
    b.translation_keys = {{0, {0, 2, 0}}};
    set.animations = {a, b};
    return set;
}
