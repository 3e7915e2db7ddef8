// The generated overlay images against the world bodies they stand for: each disc, plank
// and the panel, placed as the overlay places them, covers (alpha >= 128) the cross-section
// of its body on the character's plane, seen through the desktop camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/formats/img_decoder.h"
#include "overlay/widget_table.h"
#include "tests/overlay/overlay_fixture.h"

namespace {

struct Point {
    double x, y;
};

// A convex outline on the desktop, in pixels.
using Outline = std::vector<Point>;

double segment_distance(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool inside(const Outline& o, Point p) {
    bool in = false;
    for (std::size_t i = 0, j = o.size() - 1; i < o.size(); j = i++)
        if ((o[i].y > p.y) != (o[j].y > p.y) &&
            p.x < (o[j].x - o[i].x) * (p.y - o[i].y) / (o[j].y - o[i].y) + o[i].x)
            in = !in;
    return in;
}

double edge_distance(const Outline& o, Point p) {
    double d = 1e9;
    for (std::size_t i = 0, j = o.size() - 1; i < o.size(); j = i++) d = std::min(d, segment_distance(p, o[j], o[i]));
    return d;
}

Point to_desktop(const D3DXVECTOR3& world) {
    const D3DXVECTOR3 p = project_to_desktop(App_State, world);
    return {p.x, p.y};
}

// The cross-section of a world body on the plane through its centre: a box's rectangle or
// a z-axis capsule's circle, turned by the body's rotation.
Outline body_outline(AnimatedBody* body, int row) {
    const WorldBodyRow& r = kWorldBodies[row];
    const D3DXMATRIX m = body->GetTransform();
    Outline out;
    const auto add = [&](float x, float y) {
        D3DXVECTOR3 local(x, y, 0), world;
        D3DXVec3TransformCoord(&world, &local, &m);
        out.push_back(to_desktop(world));
    };
    if (r.shape == kWorldCapsule) {
        // The capsule's axis lies along z: its cross-section is a circle about its centre.
        const float radius = r.size.x / 2;
        const D3DXVECTOR3 centre(m._41, m._42, m._43);
        for (int i = 0; i < 96; ++i) {
            const double a = 2 * 3.14159265358979 * i / 96;
            D3DXVECTOR3 offset(static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a)), 0);
            out.push_back(to_desktop(centre + offset));
        }
    } else {
        add(-r.size.x / 2, -r.size.y / 2);
        add(r.size.x / 2, -r.size.y / 2);
        add(r.size.x / 2, r.size.y / 2);
        add(-r.size.x / 2, r.size.y / 2);
    }
    return out;
}

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgra;
    int alpha(int x, int y) const { return bgra[(static_cast<std::size_t>(y) * width + x) * 4 + 3]; }
};

Image load(const std::string& name) {
    Image img;
    ImgDecoder* decoder = nullptr;
    ImgDIB* dib = nullptr;
    ImgNewDecoder(&decoder);
    if (ImgNewDIBFromFile(decoder, name.c_str(), &dib)) {
        ImgBitmap* bitmap = nullptr;
        void* pixels = nullptr;
        ImgGetHandle(dib, &bitmap, &pixels);
        img.width = bitmap->width;
        img.height = bitmap->height;
        const auto* p = static_cast<const std::uint8_t*>(pixels);
        img.bgra.assign(p, p + static_cast<std::size_t>(img.width) * img.height * 4);
        ImgDeleteDIBSection(dib);
    }
    ImgDeleteDecoder(decoder);
    return img;
}

// Pixels whose coverage disagrees with the union of the outlines, farther than tolerance
// from every outline's edge.
int mismatches(const Image& img, int left, int top, const std::vector<Outline>& shapes, double tolerance,
               int* covered) {
    int bad = 0;
    *covered = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const Point p{left + x + 0.5, top + y + 0.5};
            bool in = false;
            double near = 1e9;
            for (const Outline& o : shapes) {
                in |= inside(o, p);
                near = std::min(near, edge_distance(o, p));
            }
            const bool shown = img.alpha(x, y) >= 128;
            *covered += shown;
            if (shown != in && near > tolerance) ++bad;
        }
    return bad;
}

class OverlayImagesTest : public OverlayTest {};

TEST_F(OverlayImagesTest, DiscsAndPlanksMatchTheirBodiesOnEveryDesktop) {
    struct Desktop {
        int width, height;
        double tolerance_fraction;  // of the shape's size; at least 2 pixels
    };
    for (Desktop d : {Desktop{1280, 800, 0.0}, Desktop{1024, 768, 0.03}, Desktop{1920, 1080, 0.03}}) {
        reset_overlay_state(App_State, d.width, d.height);
        ragdoll = std::make_unique<Wobbleto_Ragdoll>(nullptr, nullptr, ragdoll_settings(App_State));
        App_State.ragdoll = ragdoll.get();
        set_ragdoll_frame(App_State);
        make();
        show_obstacles();
        for (auto& o : ui->obstacles) {
            // Somewhere on the desktop, away from its edges, as a user would drag it.
            o->MoveTo(d.width / 2 - o->width / 2 + 37, d.height / 2 - o->height / 2 - 23);
            frames(1);
            const Image img = load(o->image_file);
            ASSERT_EQ(img.width, o->width) << o->image_file;
            const Outline outline = body_outline(ragdoll->world_bodies[o->id], o->id);
            double size = 0;
            for (const Point& a : outline)
                for (const Point& b : outline) size = std::max(size, std::hypot(a.x - b.x, a.y - b.y));
            const double tolerance = std::max(2.0, d.tolerance_fraction * size);
            int covered = 0;
            EXPECT_EQ(mismatches(img, o->x, o->y, {outline}, tolerance, &covered), 0)
                << o->image_file << " on a " << d.width << "-pixel desktop";
            EXPECT_GT(covered, 100) << o->image_file;
        }
        close_overlay_controls(App_State, std::move(ui));
    }
}

TEST_F(OverlayImagesTest, ThePanelHoldsItsThreeBodies) {
    make();
    App_State.fade_in = 1;
    frames(1);
    const Image img = load(kPanelImage);
    EXPECT_LE(img.width, 190);
    std::vector<Outline> bodies;
    for (int body = 0; body < 3; ++body) bodies.push_back(body_outline(ragdoll->world_bodies[body], body));
    int covered = 0;
    EXPECT_EQ(mismatches(img, ui->panel.x, ui->panel.y, bodies, 2.0, &covered), 0);
    // A pill 133 pixels wide with 190 pixels between its caps' centres: about 39 000 pixels.
    EXPECT_GT(covered, 38000);
}

TEST_F(OverlayImagesTest, ButtonsDoNotOverlapAndTheTracksLieUnderTheHandles) {
    make();
    struct Box {
        int x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    for (const auto& b : ui->buttons) {
        ASSERT_TRUE(b->Shown()) << b->image_file;
        boxes.push_back({b->offset_x, b->offset_y, b->offset_x + b->width, b->offset_y + b->height});
    }
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box &a = boxes[i], &b = boxes[j];
            EXPECT_TRUE(a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0)
                << ui->buttons[i]->image_file << " and " << ui->buttons[j]->image_file;
        }
    // The handles' centres travel over offsets 45 to 127 (plus half a handle); the panel
    // shows a darker track there, every pixel of the way.
    const Image panel = load(kPanelImage);
    const auto brightness = [&](int x, int y) {
        const std::uint8_t* p = &panel.bgra[(static_cast<std::size_t>(y) * panel.width + x) * 4];
        return p[0] + p[1] + p[2];
    };
    for (const auto& sl : ui->sliders) {
        const int y = sl->offset_y + sl->height / 2;
        for (int offset = sl->minimum + 1; offset < sl->maximum; ++offset) {
            const int x = offset + sl->width / 2;
            EXPECT_LT(brightness(x, y) + 60, brightness(x, y - 9)) << "track " << sl->id << " at " << x;
        }
    }
}

}  // namespace
