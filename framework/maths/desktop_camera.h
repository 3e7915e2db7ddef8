// The desktop-wide camera: the fixed full-screen projection and its inverse.
#pragma once

#include "framework/maths/d3dx_math.h"

// The plane the character walks on and its ragdoll is built on: one depth for both, so
// that a grab, which hands the character to the ragdoll, keeps its size on screen.
constexpr float kCharacterPlaneZ = -30.0f;

// Where the character starts and comes back to, as shares of the desktop's width and height.
constexpr float kStartShareX = 0.9f, kStartShareY = 0.8f;

// What the projection needs: the square viewport's side and the fixed view.
struct DesktopCamera {
    int screen_width = 1024;
    float near_plane = 20.0f, far_plane = 9999.0f;
    D3DXVECTOR3 eye_position{0, 0, -1000.0f};
    D3DXMATRIX view_matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    D3DXMATRIX world_matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// The fixed projection of the whole desktop view: off-centre (-1, 1, -1, 1) between the near and far planes.
D3DXMATRIX full_screen_projection(const DesktopCamera& c);

// Desktop pixel (x, y) and depth (z, 0..1) of a world point, seen through the fixed
// projection with the square viewport (0, 0, width, width).
D3DXVECTOR3 project_to_desktop(const DesktopCamera& c, const D3DXVECTOR3& world_point);

// The world point on the plane z = plane_z that lies under the desktop pixel (x, y):
// the ray from the eye through the pixel, cut with the plane.
D3DXVECTOR3 unproject_to_plane(const DesktopCamera& c, float x, float y, float plane_z);

// The start position: the point of the character's plane under the start pixel of a desktop
// of the camera's width and the given height.
D3DXVECTOR3 character_start_position(const DesktopCamera& c, int screen_height);
