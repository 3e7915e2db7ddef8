// The effects of the "Sound" folder, one recipe per file name.
#pragma once

#include <string>
#include <vector>

#include "tools/gen_sounds/synth.h"

struct SoundRecipe {
    const char* file;
    Signal (*make)();
};

/// Every file the slot table names, once.
const std::vector<SoundRecipe>& sound_recipes();

constexpr double kPeakDbfs = -1.0;
constexpr double kFadeSeconds = 0.003;
