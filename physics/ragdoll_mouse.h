// What the ragdoll needs of the mouse in a frame: the body part under the
// cursor, the cursor ray, and the buttons' states and changes.
#pragma once

#include "framework/d3dx_math.h"

struct RagdollMouse {
    static constexpr int kNoPart = 15;
    int picked_part = kNoPart;        // 0..14, 15 when the cursor is over no part
    D3DXVECTOR3 pick_direction{0, 0, 1};  // unit ray from the camera eye through the cursor
    float pick_distance = 0.0f;       // distance along the ray of the part hit
    int left_down = 0, left_changed = 0;
    int right_down = 0, right_changed = 0;
};
