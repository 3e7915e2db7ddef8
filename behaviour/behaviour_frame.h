// What the behaviour (sequencer and segment runtime) reads of the program each frame and
// what it gives back; app/ fills the input from the shared state and applies the output
// right after the sequencer's update, before the model's.
#pragma once

#include <optional>

#include "framework/maths/d3dx_math.h"
#include "framework/maths/desktop_camera.h"

class CCharacterMesh;
class Wobbleto_Ragdoll;
class wob_behavior;
class Mix_Control_Sequencer;

struct BehaviourFrameInput {
    double frame_time = 0.0;  // seconds since the last frame, capped
    DesktopCamera camera;     // the desktop width, eye and planes of the fixed view
    int screen_height = 768;  // desktop pixels
    D3DXVECTOR2 character_screen_position{0, 0};  // desktop pixel of the character, as last placed
    // The long-lived objects the behaviour works with; any may be null.
    CCharacterMesh* mesh = nullptr;
    Wobbleto_Ragdoll* ragdoll = nullptr;
    wob_behavior* behavior = nullptr;
    Mix_Control_Sequencer* mixer = nullptr;
};

struct BehaviourFrameOutput {
    std::optional<float> character_alpha;  // 0 .. 255, when the sequencer's fade set it
    // World units: its start, when it went back there without a ragdoll (a ragdoll places it).
    std::optional<D3DXVECTOR3> character_position;
};
