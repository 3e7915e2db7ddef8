#include "app/character_alpha.h"

#include "app/app_state.h"

void update_character_alpha(App_State_Record& s) {
    if (s.fade_in || s.fade_out)
        s.character_alpha = s.fade_level * 255.0f;
    else if (s.ui_hidden)
        s.character_alpha = 255.0f;
    if (s.hold_opaque) s.character_alpha = 255.0f;
}
