/*
 * Wraps one cairo ARGB32 surface and its context per image and adds the drawing helpers the
 * overlay images share: a blurred drop shadow built in a separate A8 mask, centred text in DejaVu
 * faces, a radial tin sheen, rounded-rectangle paths and colour tinting. The fonts are loaded
 * through FreeType into file-scope globals. Canvas::text calls load_fonts itself and silently
 * draws nothing when that fails. Everything drawn stays in the Canvas's surface until write_png
 * flushes it and encodes it to a file.
 */
#include "tools/gen_overlay_images/canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Fixed system paths; load_fonts fails when either file is absent.
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kBookFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Process-wide state set by load_fonts and reused by every Canvas::text call.
FT_Library ft_library = nullptr;
cairo_font_face_t* bold_face = nullptr;
cairo_font_face_t* book_face = nullptr;

cairo_font_face_t* face_from_file(const char* path) {
    FT_Face face = nullptr;
    if (FT_New_Face(ft_library, path, 0, &face) != 0) {
        std::fprintf(stderr, "Cannot load the font %s\n", path);
        return nullptr;
    }
    // Load flags 0; the FT_Face is wrapped in a cairo FreeType font face.
    return cairo_ft_font_face_create_for_ft_face(face, 0);
}

// Box blur of an 8-bit mask, one pass along each axis; three passes come close to a Gaussian.
void box_blur(unsigned char* data, int width, int height, int stride, int radius) {
    // A single scratch line, long enough for a row or a column. Each line is copied here before
    // averaging so that every output reads only inputs not yet blurred in this pass.
    std::vector<int> line(static_cast<std::size_t>(std::max(width, height)));
    const int span = 2 * radius + 1;
    for (int y = 0; y < height; ++y) {
        unsigned char* row = data + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) line[x] = row[x];
        for (int x = 0; x < width; ++x) {
            int sum = 0;
            // At the edges the border pixel is repeated through the clamped index, so every sum
            // has span samples and sum / span stays in 0..255. Radius 2 gives span 5.
            for (int k = -radius; k <= radius; ++k) sum += line[std::clamp(x + k, 0, width - 1)];
            row[x] = static_cast<unsigned char>(sum / span);
        }
    }
    // The second pass runs down the columns over the row-blurred data, which makes the blur
    // separable.
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) line[y] = data[static_cast<std::size_t>(y) * stride + x];
        for (int y = 0; y < height; ++y) {
            int sum = 0;
            for (int k = -radius; k <= radius; ++k) sum += line[std::clamp(y + k, 0, height - 1)];
            data[static_cast<std::size_t>(y) * stride + x] = static_cast<unsigned char>(sum / span);
        }
    }
}

}  // namespace

bool load_fonts() {
    // Returns at once when both faces already exist, so the repeated calls from text cost nothing.
    if (bold_face && book_face) return true;
    // The library is created only once; if an earlier face load failed, both faces are loaded
    // again.
    if (!ft_library && FT_Init_FreeType(&ft_library) != 0) return false;
    bold_face = face_from_file(kBoldFont);
    book_face = face_from_file(kBookFont);
    // True only when both faces were created.
    return bold_face && book_face;
}

Canvas::Canvas(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), cr_(cairo_create(surface_)),
      width_(width), height_(height) {
    // Grey anti-aliasing for shapes; text sets its own font options.
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void Canvas::soft_shadow(const PathFn& shape, double dx, double dy, int blur, Colour colour) {
    // The mask has the canvas's size, so any blur that spreads past the image edges is cut off
    // there.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width_, height_);
    cairo_t* m = cairo_create(mask);
    // The offset is applied before the path is built, so the shape lands dx to the right and dy
    // down.
    cairo_translate(m, dx, dy);
    shape(m);
    cairo_set_source_rgba(m, 0, 0, 0, 1);
    cairo_fill(m);
    cairo_destroy(m);
    // The mask is flushed before its pixels are touched directly and marked dirty afterwards, so
    // cairo rereads the changed data.
    cairo_surface_flush(mask);
    for (int pass = 0; pass < 3; ++pass)
        box_blur(cairo_image_surface_get_data(mask), width_, height_, cairo_image_surface_get_stride(mask), blur / 2 + 1);
    cairo_surface_mark_dirty(mask);
    set_colour(cr_, colour);
    // The shadow colour is painted through the blurred mask, at offset 0, 0, over whatever is
    // already on the canvas.
    cairo_mask_surface(cr_, mask, 0, 0);
    cairo_surface_destroy(mask);
}

void Canvas::text(const std::string& s, double x, double y, double size, bool bold, Colour colour) {
    if (!load_fonts()) return;
    // save and restore scope the face, size and options, so later drawing keeps the earlier
    // settings.
    cairo_save(cr_);
    cairo_set_font_face(cr_, bold ? bold_face : book_face);
    cairo_set_font_size(cr_, size);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // Hinting is off for both glyph shapes and metrics, so the extents used for centring are not
    // snapped to the pixel grid.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, s.c_str(), &e);
    // The ink starts at x_bearing and spans width, so moving left by width / 2 + x_bearing centres
    // it on x. y stays the baseline.
    cairo_move_to(cr_, x - e.width / 2 - e.x_bearing, y);
    set_colour(cr_, colour);
    cairo_show_text(cr_, s.c_str());
    cairo_restore(cr_);
}

bool Canvas::write_png(const std::string& path) const {
    // Pending drawing is flushed before the surface is encoded.
    cairo_surface_flush(surface_);
    if (cairo_surface_write_to_png(surface_, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "Cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

void set_colour(cairo_t* cr, Colour c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Moves each channel towards 1 by the fraction k (k = 0.35 turns 0.4 into 0.61); alpha is
// unchanged.
Colour lighter(Colour c, double k) { return Colour{c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a}; }
// Scales each channel towards 0 by the fraction k; alpha is unchanged.
Colour darker(Colour c, double k) { return Colour{c.r * (1 - k), c.g * (1 - k), c.b * (1 - k), c.a}; }

void fill_tin(cairo_t* cr, const PathFn& shape, Colour base, double cx, double cy, double radius) {
    // The small focal circle sits up and to the left of the centre. The outer circle has 1.05 x
    // radius, so the dark rim colour is reached just beyond the shape's radius.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - radius * 0.35, cy - radius * 0.4, radius * 0.05, cx, cy,
                                                     radius * 1.05);
    const Colour hi = lighter(base, 0.35), lo = darker(base, 0.12);
    cairo_pattern_add_color_stop_rgba(p, 0.0, hi.r, hi.g, hi.b, base.a);
    cairo_pattern_add_color_stop_rgba(p, 0.55, base.r, base.g, base.b, base.a);
    cairo_pattern_add_color_stop_rgba(p, 1.0, lo.r, lo.g, lo.b, base.a);
    // The shape is added to the current path and consumed by cairo_fill, so any path already
    // pending on cr is filled with it.
    shape(cr);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void rounded_rectangle(cairo_t* cr, double x, double y, double w, double h, double r) {
    const double pi = 3.14159265358979;
    // A new sub-path avoids a line from any current point. The corners are quarter arcs, taken
    // clockwise on screen from the top right.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}
