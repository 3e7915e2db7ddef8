#include "app/character_alpha.h"

#include "app/app_state.h"

// With the interface hidden and no fade running the alpha is left alone: the sequencer's
// fade-out after a rest and its fade-in own it then.
void update_character_alpha(App_State_Record& s) {
    if (s.fade_in || s.fade_out) s.character_alpha = s.fade_level * 255.0f;
    if (s.hold_opaque) s.character_alpha = 255.0f;
}
