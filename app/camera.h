// The desktop camera of the shared state.
#pragma once

#include "app/app_state.h"
#include "framework/maths/desktop_camera.h"

// The desktop's view as the program sets it once it knows the desktop's size: the eye moves
// back on wider desktops, so the character keeps its size in pixels, and looks at the origin.
// Tests and benchmarks set their desktops with it too.
void set_desktop_view(App_State_Record& s, int width, int height);

// The view from the record's eye to the origin, upright.
void build_view_matrix(App_State_Record& s);

inline DesktopCamera desktop_camera_of(const App_State_Record& s) {
    return DesktopCamera{s.screen_width, s.near_plane, s.far_plane, s.eye_position, s.view_matrix, s.world_matrix};
}

inline D3DXMATRIX full_screen_projection(const App_State_Record& s) {
    return full_screen_projection(desktop_camera_of(s));
}

inline D3DXVECTOR3 project_to_desktop(const App_State_Record& s, const D3DXVECTOR3& world_point) {
    return project_to_desktop(desktop_camera_of(s), world_point);
}

inline D3DXVECTOR3 unproject_to_plane(const App_State_Record& s, float x, float y, float plane_z) {
    return unproject_to_plane(desktop_camera_of(s), x, y, plane_z);
}
