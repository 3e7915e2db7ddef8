/*
 * Gives every field of PlaybackSettings a value; the struct itself has no initializers, so its
 * values come from here.
 */
#include "model/playback_settings.h"

PlaybackSettings default_playback_settings() {
    PlaybackSettings s;
    s.refusal_fade_segment = 0.8;
    s.refusal_fade_clip = 0.2;
    s.farthest_depth = 200.0f;
    s.nearest_depth = -30.0f;
    s.screen_margin = 25.0f;
    s.top_of_screen = 180.0f;
    s.walk_off_lift = 8.0f;
    s.walk_off_done_height = 70.0f;
    return s;
}
