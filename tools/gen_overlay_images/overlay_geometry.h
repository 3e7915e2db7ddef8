// The sizes of the overlay's obstacle and panel images, from the world bodies they stand
// for and the desktop camera, so that what the user sees is what the ragdoll hits.
#pragma once

#include <array>

// Pixels per world unit on the plane z = plane_z, seen by the desktop camera of a desktop
// desktop_width pixels wide (the eye moves back on wider desktops).
float pixels_per_world_unit(int desktop_width, float plane_z);

struct DiscSize {
    float diameter;  // pixels
};

struct PlankSize {
    float length, thickness;  // pixels
    float angle;              // radians, counter-clockwise on the screen
};

// Discs of the bodies 3 to 7 and planks of the bodies 8 to 12, in pixels.
std::array<DiscSize, 5> disc_sizes(float pixels_per_unit);
std::array<PlankSize, 5> plank_sizes(float pixels_per_unit);

// The panel's three bodies in pixels: the box's width and height, the caps' diameter.
struct PanelBodySizes {
    float box_width, box_height, cap_diameter;
};
PanelBodySizes panel_body_sizes(float pixels_per_unit);
