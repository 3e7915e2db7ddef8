// Clip playback of the character model: the CCharacterMesh operations that start clips,
// advance the controller and extract root motion live in character_playback.cpp.
#pragma once

#include "framework/result.h"

class CCharacterMesh;

// Replaces animation set 0 of the model's controller by its compressed form, with the
// two callback keys of the clip (at 0.6502 of the period and at its end), keeps it the
// first set and puts it on track 0. S_FALSE when there is nothing to compress.
HRESULT compress_first_animation_set(CCharacterMesh& mesh);

// Clears the root-motion and update state that the program keeps once per process, so
// that a test can start a model from the beginning.
void reset_playback_state();

// The animation index of the root-motion bone in the character's animation set.
constexpr unsigned kRootMotionAnimation = 30;
