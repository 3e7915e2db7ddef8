// What the model and the behaviour read of the shared state, and how their answers go back
// into it. The character thread calls these in the frame's order; the model and the
// behaviour never see App_State themselves.
#pragma once

#include "behaviour/behaviour_frame.h"
#include "framework/result.h"
#include "model/character_frame.h"
#include "model/mesh_hierarchy.h"

struct App_State_Record;
class CCharacterMesh;
class RenderDevice;
class Mix_Control_Sequencer;

// The character_mode of the walk-off run, which the model ends itself.
constexpr int kWalkOffMode = 4;
// The character_mode a finished walk-off leaves.
constexpr int kWalkedOffMode = 3;

// The scene's device objects that the character's materials share.
MaterialDeviceObjects material_device_objects(const App_State_Record& s);
// Loads the character with them; a loaded one gives the state its bounding sphere, and its
// clip's callback keys carry the character position.
HRESULT load_character(App_State_Record& s, RenderDevice* device, CCharacterMesh& mesh, const char* path);

CharacterFrameInput character_frame_input(const App_State_Record& s, double frame_time);
// The held depth goes back to character_position; a finished walk-off ends the run.
void apply_character_frame_output(App_State_Record& s, const CharacterFrameOutput& out);
// The model's update of one frame, its answer applied at once.
void update_character(App_State_Record& s, CCharacterMesh& mesh, double frame_time);

CharacterDrawInput character_draw_input(const App_State_Record& s);

BehaviourFrameInput behaviour_frame_input(const App_State_Record& s);
void apply_behaviour_frame_output(App_State_Record& s, const BehaviourFrameOutput& out);
// The sequencer's update with its answer and what it asked of the ragdoll applied.
void update_sequencer(App_State_Record& s, Mix_Control_Sequencer& mixer);
// The sequencer's update, then the behaviour's (which may start the segment the sequencer
// asked for).
void update_behaviour(App_State_Record& s);
