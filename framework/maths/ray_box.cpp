#include "framework/maths/ray_box.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool ray_box_intersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXVECTOR3& size,
                       float* distance) {
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const float half[3] = {0.5f * size.x, 0.5f * size.y, 0.5f * size.z};
    if (d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f) return false;

    float t_enter = -std::numeric_limits<float>::infinity();
    float t_exit = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        if (!(half[axis] >= 0.0f)) return false;  // negative or NaN size: no box
        if (d[axis] == 0.0f) {
            // Parallel to this pair of faces: the ray stays inside the slab or never enters it.
            if (o[axis] < -half[axis] || o[axis] > half[axis]) return false;
            continue;
        }
        float t0 = (-half[axis] - o[axis]) / d[axis];
        float t1 = (half[axis] - o[axis]) / d[axis];
        if (t0 > t1) std::swap(t0, t1);
        t_enter = std::max(t_enter, t0);
        t_exit = std::min(t_exit, t1);
    }
    // Written so that a NaN anywhere counts as a miss.
    if (!(t_enter <= t_exit) || !(t_exit >= 0.0f)) return false;
    *distance = t_enter >= 0.0f ? t_enter : t_exit;
    return std::isfinite(*distance);
}
