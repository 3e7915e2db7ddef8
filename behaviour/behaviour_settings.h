// The tuning of the behaviour: cross-fades between segments and the sequencer's fades.
//
//   wob_behavior behavior(default_behaviour_settings());   // or change a field first
#pragma once

struct BehaviourSettings {
    // Seconds of the cross-fade into a requested (forced) segment.
    double request_transition;
    // Seconds of the cross-fade into the next playlist entry where no segment plays yet.
    double playlist_transition;
    // Alpha units (0 .. 255) per second of the sequencer's fade-out and fade-in (255 in about 1.42 s).
    float fade_rate;
};

/// The program's behaviour tuning.
BehaviourSettings default_behaviour_settings();
