// Where the kept settings meet the running program: applied at start-up, taken from the
// character thread's live values (the sliders, the panel, the toys), and the volume the
// sound player plays at.
#pragma once

#include "app/app_state.h"
#include "app/settings.h"

// Start-up, after the ragdoll is made: volume, sound switch and gravity (the frame loop's
// first gravity setting then stands aside).
void apply_kept_settings(App_State_Record& s, const Settings& kept);

// Character thread, after the overlay's update and at the run's end: what the user changed.
void take_kept_settings(App_State_Record& s);

// The master volume the player plays at: silent while the sound is off.
int effective_master_volume(const App_State_Record& s);
