// The character's windows on X11: the invisible "UI" window that takes Esc, and the
// "Wobbleto" window that shows the character, on the character thread's own connection.
#pragma once

#include <memory>
#include <string>

#include "app/character_windows.h"

// Null when no X display can be opened.
std::unique_ptr<CharacterWindows> make_x11_character_windows();

// Why the character cannot be shown on this session's display (none, or one without what
// the windows need); empty when it can.
std::string x11_character_display_problem();
