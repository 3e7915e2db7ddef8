// What the character thread needs of its windows: the platform's side of the frame loop.
#pragma once

#include <memory>
#include <string>

#include "framework/windows/character_window_system.h"
#include "framework/windows/widget_window.h"

struct App_State_Record;

class CharacterWindows {
public:
    virtual ~CharacterWindows() = default;
    // Creates the presentation surfaces and the "UI" and "Wobbleto" windows; false ends the thread.
    virtual bool create(App_State_Record& state) = 0;
    // A window for one of the overlay's widgets (null when none can be made). Events on it go
    // to the overlay controls' window procedure. Without a window system: one that only records.
    virtual WidgetWindowPtr create_widget_window(const WidgetWindowConfig& config) {
        return std::make_unique<NullWidgetWindow>(config);
    }
    // Handles every waiting window event; false when the session asks the program to quit.
    virtual bool dispatch_pending(App_State_Record& state) = 0;
    // Sleeps until a window event arrives or the timeout (seconds) passes.
    virtual void wait_for_events(double timeout_seconds) = 0;
    // Per-frame window placement at the character's projected position.
    virtual void place(App_State_Record& state) = 0;
    // Draws the frame into the target and reads it back (the render step).
    virtual void render(App_State_Record& state) = 0;
    // Puts the read-back image into the character window.
    virtual void present(App_State_Record& state) = 0;
    // Returns once the window system has taken what was presented (once, after the first
    // frame, so that start-up's remaining work does not hold it back).
    virtual void wait_until_presented() {}
    // Closes the windows and releases the surfaces.
    virtual void destroy(App_State_Record& state) = 0;
};

// Why the program's display cannot show the character; empty when it can.
std::string character_display_problem();

// Windows for this session, chosen by app/backends.cpp: the desktop's when a display can be
// opened, else the headless twin.
std::unique_ptr<CharacterWindows> make_character_windows();

// The character's windows on a window system's windows.
std::unique_ptr<CharacterWindows> make_desktop_character_windows(std::unique_ptr<CharacterWindowSystem> system);

// The headless twin: no windows, sleeps in wait_for_events.
std::unique_ptr<CharacterWindows> make_headless_character_windows();
