// Writes the character as a DirectX .X text file.
#pragma once

#include <string>

#include "tools/gen_character/character_model.h"

constexpr const char* kCharacterFileName = "Wob_Idles.X";
constexpr const char* kEffectFileName = "EffectParam.fx";
constexpr const char* kAnimationSetName = "Wobbleto_Life";

// The whole file's text. Tracks reduced by reduce_clip_keys are written marked, with
// values that read back bit for bit (clip_key_reduction.h).
std::string character_file_text(const CharacterModel& model);

// .X rotation keys hold the conjugate of the frame's D3DX quaternion, as the files of
// D3DX's own exporters do (readers such as Assimp conjugate them back).
D3DXQUATERNION quaternion_from_file_key(float w, float x, float y, float z);
