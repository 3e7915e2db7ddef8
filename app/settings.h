// The settings the toy keeps between runs, and their file's keys:
//
//   volume = -1382      hundredths of a decibel, -10000 (silent) to 0 (loudest)
//   sound = on          off mutes the sounds and keeps the volume
//   gravity = 9.00      times 9.8 m/s^2 downwards, -9 to 9 (0 weightless, below 0 up)
//   panel = 1730,30     the panel's top-left corner in desktop pixels
//   toys = off          the toys come in with the character
//   toy_1 = 120,400     the top-left corner of a toy the user dragged, toy_1 to toy_10
//
// Values out of range are clamped; values that cannot be read, and keys of no meaning here,
// are ignored; for a key given twice the last line holds.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "framework/system/settings_file.h"
#include "overlay/overlay_frame.h"

struct Settings {
    int master_volume = -1382;
    bool sound_on = true;
    float gravity = 9.0f;  // the ragdoll's gravity factor
    KeptPlace panel;
    bool toys_shown = false;
    std::array<KeptPlace, kObstacleCount> toys;

    bool operator==(const Settings& o) const;
    bool operator!=(const Settings& o) const { return !(*this == o); }
};

constexpr int kSilentMasterVolume = -10000;
constexpr float kGravityFactorLimit = 9.0f;

/// The settings of a first start.
Settings default_settings();

// The record of the file's pairs, starting from the defaults.
Settings settings_from_pairs(const std::vector<SettingsPair>& pairs);
// The file's text for the record, with a comment that says what each key means.
std::string settings_file_text(const Settings& settings);
