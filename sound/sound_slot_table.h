// The 69 sound slots and the file each one plays, in slot order. Impacts use groups of
// four slots (group = slot / 4) played in turn, so quick repeats overlap.
#pragma once

constexpr int kSoundSlotCount = 69;
constexpr int kSoundGroupCount = 14;  // impact groups 0 to 13 (collision IDs 2 to 15)

constexpr const char* kSoundSlotFiles[kSoundSlotCount] = {
    "Hit_01.wav",      "Hit_01.wav",                                          // 0, 1: loud floor or ceiling
    "drag_floor.wav",  "drag_floor.wav",                                      // 2, 3: soft floor or ceiling
    "Boing_01.wav",    "Boing_01.wav",    "Boing_01.wav",    "Boing_01.wav",  // 4-7: side walls
    "floor_1.wav",     "floor_1.wav",     "floor_1.wav",     "floor_1.wav",   // 8-11: the ceiling plays the floor's
    "Hit_01.wav",      "Hit_02.wav",      "Hit_03.wav",      "Hit_01.wav",    // 12-15: obstacle 5
    "GlassPing02.wav", "GlassPing02.wav", "GlassPing02.wav", "GlassPing02.wav",  // 16-19: obstacle 6
    "GlassPing01.wav", "GlassPing01.wav", "GlassPing01.wav", "GlassPing01.wav",  // 20-23: obstacle 7
    "Hit_01.wav",      "Hit_02.wav",      "Hit_03.wav",      "Hit_01.wav",    // 24-27: obstacle 8
    "Boing_01.wav",    "Boing_01.wav",    "Boing_01.wav",    "Boing_01.wav",  // 28-31: obstacle 9
    "01_A.wav",        "01_A.wav",        "01_A.wav",        "01_A.wav",      // 32-35: obstacle 10
    "02_C.wav",        "02_C.wav",        "02_C.wav",        "02_C.wav",      // 36-39: obstacle 11
    "03_G.wav",        "03_G.wav",        "03_G.wav",        "03_G.wav",      // 40-43: obstacle 12
    "04_G-O.wav",      "04_G-O.wav",      "04_G-O.wav",      "04_G-O.wav",    // 44-47: obstacle 13
    "05_D.wav",        "05_D.wav",        "05_D.wav",        "05_D.wav",      // 48-51: obstacle 14
    "UI_hit_2.wav",    "03_G.wav",        "UI_hit_1.wav",    "floor_1.wav",   // 52-55: the panel's bodies
    "04_G-O.wav",      "04_G-O.wav",      "04_G-O.wav",      "04_G-O.wav",    // 56-59: loaded, never played
    "05_D.wav",        "05_D.wav",        "05_D.wav",        "05_D.wav",      // 60-63: loaded, never played
    "hit_1.wav",                                                              // 64: grab or poke
    "floor_1.wav",                                                            // 65: loaded, never played
    "floor_2.wav",                                                            // 66: loaded, never played
    "intro_outro.wav", "intro_outro.wav",                                     // 67, 68: appearance
};

constexpr int kGrabSlot = 64;
constexpr int kAppearanceSlot = 67;
