/*
 * Draws each obstacle onto its own Canvas: a tin disc with ring, badge and gleam, or a rotated
 * striped plank with rivets. Each image has a soft shadow and is centred in an image sized from
 * the body's pixel size plus kShadowMargin. The index picks one of five colour looks, wrapping by
 * modulo, so a given index always gets the same colours. Each writer builds its shape once as a
 * PathFn, passes it to soft_shadow, then reuses it for the fill, and returns the result of
 * Canvas::write_png.
 */
#include "tools/gen_overlay_images/obstacle_images.h"

#include <algorithm>
#include <cmath>

#include "tools/gen_overlay_images/canvas.h"

namespace {

constexpr double kPi = 3.14159265358979;

// An image edge that keeps the shape's centre on the image's centre.
int centred_edge(double extent) { return 2 * static_cast<int>(std::ceil(extent / 2.0 + kShadowMargin)); }

struct DiscLook {
    Colour base, ring, dot;
};
// Indexed by index % 5 in write_disc_image; kPlankLooks below is used the same way for planks.
constexpr DiscLook kDiscLooks[5] = {
    {kAccent, kTomato, kCream},
    {kTomato, kCream, kAccent},
    {kNavy, kAccent, kCream},
    {kTinBlue, kCream, kTomato},
    {kCheek, kCream, kTomato},
};

struct PlankLook {
    Colour base, stripe;
};
constexpr PlankLook kPlankLooks[5] = {
    {kAccent, kTomato},
    {kTomato, kCream},
    {kNavy, kAccent},
    {kTinBlue, kCream},
    {kCream, kTomato},
};

// A five-pointed star, as on a tin toy's badge.
void star_path(cairo_t* cr, double cx, double cy, double outer) {
    // Ten vertices that alternate between the outer and inner radius, 36 degrees apart. The first
    // points straight up, at -pi/2 because y points down.
    const double inner = outer * 0.45;
    cairo_new_sub_path(cr);
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = -kPi / 2 + i * kPi / 5;
        if (i == 0) cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

}  // namespace

bool write_disc_image(const std::string& path, int index, const DiscSize& size) {
    const int edge = centred_edge(size.diameter);
    Canvas canvas(edge, edge);
    cairo_t* cr = canvas.cr();
    // The disc's centre is the image's centre.
    const double c = edge / 2.0, r = size.diameter / 2.0;
    const DiscLook& look = kDiscLooks[index % 5];
    const PathFn disc = [&](cairo_t* p) { cairo_arc(p, c, c, r, 0, 2 * kPi); };
    canvas.soft_shadow(disc);
    fill_tin(cr, disc, look.base, c, c, r);
    // A pressed ring and a badge in the middle, as on a tin button.
    cairo_set_line_width(cr, std::max(1.5, r * 0.07));
    set_colour(cr, lighter(look.ring, 0.1));
    cairo_arc(cr, c, c, r * 0.68, 0, 2 * kPi);
    cairo_stroke(cr);
    // The darker outer line lies one ring width further out, so it hugs the ring's outer edge.
    set_colour(cr, darker(look.base, 0.18));
    cairo_set_line_width(cr, std::max(1.0, r * 0.03));
    cairo_arc(cr, c, c, r * 0.68 + std::max(1.5, r * 0.07), 0, 2 * kPi);
    cairo_stroke(cr);
    // Discs with a radius over 50 pixels get a star badge and smaller ones a plain dot; both are
    // filled with the look's dot colour.
    if (r > 50) star_path(cr, c, c, r * 0.36);
    else cairo_arc(cr, c, c, r * 0.22, 0, 2 * kPi);
    set_colour(cr, look.dot);
    cairo_fill(cr);
    // A light rim just inside the edge, and a gleam on the upper left.
    set_colour(cr, Colour{1, 1, 1, 0.35});
    cairo_set_line_width(cr, 1.5);
    cairo_arc(cr, c, c, r - 1.0, 0, 2 * kPi);
    cairo_stroke(cr);
    // The gleam is a unit circle under a rotation and a scale. cairo keeps the path in device
    // space, so the ellipse survives the restore and is filled afterwards.
    cairo_save(cr);
    cairo_translate(cr, c - r * 0.38, c - r * 0.45);
    cairo_rotate(cr, -0.6);
    cairo_scale(cr, r * 0.34, r * 0.16);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    set_colour(cr, Colour{kShine.r, kShine.g, kShine.b, 0.55});
    cairo_fill(cr);
    return canvas.write_png(path);
}

bool write_plank_image(const std::string& path, int index, const PlankSize& size) {
    // The rotated rectangle's bounding box: length 100 and thickness 10 at 30 degrees need 100 *
    // 0.866 + 10 * 0.5 = 91.6 wide and 100 * 0.5 + 10 * 0.866 = 58.7 high, before centred_edge
    // adds the margin.
    const double ca = std::fabs(std::cos(size.angle)), sa = std::fabs(std::sin(size.angle));
    const int width = centred_edge(size.length * ca + size.thickness * sa);
    const int height = centred_edge(size.length * sa + size.thickness * ca);
    Canvas canvas(width, height);
    cairo_t* cr = canvas.cr();
    const double l = size.length, t = size.thickness;
    // The corner radius is at most 3 pixels and at most a quarter of the thickness.
    const double corner = std::min(3.0, t / 4);
    const PlankLook& look = kPlankLooks[index % 5];
    // Counter-clockwise on the screen is a negative turn for cairo, whose y points down.
    const auto in_plank_frame = [&](cairo_t* p) {
        cairo_translate(p, width / 2.0, height / 2.0);
        cairo_rotate(p, -size.angle);
    };
    // save and restore keep the rotation out of the caller's context; the path built inside stays
    // in device coordinates.
    const PathFn plank = [&](cairo_t* p) {
        cairo_save(p);
        in_plank_frame(p);
        rounded_rectangle(p, -l / 2, -t / 2, l, t, corner);
        cairo_restore(p);
    };
    canvas.soft_shadow(plank);
    // The plank frame and the clip stay in force for the face, stripes, rivets and gleam until the
    // final restore.
    cairo_save(cr);
    in_plank_frame(cr);
    rounded_rectangle(cr, -l / 2, -t / 2, l, t, corner);
    cairo_clip(cr);
    // Tin face: lit from above, darker below.
    cairo_pattern_t* face = cairo_pattern_create_linear(0, -t / 2, 0, t / 2);
    const Colour hi = lighter(look.base, 0.3), lo = darker(look.base, 0.15);
    cairo_pattern_add_color_stop_rgb(face, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(face, 0.5, look.base.r, look.base.g, look.base.b);
    cairo_pattern_add_color_stop_rgb(face, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, face);
    // Painting through the clip fills exactly the plank with a gradient that runs across its
    // thickness in plank coordinates.
    cairo_paint(cr);
    cairo_pattern_destroy(face);
    // Candy stripes across, and a rivet near each end.
    set_colour(cr, Colour{look.stripe.r, look.stripe.g, look.stripe.b, 0.8});
    const double pitch = t * 1.6;
    // Each stripe is a parallelogram that leans 0.6 t over the thickness. They start a thickness
    // beyond each end, so the clip trims the partial stripes at the ends.
    for (double x = -l / 2 - t; x < l / 2 + t; x += pitch) {
        cairo_move_to(cr, x, -t / 2);
        cairo_line_to(cr, x + t * 0.45, -t / 2);
        cairo_line_to(cr, x + t * 0.45 - t * 0.6, t / 2);
        cairo_line_to(cr, x - t * 0.6, t / 2);
        cairo_close_path(cr);
    }
    cairo_fill(cr);
    // The rivets sit half a thickness in from each end; planks shorter than 2.5 thicknesses get
    // none.
    for (double side : {-1.0, 1.0}) {
        const double rx = side * (l / 2 - t * 0.5);
        if (l < 2.5 * t) break;
        cairo_arc(cr, rx, 0, t * 0.16, 0, 2 * kPi);
        set_colour(cr, kShine);
        cairo_fill(cr);
    }
    // A gleam along the top edge.
    set_colour(cr, Colour{1, 1, 1, 0.35});
    // The gleam band is 12% of the thickness, at least 1.5 pixels, along the plank's top edge in
    // the plank frame.
    cairo_rectangle(cr, -l / 2, -t / 2, l, std::max(1.5, t * 0.12));
    cairo_fill(cr);
    cairo_restore(cr);
    return canvas.write_png(path);
}
