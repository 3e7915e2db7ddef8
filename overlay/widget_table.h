// The overlay's widgets: IDs, images and places, in the order they are made.
#pragma once

enum class WidgetAction { none, close, minimize, obstacles_on, obstacles_off, web };

// The toys' places are the user's or the fan's below the panel (toy_fan.h).
struct ObstacleRow {
    int id;  // also the number of its world body
    const char* image;
};

struct ButtonRow {
    int id;
    const char* image;
    int offset_x, offset_y;  // from the panel's top-left corner
    WidgetAction action;
};

struct SliderRow {
    int id;
    const char* image;
    int offset_x, offset_y;  // the handle's start, the middle of its track
    float track_length;
    bool reaches_ends;  // a drag stops on the track's ends; otherwise they are refused
};

constexpr int kObstacleCount = 10;
constexpr int kDiscCount = 5;
constexpr int kButtonCount = 5;
constexpr int kSliderCount = 2;

constexpr ObstacleRow kObstacles[kObstacleCount] = {
    {3, "circ.png"},
    {4, "circ2.png"},
    {5, "circ3.png"},
    {6, "circ4.png"},
    {7, "circ5.png"},
    {8, "plane0.png"},
    {9, "plane1.png"},
    {10, "plane2.png"},
    {11, "plane3.png"},
    {12, "plane4.png"},
};

constexpr ButtonRow kButtons[kButtonCount] = {
    {17, "gdi_ui/close.png", 95, 15, WidgetAction::close},
    {18, "gdi_ui/minimize.png", 74, 15, WidgetAction::minimize},
    {19, "gdi_ui/ball_bar_on.png", 32, 261, WidgetAction::obstacles_on},
    {20, "gdi_ui/ball_bar_off.png", 132, 261, WidgetAction::obstacles_off},
    {21, "gdi_ui/Logo_to_Web.png", 62, 249, WidgetAction::web},
};

constexpr int kGravitySliderId = 22;
constexpr int kVolumeSliderId = 23;
constexpr SliderRow kSliders[kSliderCount] = {
    // Gravity runs from -9 (left end) through 0 (middle) to 9, the full gravity the frame loop
    // starts with (right end): both ends must be reachable, and its handle starts where the
    // gravity in force puts it.
    {kGravitySliderId, "gdi_ui/slider_handle.png", 86, 190, 84.0f, true},
    {kVolumeSliderId, "gdi_ui/slider_handle.png", 86, 228, 84.0f, false},
};

constexpr const char* kPanelImage = "ui.png";
constexpr const char* kPanelClassName = "GDI_INTERFACE";
// The panel's top-left corner starts this far left of the desktop's right edge.
constexpr int kPanelFromRight = 190;
constexpr int kPanelY = 30;

// The panel's three bodies sit at its centre shifted by these pixels.
constexpr int kPanelBodyShiftX = -3;
constexpr int kPanelBodyShiftY[3] = {0, -100, 90};

