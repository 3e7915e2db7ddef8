/*
 * Stores the desktop size, places the eye in proportion to the width, then rebuilds the look-at
 * view.
 */
#include "app/camera.h"

namespace {
// The eye's distance on a desktop 1024 pixels wide.
constexpr float kEyeZAt1024 = -1000.0f;
}  // namespace

void set_desktop_view(App_State_Record& s, int width, int height) {
    s.screen_width = width;
    s.screen_height = height;
    s.screen_aspect = static_cast<float>(width) / static_cast<float>(height);
    // A desktop 2048 wide puts the eye at z -2000, twice the distance at 1024.
    s.eye_position = D3DXVECTOR3(0, 0, kEyeZAt1024 * static_cast<float>(width) / 1024.0f);
    build_view_matrix(s);
}

void build_view_matrix(App_State_Record& s) {
    D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&s.view_matrix, &s.eye_position, &at, &up);
}
