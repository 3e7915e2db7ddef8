/*
 * Prefers the X11 character windows, falls back to headless ones, and reports the X11 display
 * problem.
 */
#include "app/character_windows.h"
#include "app/x11_character_windows.h"

std::unique_ptr<CharacterWindows> make_character_windows() {
    if (auto windows = make_x11_character_windows()) return windows;
    return make_headless_character_windows();
}

std::string character_display_problem() { return x11_character_display_problem(); }
