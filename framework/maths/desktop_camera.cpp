/*
 * Converts between desktop pixels and world points through one fixed camera: an off-centre -1..1
 * projection, a square viewport whose side is the screen width, and the camera's view and world
 * matrices. The projection and the viewport are rebuilt from the DesktopCamera on each call, so a
 * changed field applies on the next call.
 */
#include "framework/maths/desktop_camera.h"

namespace {
D3DVIEWPORT9 square_viewport(const DesktopCamera& s) {
    D3DVIEWPORT9 vp;
    vp.Width = static_cast<unsigned>(s.screen_width);
    // Height is the width as well, to match the square projection: on a 1024-wide desktop, y spans
    // 0..1024 whatever the real height.
    vp.Height = static_cast<unsigned>(s.screen_width);
    return vp;
}
}  // namespace

D3DXMATRIX full_screen_projection(const DesktopCamera& s) {
    D3DXMATRIX p;
    D3DXMatrixPerspectiveOffCenterLH(&p, -1.0f, 1.0f, -1.0f, 1.0f, s.near_plane, s.far_plane);
    return p;
}

D3DXVECTOR3 project_to_desktop(const DesktopCamera& s, const D3DXVECTOR3& world_point) {
    D3DXMATRIX proj = full_screen_projection(s);
    D3DVIEWPORT9 vp = square_viewport(s);
    D3DXVECTOR3 out;
    D3DXVec3Project(&out, &world_point, &vp, &proj, &s.view_matrix, &s.world_matrix);
    return out;
}

D3DXVECTOR3 unproject_to_plane(const DesktopCamera& s, float x, float y, float plane_z) {
    D3DXMATRIX proj = full_screen_projection(s);
    D3DVIEWPORT9 vp = square_viewport(s);
    D3DXVECTOR3 screen(x, y, 0.0f), near_point;
    if (!D3DXVec3Unproject(&near_point, &screen, &vp, &proj, &s.view_matrix, &s.world_matrix)) return s.eye_position;
    D3DXPLANE plane;
    D3DXVECTOR3 on_plane(0, 0, plane_z), normal(0, 0, 1), hit;
    D3DXPlaneFromPointNormal(&plane, &on_plane, &normal);
    if (!D3DXPlaneIntersectLine(&hit, &plane, &s.eye_position, &near_point)) return near_point;
    return hit;
}

D3DXVECTOR3 character_start_position(const DesktopCamera& c, int screen_height) {
    // With the default camera on a 768-high desktop this is pixel (921.6, 614.4).
    return unproject_to_plane(c, kStartShareX * static_cast<float>(c.screen_width),
                              kStartShareY * static_cast<float>(screen_height), kCharacterPlaneZ);
}
