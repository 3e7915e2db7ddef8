// The desktop-wide camera: the fixed full-screen projection and its inverse.
#pragma once

#include "framework/d3dx_math.h"

struct App_State_Record;

// The plane the character walks on and its ragdoll is built on: one depth for both, so
// that a grab, which hands the character to the ragdoll, keeps its size on screen.
constexpr float kCharacterPlaneZ = -30.0f;

// The fixed projection of the whole desktop view: off-centre (-1, 1, -1, 1) between the near and far planes.
D3DXMATRIX full_screen_projection(const App_State_Record& s);

// Desktop pixel (x, y) and depth (z, 0..1) of a world point, seen through the fixed
// projection with the square viewport (0, 0, width, width).
D3DXVECTOR3 project_to_desktop(const App_State_Record& s, const D3DXVECTOR3& world_point);

// The world point on the plane z = plane_z that lies under the desktop pixel (x, y):
// the ray from the eye through the pixel, cut with the plane.
D3DXVECTOR3 unproject_to_plane(const App_State_Record& s, float x, float y, float plane_z);
