/*
 * Turns body sizes from kWorldBodies into pixels. It builds a desktop camera state, projects two
 * points on the chosen plane to get pixels per unit, then scales the table rows by that factor.
 * Rows 0 and 1 give the panel, rows 3 to 7 the discs and rows 8 to 12 the planks.
 */
#include "tools/gen_overlay_images/overlay_geometry.h"

#include "app/app_state.h"
#include "app/camera.h"
#include "physics/ragdoll_tables.h"

float pixels_per_world_unit(int desktop_width, float plane_z) {
    App_State_Record s;
    s.screen_width = desktop_width;
    // The height of a 16:10 desktop: 800 for 1280.
    s.screen_height = desktop_width * 10 / 16;
    // As the device set-up places the eye for this desktop.
    s.eye_position = D3DXVECTOR3(0, 0, s.eye_position.z * static_cast<float>(desktop_width) / 1024.0f);
    D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&s.view_matrix, &s.eye_position, &at, &up);
    // A plane parallel to the screen keeps one scale everywhere: measure it over 100 units.
    const D3DXVECTOR3 a = project_to_desktop(s, D3DXVECTOR3(-50, 0, plane_z));
    const D3DXVECTOR3 b = project_to_desktop(s, D3DXVECTOR3(50, 0, plane_z));
    // The difference in projected x over 100 world units; points that land 500 pixels apart give k
    // = 5.
    return (b.x - a.x) / 100.0f;
}

std::array<DiscSize, 5> disc_sizes(float k) {
    std::array<DiscSize, 5> out{};
    for (int i = 0; i < 5; ++i) out[i].diameter = kWorldBodies[3 + i].size.x * k;
    return out;
}

std::array<PlankSize, 5> plank_sizes(float k) {
    std::array<PlankSize, 5> out{};
    for (int i = 0; i < 5; ++i) {
        const WorldBodyRow& row = kWorldBodies[8 + i];
        // The angle is copied unscaled.
        out[i] = PlankSize{row.size.x * k, row.size.y * k, row.angle};
    }
    return out;
}

PanelBodySizes panel_body_sizes(float k) {
    return PanelBodySizes{kWorldBodies[0].size.x * k, kWorldBodies[0].size.y * k, kWorldBodies[1].size.x * k};
}
