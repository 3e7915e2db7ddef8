// What the character model reads of the program each frame and what it gives back; app/
// fills the inputs from the shared state and applies the output at once, in the frame's order.
#pragma once

#include "framework/maths/d3dx_math.h"
#include "framework/maths/desktop_camera.h"

class Effect;

// The per-frame update's inputs.
struct CharacterFrameInput {
    double frame_time = 0.0;  // seconds since the last frame, capped
    DesktopCamera camera;     // the desktop width, eye and planes of the fixed view
    int screen_height = 768;  // desktop pixels
    D3DXVECTOR3 character_position{0, 0, 0};  // world units: where the character stands
    float view_position_y = 0.0f;  // desktop pixel row of the character, as last placed
    bool leaving = false;          // this run is the walk-off, which ends itself at the top
};

// What the per-frame update changes.
struct CharacterFrameOutput {
    D3DXVECTOR3 character_position{0, 0, 0};  // the input's, its depth held in the walking range
    bool walk_off_complete = false;  // the walk-off has lifted the character high enough: the run ends
};

// What drawing reads: the scene effect and camera of this frame.
struct CharacterDrawInput {
    Effect* effect = nullptr;  // the scene effect, which takes each container's matrices; null: none
    D3DXMATRIX view{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    D3DXMATRIX view_projection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool pixel_shader_ok = true;  // false: every material on the fixed-function path
};
