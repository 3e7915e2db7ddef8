// The character's windows on X11, on the character thread's own connection: two shaped
// override-redirect windows with white as their colour key (see layered_window.h), ARGB
// widget windows below them, the stacking watch that keeps the character with its widgets
// on top of other programs' windows but below their menus and screen lockers, and the
// compositor watch that switches the widgets between blended and cut-out.
#pragma once

#include <memory>
#include <string>

#include "framework/windows/character_window_system.h"

// Null when no X display can be opened.
std::unique_ptr<CharacterWindowSystem> make_x11_character_window_system();

// Why the character cannot be shown on this session's display (none, or one without what
// the windows need); empty when it can.
std::string x11_character_display_problem();
