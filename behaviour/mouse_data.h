// The cursor record of the behaviour: the body part under the cursor and the mouse
// button edges, read by the ragdoll's grab and drag code.
#pragma once

#include <cstdint>

#include "framework/maths/d3dx_math.h"

struct App_State_Record;
struct RagdollBone;

class mouse_data {
public:
    static constexpr std::int32_t kNoPart = 15;

    mouse_data() = default;
    virtual ~mouse_data() = default;

    // Once per render, after the model's frame matrices: reads the cursor, picks the part
    // under it from the ragdoll's bodies and takes the buttons' edges from App_State.
    void update();

    // Picks the part under desktop pixel (x, y) among the fifteen bodies (none without bones).
    void pick(const App_State_Record& s, const RagdollBone* bones, float x, float y);
    // changed = down differs from the previous frame; then both take the new value.
    void track_buttons(const App_State_Record& s);

    std::int32_t picked_part = kNoPart;
    D3DXVECTOR3 pick_direction{0, 0, 0};
    float pick_distance = 0.0f;
    std::int32_t left_down = 0, left_was_down = 0, left_changed = 0;
    std::int32_t right_down = 0, right_was_down = 0, right_changed = 0;
};
