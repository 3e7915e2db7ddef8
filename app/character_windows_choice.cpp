#include "app/character_windows.h"

std::unique_ptr<CharacterWindows> make_character_windows() {
    // The X11 windows take over here once they exist.
    return make_headless_character_windows();
}
