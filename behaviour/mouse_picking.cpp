#include "behaviour/mouse_picking.h"

#include "framework/maths/ray_box.h"
#include "framework/maths/ray_triangle.h"
#include "framework/windows/cursor_position.h"

namespace {

constexpr float kNoHitDistance = 100000.0f;

// World-space unit direction of the ray from the eye through desktop pixel (x, y). The
// view is square (the width on both axes), matching the desktop projection.
D3DXVECTOR3 cursor_ray_direction(const DesktopCamera& s, float x, float y) {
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

// The nearest skin triangle on the ray that some body moves; false when none.
bool hit_skin(const DrawnSkin& skin, const D3DXVECTOR3& eye, const D3DXVECTOR3& direction, int* part,
              float* distance) {
    float nearest = kNoHitDistance;
    int found = mouse_data::kNoPart;
    for (std::size_t t = 0; t < skin.triangle_count; ++t) {
        const std::uint32_t* i = skin.indices + 3 * t;
        if (i[0] >= skin.vertex_count || i[1] >= skin.vertex_count || i[2] >= skin.vertex_count) continue;
        float d = 0.0f, u = 0.0f, v = 0.0f;
        if (!ray_triangle_intersect(eye, direction, skin.vertices[i[0]].position, skin.vertices[i[1]].position,
                                    skin.vertices[i[2]].position, &d, &u, &v) ||
            !(d < nearest))
            continue;
        const int body = body_at(skin.bodies[i[0]], skin.bodies[i[1]], skin.bodies[i[2]], u, v);
        if (body < 0) continue;
        nearest = d;
        found = body;
    }
    if (found == mouse_data::kNoPart) return false;
    *part = found;
    *distance = nearest;
    return true;
}

// The nearest picking box; on equal distances the lower index.
bool hit_boxes(const RagdollBone* bones, const D3DXVECTOR3& eye, const D3DXVECTOR3& direction, int* part,
               float* distance) {
    float nearest = kNoHitDistance;
    int found = mouse_data::kNoPart;
    for (int k = 0; k < kRagdollBodyCount; ++k) {
        float d = 0.0f;
        // Strictly nearer only, so that on a tie the lower index keeps the pick.
        if (hit_body(bones[k], eye, direction, &d) && d < nearest) {
            nearest = d;
            found = k;
        }
    }
    if (found == mouse_data::kNoPart) return false;
    *part = found;
    *distance = nearest;
    return true;
}

}  // namespace

void pick_part(mouse_data& mouse, const DesktopCamera& camera, const RagdollBone* bones, const DrawnSkin& skin,
               float x, float y) {
    mouse.pick_direction = cursor_ray_direction(camera, x, y);
    mouse.picked_part = mouse_data::kNoPart;
    int part = mouse_data::kNoPart;
    float distance = 0.0f;
    // The grab point is eye + direction * distance on the picked part, so the distance is
    // the picked part's own.
    const D3DXVECTOR3& eye = camera.eye_position;
    const bool hit = !skin.empty() ? hit_skin(skin, eye, mouse.pick_direction, &part, &distance)
                                   : bones && hit_boxes(bones, eye, mouse.pick_direction, &part, &distance);
    if (!hit) return;
    mouse.picked_part = part;
    mouse.pick_distance = distance;
}

void track_buttons(mouse_data& mouse, int left, int right) {
    mouse.left_changed = left != mouse.left_was_down;
    mouse.left_was_down = mouse.left_down = left;
    mouse.right_changed = right != mouse.right_was_down;
    mouse.right_was_down = mouse.right_down = right;
}

void update_mouse(mouse_data& mouse, const MouseInput& in) {
    // The pick and the ray are used only while a button is down or on the frame it changes:
    // between clicks the cursor is not asked for (a round trip to the X server each time).
    const bool buttons_matter =
        in.left_button_down || in.right_button_down || mouse.left_was_down || mouse.right_was_down;
    if (!buttons_matter) {
        track_buttons(mouse, in.left_button_down, in.right_button_down);
        return;
    }
    int x = 0, y = 0;
    if (query_cursor_position(x, y)) {
        // A pixel shows what its centre sees.
        pick_part(mouse, in.camera, in.bones, in.skin, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    } else {
        mouse.picked_part = mouse_data::kNoPart;  // no cursor known: nothing is under it
    }
    track_buttons(mouse, in.left_button_down, in.right_button_down);
}
