// What the overlay controls read and what they ask back. They never reach into the shared
// state: the frame code fills the input and applies the requests right after the call
// that made them (the frame's update, or a press or release on a widget).
#pragma once

#include "framework/maths/desktop_camera.h"
#include "overlay/widget_table.h"

class Wobbleto_Ragdoll;

// A window's top-left corner the user chose, kept between runs; none when not known.
struct KeptPlace {
    bool known = false;
    int x = 0, y = 0;  // desktop pixels
};

// Fixed for the set's life.
struct OverlaySettings {
    int screen_width = 1024;              // desktop pixels: where the panel and the toys may go
    int screen_height = 768;
    Wobbleto_Ragdoll* ragdoll = nullptr;  // whose panel and obstacle bodies follow the windows; none: no bodies
    float obstacle_fade_interval = 0.0f;  // seconds between two obstacles of a fade
    // Kept from earlier runs. A place counts while the window's centre lies on the desktop;
    // otherwise the panel starts at its usual place and a toy in the fan below the panel.
    KeptPlace panel_place;
    KeptPlace toy_places[kObstacleCount];  // toys the user dragged, in the obstacle table's order
    bool toys_shown = false;               // the toys come in with the character
    int master_volume = -1382;             // hundredths of a decibel, which the volume handle shows
};

OverlaySettings default_overlay_settings();

// The character's fade and the view, once per frame and before a widget's message.
struct OverlayFrameInput {
    float frame_time = 0.0f;  // seconds: the frame's duration, capped
    DesktopCamera camera;     // the desktop view the bodies are unprojected through
    float character_z = 0.0f;  // the character's plane, where the bodies stand
    float fade_level = 0.0f;   // the character's opacity, 0..1
    bool fade_in = false, fade_out = false;
    bool fade_out_stops = false;  // the running fade-out ends the run
    bool ui_hidden = false;
    float gravity_factor = 0.0f;  // the gravity in force, which the gravity handle shows while not held
};

// Gathered from the calls since they were last taken, in the order the old writes ran.
struct OverlayRequests {
    bool end_fade_out = false;    // the fade-out has run out: clear it
    bool start_fade_out = false;  // close or minimize: the fade-in stops, a fade-out starts
    bool hide_interface = false;  // minimize: hide the interface, keep the character opaque
    bool physics_enabled = false;  // a press on a widget: the simulation runs
    int appearance_sounds = 0;     // to play, one per close or minimize
    int obstacle_ticks = 0;        // impact sounds of group 0 at strength 12, one per faded obstacle
    bool set_volume = false;       // the volume slider is held: the master volume becomes master_volume
    int master_volume = 0;         // hundredths of a decibel
};
