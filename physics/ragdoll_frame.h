// What the ragdoll reads of a frame and what its calls ask back of the shared state.
// The ragdoll never reaches into that state itself: the frame code fills the input and
// applies the requests where the frame's order puts the calls that made them.
#pragma once

#include "framework/maths/desktop_camera.h"

// Set once the frame's time is known (and before the first frame, for the home capture).
struct RagdollFrameInput {
    float frame_time = 0.0f;  // seconds: the frame's duration, capped
    DesktopCamera camera;     // the desktop view the ragdoll is seen and picked through
    int screen_height = 768;  // desktop pixels; the width is the camera's
};

// Gathered from the calls since they were last taken; later calls overwrite earlier ones,
// as writes to the state would.
struct RagdollRequests {
    int physics_enabled = -1;     // 1: a grab or poke starts the simulation; 0: at rest it stops; -1: as it was
    bool move_character = false;  // the character stands at character_position now
    D3DXVECTOR3 character_position{0, 0, 0};
};
