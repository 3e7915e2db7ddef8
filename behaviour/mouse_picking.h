// The behaviour's picking: which of the ragdoll's fifteen bodies lies under the cursor,
// and the mouse button edges, into the cursor record the ragdoll's grab code reads. The
// cursor ray meets the character's skin as it is on screen, so every drawn pixel of it
// picks the body that moves it there.
#pragma once

#include "framework/maths/desktop_camera.h"
#include "physics/mouse_data.h"
#include "physics/ragdoll_bone.h"
#include "physics/skin_bodies.h"

// What the picking reads of a frame.
struct MouseInput {
    DesktopCamera camera;
    int left_button_down = 0, right_button_down = 0;  // as the character window last saw them
    const RagdollBone* bones = nullptr;               // the ragdoll's, null without one
    DrawnSkin skin;  // the skin as the frame on screen shows it; empty without a model
};

// Once per frame, before the model deforms the skin anew: reads the cursor, picks the part
// under the centre of its pixel and takes the buttons' edges.
void update_mouse(mouse_data& mouse, const MouseInput& in);

// Picks the part under the desktop point (x, y): the body of the nearest skin triangle the
// ray from the eye through it meets; without a skin, the nearest of the bodies' picking
// boxes (none without bones). A miss leaves pick_distance alone.
void pick_part(mouse_data& mouse, const DesktopCamera& camera, const RagdollBone* bones, const DrawnSkin& skin,
               float x, float y);

// changed = down differs from the previous frame; then both take the new value.
void track_buttons(mouse_data& mouse, int left_down, int right_down);
