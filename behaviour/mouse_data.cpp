#include "behaviour/mouse_data.h"

#include "app/app_state.h"
#include "framework/windows/cursor_position.h"
#include "framework/maths/ray_box.h"
#include "physics/ragdoll_bone.h"
#include "physics/wobbleto_ragdoll.h"

namespace {

constexpr float kNoHitDistance = 100000.0f;

// World-space unit direction of the ray from the eye through desktop pixel (x, y). The
// view is square (the width on both axes), matching the desktop projection.
D3DXVECTOR3 cursor_ray_direction(const App_State_Record& s, float x, float y) {
    float w = static_cast<float>(s.screen_width);
    float h = w / 2.0f;
    float n = s.near_plane;
    float d = -s.eye_position.z;
    float u = (x - h) / h;
    float v = -(y - h) / h;
    D3DXVECTOR3 view_dir(u * d / n, v * d / n, d), unit;
    D3DXVec3Normalize(&unit, &view_dir);
    D3DXMATRIX view_inverse;
    if (!D3DXMatrixInverse(&view_inverse, nullptr, &s.view_matrix)) D3DXMatrixIdentity(&view_inverse);
    D3DXVECTOR3 world_dir;
    D3DXVec3TransformNormal(&world_dir, &unit, &view_inverse);
    return world_dir;
}

// Distance along the ray to the body's picking box, or false on a miss.
bool hit_body(const RagdollBone& bone, const D3DXVECTOR3& eye, const D3DXVECTOR3& direction, float* distance) {
    D3DXMATRIX to_body;
    if (!D3DXMatrixInverse(&to_body, nullptr, &bone.world)) return false;
    D3DXVECTOR3 origin, dir, unit;
    D3DXVec3TransformCoord(&origin, &eye, &to_body);
    D3DXVec3TransformNormal(&dir, &direction, &to_body);
    D3DXVec3Normalize(&unit, &dir);
    return ray_box_intersect(origin, unit, bone.picking_box_size, distance);
}

}  // namespace

void mouse_data::pick(const App_State_Record& s, const RagdollBone* bones, float x, float y) {
    pick_direction = cursor_ray_direction(s, x, y);
    picked_part = kNoPart;
    if (!bones) return;
    float nearest = kNoHitDistance;
    for (int part = 0; part < kRagdollBodyCount; ++part) {
        float distance = 0.0f;
        // Strictly nearer only, so that on a tie the lower index keeps the pick.
        if (hit_body(bones[part], s.eye_position, pick_direction, &distance) && distance < nearest) {
            nearest = distance;
            picked_part = part;
        }
    }
    // The grab point is eye + direction * distance on the picked part, so the distance is
    // the picked part's own, not that of whichever part was tested last.
    if (picked_part != kNoPart) pick_distance = nearest;
}

void mouse_data::track_buttons(const App_State_Record& s) {
    int left = s.left_button_down, right = s.right_button_down;
    left_changed = left != left_was_down;
    left_was_down = left_down = left;
    right_changed = right != right_was_down;
    right_was_down = right_down = right;
}

void mouse_data::update() {
    const App_State_Record& s = App_State;
    // The pick and the ray are used only while a button is down or on the frame it changes:
    // between clicks the cursor is not asked for (a round trip to the X server each time).
    const bool buttons_matter = s.left_button_down || s.right_button_down || left_was_down || right_was_down;
    if (!buttons_matter) {
        track_buttons(s);
        return;
    }
    int x = 0, y = 0;
    if (query_cursor_position(x, y)) {
        pick(s, s.ragdoll ? s.ragdoll->bones : nullptr, static_cast<float>(x), static_cast<float>(y));
    } else {
        picked_part = kNoPart;  // no cursor known: nothing is under it
    }
    track_buttons(s);
}
