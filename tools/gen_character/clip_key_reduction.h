// The clip's keys reduced at build time the way the loader reduces them when it packs the
// clip: the file then holds only the keys the loader would keep, so reading and packing
// it at every start goes through about a quarter of the keys.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/animation/animation_set_compressed.h"

struct CharacterModel;

// The packed clip (animation set 0) that the loader makes from a character file's text;
// null, with the reason, when the text does not read or holds no animation set.
std::unique_ptr<CompressedAnimationData> packed_clip(const std::string& file_text, float lossiness,
                                                     std::string* error);

// The packed clip of the default character's file written with every sampled key: what
// the written file must pack into.
std::unique_ptr<CompressedAnimationData> packed_sampled_clip(float lossiness, std::string* error);

// Replaces the model's keys by those the loader keeps from dense_text (the file written
// with every sampled key), holding the values they are packed to, and marks them reduced
// within lossiness. A channel that packs into one key keeps it at both of its ends.
bool reduce_clip_keys(const std::string& dense_text, float lossiness, CharacterModel* model, std::string* error);

// Where two packed clips differ (names, periods, key times or values, bit for bit), in words.
std::vector<std::string> packed_clip_differences(const CompressedAnimationData& expected,
                                                 const CompressedAnimationData& actual);
