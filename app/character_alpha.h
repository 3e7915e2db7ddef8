// The constant alpha of the character window, from the fade state.
#pragma once

struct App_State_Record;

// While a fade runs the alpha follows fade_level; while hold_opaque is set the window is
// opaque; otherwise the alpha keeps its value.
void update_character_alpha(App_State_Record& s);
