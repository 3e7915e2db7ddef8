#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/ragdoll_state.h"
#include "behaviour/mouse_picking.h"
#include "framework/windows/cursor_position.h"
#include "framework/maths/ray_box.h"
#include "physics/ragdoll_bone.h"
#include "physics/skin_bodies.h"

namespace {

// The desktop camera as the character thread sets it up: eye on -z looking at the origin.
App_State_Record& desktop(App_State_Record& s) {
    s.screen_width = 1024;
    s.screen_height = 768;
    s.near_plane = 20.0f;
    s.eye_position = D3DXVECTOR3(0, 0, -1000.0f);
    D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&s.view_matrix, &s.eye_position, &at, &up);
    return s;
}

struct Box {
    int part;
    D3DXVECTOR3 centre;
    D3DXVECTOR3 size;
    float rotation_z = 0.0f;
};

struct PickCase {
    const char* what;
    std::vector<Box> boxes;
    D3DXVECTOR3 aim;  // world point whose desktop pixel the cursor is on
    int part;
    float distance;  // along the ray from the eye; < 0: not checked
};

void place(RagdollBone* bones, const std::vector<Box>& boxes) {
    // Bodies not in the case sit far away, as unit boxes.
    for (int i = 0; i < kRagdollBodyCount; ++i) {
        D3DXMatrixTranslation(&bones[i].world, 5000.0f + 100.0f * i, 5000.0f, 0.0f);
        bones[i].picking_box_size = D3DXVECTOR3(1, 1, 1);
    }
    for (const Box& b : boxes) {
        D3DXMATRIX r, t;
        D3DXMatrixRotationZ(&r, b.rotation_z);
        D3DXMatrixTranslation(&t, b.centre.x, b.centre.y, b.centre.z);
        bones[b.part].world = r * t;
        bones[b.part].picking_box_size = b.size;
    }
}

TEST(Picking, NearestPartUnderTheCursor) {
    const D3DXVECTOR3 eye(0, 0, -1000), cube(20, 20, 20), far_point(60, 30, 0);
    // A point halfway from the eye to far_point: the same pixel, nearer.
    const D3DXVECTOR3 near_point = eye + (far_point - eye) * 0.5f;
    const std::vector<PickCase> cases = {
        {"hit", {{4, {0, 0, 0}, cube}}, {0, 0, 0}, 4, 990.0f},
        {"miss beside the box", {{4, {0, 0, 0}, cube}}, {200, 0, 0}, 15, -1},
        {"miss when every body is elsewhere", {}, {0, 0, 0}, 15, -1},
        // The nearer box wins whatever its index; the distance is the picked box's own.
        {"nearer of two, higher index", {{3, far_point, cube}, {7, near_point, cube}}, far_point, 7, -1},
        {"nearer of two, lower index", {{2, near_point, cube}, {9, far_point, cube}}, far_point, 2, -1},
        {"tie goes to the lower index", {{11, {0, 0, 0}, cube}, {5, {0, 0, 0}, cube}}, {0, 0, 0}, 5, 990.0f},
        // A long thin box stood upright by its body rotation: hit only through the rotation.
        {"rotated body", {{6, {0, 0, 0}, {100, 4, 4}, D3DX_PI / 2}}, {0, 40, 0}, 6, -1},
        {"rotated body, beside it", {{6, {0, 0, 0}, {100, 4, 4}, D3DX_PI / 2}}, {40, 0, 0}, 15, -1},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.what);
        App_State_Record s;
        desktop(s);
        RagdollBone bones[kRagdollBodyCount];
        place(bones, c.boxes);
        D3DXVECTOR3 pixel = project_to_desktop(s, c.aim);
        mouse_data mouse;
        mouse.pick_distance = -7.0f;
        pick_part(mouse, desktop_camera_of(s), bones, DrawnSkin{}, pixel.x, pixel.y);
        EXPECT_EQ(mouse.picked_part, c.part);
        EXPECT_NEAR(D3DXVec3Length(&mouse.pick_direction), 1.0f, 1e-5);
        if (c.part == 15) {
            EXPECT_EQ(mouse.pick_distance, -7.0f);  // a miss leaves the last distance alone
            continue;
        }
        if (c.distance >= 0) {
            EXPECT_NEAR(mouse.pick_distance, c.distance, 0.05f);
        }
        // The grab point lies on the picked box's surface, under the cursor.
        D3DXVECTOR3 grab = s.eye_position + mouse.pick_direction * mouse.pick_distance;
        D3DXMATRIX to_body;
        ASSERT_TRUE(D3DXMatrixInverse(&to_body, nullptr, &bones[c.part].world));
        D3DXVECTOR3 local;
        D3DXVec3TransformCoord(&local, &grab, &to_body);
        const D3DXVECTOR3& size = bones[c.part].picking_box_size;
        float outside = std::fmax(std::fabs(local.x) - size.x / 2,
                                  std::fmax(std::fabs(local.y) - size.y / 2, std::fabs(local.z) - size.z / 2));
        EXPECT_NEAR(outside, 0.0f, 0.02f) << local.x << " " << local.y << " " << local.z;
        D3DXVECTOR3 back = project_to_desktop(s, grab);
        EXPECT_NEAR(back.x, pixel.x, 0.05f);
        EXPECT_NEAR(back.y, pixel.y, 0.05f);
    }
}

// Flat quads facing the eye stand in for the drawn skin: two triangles each, every corner
// with its bodies and weights.
struct Quad {
    D3DXVECTOR3 centre;
    float half_width, half_height;
    VertexBodies left, right;  // of the two left and the two right corners
};

struct SkinFixture {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<VertexBodies> bodies;
    DrawnSkin skin() const {
        DrawnSkin s;
        s.vertices = vertices.data();
        s.vertex_count = vertices.size();
        s.indices = indices.data();
        s.triangle_count = indices.size() / 3;
        s.bodies = bodies.data();
        return s;
    }
};

VertexBodies only(int body) {
    VertexBodies v;
    v.body[0] = static_cast<std::int8_t>(body);
    v.weight[0] = 1.0f;
    return v;
}
VertexBodies shared(int a, float wa, int b, float wb) {
    VertexBodies v;
    v.body[0] = static_cast<std::int8_t>(a);
    v.weight[0] = wa;
    v.body[1] = static_cast<std::int8_t>(b);
    v.weight[1] = wb;
    return v;
}

SkinFixture skin_of(const std::vector<Quad>& quads) {
    SkinFixture f;
    for (const Quad& q : quads) {
        const auto first = static_cast<std::uint32_t>(f.vertices.size());
        const float dx[4] = {-1, 1, 1, -1}, dy[4] = {-1, -1, 1, 1};
        for (int c = 0; c < 4; ++c) {
            MeshVertex v{};
            v.position = q.centre + D3DXVECTOR3(dx[c] * q.half_width, dy[c] * q.half_height, 0);
            f.vertices.push_back(v);
            f.bodies.push_back(dx[c] < 0 ? q.left : q.right);
        }
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) f.indices.push_back(first + i);
    }
    return f;
}

struct SkinCase {
    const char* what;
    std::vector<Quad> quads;
    std::vector<Box> boxes;  // the bodies' picking boxes, which a skin replaces
    D3DXVECTOR3 aim;
    int part;
};

TEST(Picking, TheDrawnSkinDecidesTheBodyUnderTheCursor) {
    const D3DXVECTOR3 eye(0, 0, -1000);
    const D3DXVECTOR3 far_point(10, 5, 0), near_point = eye + (far_point - eye) * 0.5f;
    const std::vector<SkinCase> cases = {
        {"on a quad", {{{0, 0, 0}, 5, 5, only(4), only(4)}}, {}, {1, 1, 0}, 4},
        {"beside it", {{{0, 0, 0}, 5, 5, only(4), only(4)}}, {}, {8, 0, 0}, 15},
        // Listed first or last, the surface nearer to the eye is the one drawn.
        {"nearer quad listed last",
         {{far_point, 5, 5, only(1), only(1)}, {near_point, 3, 3, only(9), only(9)}}, {}, far_point, 9},
        {"nearer quad listed first",
         {{near_point, 3, 3, only(9), only(9)}, {far_point, 5, 5, only(1), only(1)}}, {}, far_point, 9},
        // Across a quad whose left corners move with the chest and right ones with the
        // head, the heavier body at the point under the cursor.
        {"blend, left quarter", {{{0, 0, 0}, 4, 4, only(1), only(2)}}, {}, {-2, 0, 0}, 1},
        {"blend, right quarter", {{{0, 0, 0}, 4, 4, only(1), only(2)}}, {}, {2, 0, 0}, 2},
        // Corners shared by two bodies: the shares add up over the corners.
        {"shared corners, left", {{{0, 0, 0}, 4, 4, shared(13, 0.6f, 11, 0.4f), shared(11, 0.7f, 13, 0.3f)}}, {},
         {-2, 0, 0}, 13},
        {"shared corners, right", {{{0, 0, 0}, 4, 4, shared(13, 0.6f, 11, 0.4f), shared(11, 0.7f, 13, 0.3f)}}, {},
         {1, 0, 0}, 11},
        // With a skin the boxes no longer catch clicks: only drawn pixels do.
        {"a box where nothing is drawn", {{{0, 0, 0}, 2, 2, only(0), only(0)}}, {{5, {20, 0, 0}, {6, 6, 6}}},
         {20, 0, 0}, 15},
        {"a box in front of the skin", {{{0, 0, 0}, 2, 2, only(0), only(0)}}, {{5, {0, 0, -20}, {6, 6, 6}}},
         {0, 0, 0}, 0},
        {"a skin vertex without bodies", {{{0, 0, 0}, 5, 5, VertexBodies{}, VertexBodies{}}}, {}, {0, 0, 0}, 15},
    };
    for (const SkinCase& c : cases) {
        SCOPED_TRACE(c.what);
        App_State_Record s;
        desktop(s);
        RagdollBone bones[kRagdollBodyCount];
        place(bones, c.boxes);
        const SkinFixture skin = skin_of(c.quads);
        const D3DXVECTOR3 pixel = project_to_desktop(s, c.aim);
        mouse_data mouse;
        mouse.pick_distance = -7.0f;
        pick_part(mouse, desktop_camera_of(s), bones, skin.skin(), pixel.x, pixel.y);
        EXPECT_EQ(mouse.picked_part, c.part);
        if (c.part == 15) {
            EXPECT_EQ(mouse.pick_distance, -7.0f);
            continue;
        }
        // The grab point is the drawn surface under the cursor.
        const D3DXVECTOR3 grab = eye + mouse.pick_direction * mouse.pick_distance;
        const D3DXVECTOR3 back = project_to_desktop(s, grab);
        EXPECT_NEAR(back.x, pixel.x, 0.05f);
        EXPECT_NEAR(back.y, pixel.y, 0.05f);
        bool on_a_quad = false;
        for (const Quad& q : c.quads) on_a_quad |= std::fabs(grab.z - q.centre.z) < 0.01f;
        EXPECT_TRUE(on_a_quad) << grab.z;
    }
}

// The cursor stands on a whole pixel; what the window shows there is what that pixel's
// centre sees. A quad whose left edge lies a third of a pixel into pixel 600 is picked there.
TEST(MouseUpdate, PicksAtTheCentreOfTheCursorPixel) {
    App_State_Record saved_buttons;
    desktop(App_State);
    App_State.ragdoll = nullptr;
    const D3DXVECTOR3 edge = unproject_to_plane(App_State, 600.3f, 500.0f, 0.0f);
    const SkinFixture skin = skin_of({{edge + D3DXVECTOR3(5, 0, 0), 5, 5, only(3), only(3)}});
    static int cursor_x = 0;
    set_cursor_position_query(
        [](void*, int& x, int& y) {
            x = cursor_x;
            y = 500;
            return true;
        },
        nullptr);
    MouseInput in = mouse_input(App_State);
    in.skin = skin.skin();
    in.left_button_down = 1;
    for (int x : {599, 600, 601}) {
        cursor_x = x;
        mouse_data mouse;
        update_mouse(mouse, in);
        EXPECT_EQ(mouse.picked_part, x == 599 ? 15 : 3) << "pixel " << x;
    }
    set_cursor_position_query(nullptr, nullptr);
    App_State.left_button_down = saved_buttons.left_button_down;
}

TEST(Picking, CursorRayThroughScreenCentreLooksDownTheViewAxis) {
    App_State_Record s;
    desktop(s);
    mouse_data mouse;
    pick_part(mouse, desktop_camera_of(s), nullptr, DrawnSkin{}, 512, 512);  // the square view's centre
    EXPECT_NEAR(mouse.pick_direction.x, 0, 1e-6);
    EXPECT_NEAR(mouse.pick_direction.y, 0, 1e-6);
    EXPECT_NEAR(mouse.pick_direction.z, 1, 1e-6);
    EXPECT_EQ(mouse.picked_part, 15);
}

TEST(RayBox, Cases) {
    struct Case {
        const char* what;
        D3DXVECTOR3 origin, direction;
        bool hit;
        float distance;
    };
    const D3DXVECTOR3 size(2, 4, 6);
    const Case cases[] = {
        {"straight on", {0, 0, -10}, {0, 0, 1}, true, 7},
        {"from inside: the exit face", {0, 0, 0}, {1, 0, 0}, true, 1},
        {"behind the origin", {0, 0, 10}, {0, 0, 1}, false, 0},
        {"parallel, outside the slab", {5, 0, -10}, {0, 0, 1}, false, 0},
        {"parallel, on the face plane", {1, 0, -10}, {0, 0, 1}, true, 7},
        {"diagonal, clips a corner region", {-3, -3, 0}, {0.70710678f, 0.70710678f, 0}, true, 4.24264f * 2 / 3},
        {"diagonal, passes the corner", {-3, 2.5f, 0}, {0.70710678f, 0.70710678f, 0}, false, 0},
        {"zero direction", {0, 0, 0}, {0, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float d = -1;
        EXPECT_EQ(ray_box_intersect(c.origin, c.direction, size, &d), c.hit);
        if (c.hit) {
            EXPECT_NEAR(d, c.distance, 1e-4);
        }
    }
}

TEST(MouseButtons, ChangedExactlyOnTheDownAndUpFrames) {
    const int left[] = {0, 1, 1, 1, 0, 0, 1, 0};
    const int left_changed[] = {0, 1, 0, 0, 1, 0, 1, 1};
    const int right[] = {0, 0, 1, 0, 0, 1, 1, 1};
    const int right_changed[] = {0, 0, 1, 1, 0, 1, 0, 0};
    App_State_Record s;
    mouse_data mouse;
    for (int frame = 0; frame < 8; ++frame) {
        s.left_button_down = left[frame];
        s.right_button_down = right[frame];
        track_buttons(mouse, s.left_button_down, s.right_button_down);
        EXPECT_EQ(mouse.left_changed, left_changed[frame]) << "frame " << frame;
        EXPECT_EQ(mouse.left_down, left[frame]);
        EXPECT_EQ(mouse.right_changed, right_changed[frame]) << "frame " << frame;
        EXPECT_EQ(mouse.right_down, right[frame]);
    }
}

// update() asks the installed cursor query; without a ragdoll nothing can be picked, and
// without a query the cursor is unknown.
TEST(MouseUpdate, ReadsTheInstalledCursorQueryAndTheButtons) {
    App_State_Record saved_buttons;
    desktop(App_State);
    App_State.ragdoll = nullptr;
    App_State.left_button_down = 1;
    static int calls = 0;
    static int right_edge = 1024;
    set_cursor_position_query(
        [](void* context, int& x, int& y) {
            ++calls;
            x = *static_cast<int*>(context);
            y = 512;
            return true;
        },
        &right_edge);
    mouse_data mouse;
    update_mouse(mouse, mouse_input(App_State));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(mouse.picked_part, 15);
    EXPECT_GT(mouse.pick_direction.x, 0.0f);  // the cursor at the right edge looks right
    EXPECT_EQ(mouse.left_changed, 1);

    set_cursor_position_query(nullptr, nullptr);
    int x = 0, y = 0;
    EXPECT_FALSE(query_cursor_position(x, y));
    update_mouse(mouse, mouse_input(App_State));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(mouse.left_changed, 0);
    App_State.left_button_down = saved_buttons.left_button_down;
}

// The cursor is asked for only while a button is down and on the frame after it comes up;
// between clicks no frame asks (each query is a round trip to the X server).
TEST(MouseUpdate, AsksForTheCursorOnlyAroundClicks) {
    App_State_Record saved_buttons;
    desktop(App_State);
    App_State.ragdoll = nullptr;
    static int calls = 0;
    calls = 0;
    static int centre = 512;
    set_cursor_position_query(
        [](void* context, int& x, int& y) {
            ++calls;
            x = *static_cast<int*>(context);
            y = 512;
            return true;
        },
        &centre);
    struct Frame {
        int left, right;
        bool asks;
    };
    const Frame frames[] = {{0, 0, false}, {0, 0, false}, {1, 0, true}, {1, 0, true}, {0, 0, true},
                            {0, 0, false}, {0, 1, true},  {0, 0, true}, {0, 0, false}};
    mouse_data mouse;
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        App_State.left_button_down = frames[i].left;
        App_State.right_button_down = frames[i].right;
        const int before = calls;
        update_mouse(mouse, mouse_input(App_State));
        EXPECT_EQ(calls - before, frames[i].asks ? 1 : 0) << "frame " << i;
        EXPECT_EQ(mouse.left_down, frames[i].left) << "frame " << i;
        EXPECT_EQ(mouse.right_down, frames[i].right) << "frame " << i;
    }
    // A press is picked on its own frame.
    App_State.left_button_down = 1;
    update_mouse(mouse, mouse_input(App_State));
    EXPECT_EQ(mouse.left_changed, 1);
    EXPECT_EQ(mouse.picked_part, 15);
    set_cursor_position_query(nullptr, nullptr);
    App_State.left_button_down = saved_buttons.left_button_down;
    App_State.right_button_down = saved_buttons.right_button_down;
}

}  // namespace
