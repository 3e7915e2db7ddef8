/*
 * Fills the shared App_State for a desktop of the given size so the ragdoll can run without the
 * program: a camera looking at the origin, the character on its plane, and physics on.
 */
#include "bench/physics/bench_desktop.h"

#include "app/app_state.h"
#include "app/camera.h"

void set_bench_desktop(int width, int height, float frame_time) {
    App_State_Record& s = App_State;
    s.screen_width = width;
    s.screen_height = height;
    s.screen_aspect = static_cast<float>(width) / height;
    // The eye backs off in proportion to the width: 1024 wide gives z = -1000, 1280 wide gives
    // -1250.
    s.eye_position = D3DXVECTOR3(0, 0, -1000.0f * width / 1024.0f);
    D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&s.view_matrix, &s.eye_position, &at, &up);
    D3DXMatrixIdentity(&s.world_matrix);
    s.character_position = D3DXVECTOR3(0, 0, kCharacterPlaneZ);
    s.frame_time = frame_time;
    s.physics_enabled = 1;
}
