// The behaviour's picking: which of the ragdoll's fifteen bodies lies under the cursor,
// and the mouse button edges, into the cursor record the ragdoll's grab code reads.
#pragma once

#include "framework/maths/desktop_camera.h"
#include "physics/mouse_data.h"
#include "physics/ragdoll_bone.h"

// What the picking reads of a frame.
struct MouseInput {
    DesktopCamera camera;
    int left_button_down = 0, right_button_down = 0;  // as the character window last saw them
    const RagdollBone* bones = nullptr;               // the ragdoll's, null without one
};

// Once per render, after the model's frame matrices: reads the cursor, picks the part
// under it and takes the buttons' edges.
void update_mouse(mouse_data& mouse, const MouseInput& in);

// Picks the part under desktop pixel (x, y) among the fifteen bodies (none without bones).
void pick_part(mouse_data& mouse, const DesktopCamera& camera, const RagdollBone* bones, float x, float y);

// changed = down differs from the previous frame; then both take the new value.
void track_buttons(mouse_data& mouse, int left_down, int right_down);
