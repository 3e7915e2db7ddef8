// The tuning of the sound effects player: the mixing format, the volumes and where the
// files are. The slots and the file each plays are a table of their own (sound_slot_table.h).
//
//   SoundEffects::Create(device, folder, default_sound_settings());   // or change a field first
#pragma once

struct SoundSettings {
    // The mixing format asked of the device: channels, samples a second, bits a sample.
    int channels;
    int sample_rate;
    int bits;
    // Hundredths of a decibel (0 loudest, -10000 silent): the master volume at start, the
    // volume slider's middle.
    int start_master_volume;
    // Hundredths of a decibel added to the master volume: every sound but the soft floor
    // and ceiling hits, and those.
    int loud_offset;
    int soft_offset;
    // Impact strength (as the ragdoll reports it) above which a floor or ceiling hit sounds loud.
    float loud_strength;
    // The folder of the sound files, inside the installation folder; ends with '/'.
    const char* folder;
};

/// The program's sound tuning.
SoundSettings default_sound_settings();
