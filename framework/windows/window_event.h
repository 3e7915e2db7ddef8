// The window events the character's windows act on, whatever the window system.
#pragma once

// stacking and compositor are the window system's own business (see CharacterWindowSystem).
enum class WindowEventKind { button_press, button_release, escape_key, other_key, expose, stacking, compositor, other };
struct WindowEvent {
    WindowEventKind kind = WindowEventKind::other;
    unsigned long window = 0;
    int button = 0;  // 1 left, 2 middle, 3 right, 4 and 5 the wheel
    // stacking: a top-level window (subject) was mapped, unmapped, moved or restacked.
    unsigned long subject = 0;
    bool override_redirect = false;
    bool mapped = false;  // after the event
    // compositor: a compositing manager took the screen or gave it up.
};

