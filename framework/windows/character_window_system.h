// The window system's side of the character: the invisible "UI" window that takes Esc, the
// "Wobbleto" window that shows the character above all others, the overlay's widget windows
// below it, and their events. app/ keeps what the program does with them (buttons, grabs,
// placement); a backend keeps what its window system needs (stacking rules, connections).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/windows/widget_window.h"
#include "framework/windows/window_event.h"

struct CharacterWindowSizes {
    int ui_width = 1, ui_height = 1;
    int character_width = 1, character_height = 1;
};

class CharacterWindowSystem {
public:
    virtual ~CharacterWindowSystem() = default;
    // Makes both windows, hidden; false (with one line on stderr) when the display cannot
    // hold them. The character thread's cursor query reads this connection from then on.
    virtual bool create(const CharacterWindowSizes& sizes) = 0;
    virtual unsigned long ui_window() const = 0;
    virtual unsigned long character_window() const = 0;
    // The character window's image for drawing a frame in place; null when it has none.
    virtual std::uint32_t* character_image() = 0;
    // A widget window of the overlay, kept directly below the character; null when none can
    // be made. The backend presents it as the screen's compositor, coming or going, allows.
    virtual WidgetWindowPtr create_widget_window(const WidgetWindowConfig& config) = 0;
    // Takes the next event for the program; false when none waits. Changes of other
    // programs' windows and the compositor's coming and going are the backend's to handle
    // and never come out here.
    virtual bool next_event(WindowEvent* event) = 0;
    // Sends what is buffered, then sleeps until an event arrives or the timeout passes.
    virtual void wait_for_events(double timeout_seconds) = 0;
    // Moves the character window; it goes back on top of other programs' windows here
    // when they came above it, its shown widget windows directly below it, but never above
    // their menus or screen lockers.
    virtual void place_character(int x, int y) = 0;
    virtual void place_ui(int x, int y) = 0;
    // only_if_unfocused leaves a focused application alone.
    virtual void focus(unsigned long window, bool only_if_unfocused) = 0;
    // All pointer events go to the character window while a button is held.
    virtual void grab_pointer() = 0;
    virtual void ungrab_pointer() = 0;
    // Shows the image (32-bit B, G, R, X, top row first) at the whole-window alpha.
    virtual void present_character(std::uint8_t alpha, const std::uint32_t* pixels, int width, int height) = 0;
    // Paints the last image again (after an exposure).
    virtual void repaint_character() = 0;
    virtual void flush() = 0;
    // Returns once the window system has done what was sent.
    virtual void sync() = 0;
    // Closes both windows; create() may make them again.
    virtual void destroy() = 0;
};
