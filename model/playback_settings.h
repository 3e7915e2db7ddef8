// The tuning of the clip playback: how a refused clip fades out and where root motion stops.
//
//   CCharacterMesh mesh(default_playback_settings());   // or change a field first
#pragma once

struct PlaybackSettings {
    // Seconds in which the outgoing track of a refused start fades out: a segment, a clip.
    double refusal_fade_segment;
    double refusal_fade_clip;
    // World units: the depth range the character walks in (its plane lies at the near end).
    float farthest_depth;
    float nearest_depth;
    // Desktop pixels the character keeps from the sides and the bottom of the desktop.
    float screen_margin;
    // Desktop pixel row above which the walk does not climb.
    float top_of_screen;
    // The factor on the walk-off's upward motion, and the height (world units) at which
    // the walk-off is complete.
    float walk_off_lift;
    float walk_off_done_height;
};

/// The program's playback tuning.
PlaybackSettings default_playback_settings();
