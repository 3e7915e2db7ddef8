/*
 * Fills in the fixed tuning values the program's behaviour uses.
 */
#include "behaviour/behaviour_settings.h"

BehaviourSettings default_behaviour_settings() {
    BehaviourSettings s;
    s.request_transition = 0.33;
    s.playlist_transition = 0.408;
    s.fade_rate = 180.0f;
    return s;
}
