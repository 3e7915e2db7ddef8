// Whether this session's display can show the character, asked once at start-up.
#include <cstdlib>
#include <string>

#include "app/x11_character_windows.h"
#include "framework/backends/x11/layered_window.h"
#include "framework/backends/x11/x11_display.h"

// Checks in order that DISPLAY is set and not empty, that the display opens, and that layered
// windows are supported there. Returns the first problem, naming the display.
std::string x11_character_display_problem() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return "no X display to show the character on (DISPLAY is not set)";
    X11DisplayPtr display = open_x11_display();
    if (!display) return std::string("cannot open the X display ") + name;
    const std::string why = layered_window_unsupported_reason(*display);
    // An empty reason passes through as the empty "can show" result.
    return why.empty() ? why : std::string("the character cannot be shown on the display ") + name + ": " + why;
}
