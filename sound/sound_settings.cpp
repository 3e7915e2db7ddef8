/*
 * Mono 16-bit at 22050 Hz, starting at -13.82 dB, with the loud and soft offsets.
 */
#include "sound/sound_settings.h"

SoundSettings default_sound_settings() {
    SoundSettings s;
    s.channels = 1;
    s.sample_rate = 22050;
    s.bits = 16;
    s.start_master_volume = -1382;
    s.loud_offset = -500;
    s.soft_offset = -1500;
    s.loud_strength = 11.0f;
    s.folder = "Sound/";
    return s;
}
