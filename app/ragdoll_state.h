// The ragdoll's side of the state record: its frame input, filled from the record, and
// its requests, written back where the frame's order puts the calls that made them; and
// what the picking of its parts reads.
#pragma once

#include "app/app_state.h"
#include "behaviour/mouse_picking.h"
#include "physics/physics_settings.h"
#include "physics/ragdoll_frame.h"

// The program's physics settings on the desktop the record describes.
PhysicsSettings ragdoll_settings(const App_State_Record& s);

// The frame's time and the desktop view.
RagdollFrameInput ragdoll_frame_input(const App_State_Record& s);

// Hands the record's frame to the ragdoll (none: nothing to do).
void set_ragdoll_frame(App_State_Record& s);

// Applies what the ragdoll's calls since the last time asked: the physics switched on or
// off, the character moved. Runs right after the sequencer's update and after the
// ragdoll's own update in the render.
void apply_ragdoll_requests(App_State_Record& s);
void apply_ragdoll_requests(App_State_Record& s, const RagdollRequests& r);

// The view, the buttons the character window saw, the ragdoll's bodies and the skin as
// last deformed.
MouseInput mouse_input(const App_State_Record& s);
