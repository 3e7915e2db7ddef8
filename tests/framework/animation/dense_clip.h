// A long clip in the manner of the character file: 4800 ticks a second, a key every
// 1/30 s on every channel, smooth swinging rotations with a small hitch every 40 keys,
// bone 0 walking along -x at 12 units a second.
#pragma once

#include <cmath>
#include <random>
#include <string>

#include "framework/animation/animation_data.h"

inline XAnimationSetData dense_clip(int bones, double seconds) {
    XAnimationSetData set;
    set.name = "Dense";
    set.ticks_per_second = 4800;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    const int frames = static_cast<int>(seconds * 30);
    for (int b = 0; b < bones; ++b) {
        XAnimationData a;
        a.frame_name = "bone" + std::to_string(b);
        D3DXVECTOR3 offset(u(rng) * 2, 1.0f + u(rng), u(rng));
        D3DXVECTOR3 axis(u(rng), u(rng), u(rng));
        D3DXVec3Normalize(&axis, &axis);
        float rate = 0.5f + 2.0f * std::fabs(u(rng)), phase = u(rng) * 3;
        for (int f = 0; f <= frames; ++f) {
            double tick = f * 160.0;
            float s = static_cast<float>(f / 30.0);
            D3DXQUATERNION q;
            D3DXQuaternionRotationAxis(&q, &axis, 0.6f * std::sin(rate * s + phase) + (f % 40 == 0 ? 0.2f : 0.0f));
            a.rotation_keys.push_back({tick, q});
            D3DXVECTOR3 t = offset;
            if (b == 0) t = D3DXVECTOR3(-12.0f * s, 0.3f * std::sin(6 * s), 0);
            a.translation_keys.push_back({tick, t});
            a.scale_keys.push_back({tick, {1, 1, 1}});
        }
        set.animations.push_back(a);
    }
    return set;
}
