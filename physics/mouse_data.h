// The cursor record: the body part under the cursor and the mouse button edges. The
// behaviour's picking fills it once per render; the ragdoll's grab and drag code reads it.
#pragma once

#include <cstdint>

#include "framework/maths/d3dx_math.h"

struct mouse_data {
    static constexpr std::int32_t kNoPart = 15;

    std::int32_t picked_part = kNoPart;
    D3DXVECTOR3 pick_direction{0, 0, 0};  // unit, world space: the ray from the eye through the cursor
    float pick_distance = 0.0f;           // along the ray to the picked part
    std::int32_t left_down = 0, left_was_down = 0, left_changed = 0;
    std::int32_t right_down = 0, right_was_down = 0, right_changed = 0;
};
