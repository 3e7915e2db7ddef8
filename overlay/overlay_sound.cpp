/*
 * Passes the overlay's sound requests on to the state's sound effects, and does nothing when the
 * state has no sound object.
 */
#include "overlay/overlay_sound.h"

#include "app/app_state.h"
#include "sound/sound_effects.h"

void play_obstacle_tick(App_State_Record& s) {
    if (s.sound) s.sound->PlayImpact(0, 12.0f);
}

void play_appearance_sound(App_State_Record& s) {
    if (s.sound) s.sound->PlayAppearanceSound();
}

void set_master_volume(App_State_Record& s, int hundredths_db) {
    if (s.sound) s.sound->SetMasterVolume(hundredths_db);
}
