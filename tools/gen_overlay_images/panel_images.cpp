/*
 * Draws the control panel's background image and the small widget images for gdi_ui, each on its
 * own Canvas written to PNG. The panel is a pill: the union of the box and two cap circles, sized
 * from PanelBodySizes. A title, the character's face and two slider tracks sit on it at fixed
 * pixel positions. Raised widgets share draw_tin_plate, which layers shadow, sheen and rim in that
 * order. Round buttons then draw a symbol supplied by the caller in a frame centred on the button.
 */
#include "tools/gen_overlay_images/panel_images.h"

#include <cmath>

#include "tools/gen_overlay_images/canvas.h"

namespace {

constexpr double kPi = 3.14159265358979;

// Where the panel's bodies lie, relative to the image centre (pixels).
constexpr double kBodyShiftX = -3;
// The cap centres lie above and below the box centre; the upper one is further out and sets the
// image height.
constexpr double kCapShiftY[2] = {-100, 90};

// Handle and tracks: the handles' left edges travel over offsets 45 to 127 of the panel.
constexpr int kHandleWidth = 18, kHandleHeight = 24;
// The tracks span the handle centres over their travel plus 5 pixels on each side: 45 + 9 - 5 = 49
// to 127 + 9 + 5 = 141.
constexpr double kTrackLeft = 45 + kHandleWidth / 2.0 - 5, kTrackRight = 127 + kHandleWidth / 2.0 + 5;
// Each track runs through the handle's vertical middle: the handle's top offset (190 or 228) plus
// 12.
constexpr double kGravityTrackY = 190 + kHandleHeight / 2.0, kVolumeTrackY = 228 + kHandleHeight / 2.0;
// 86 is midway between 45 and 127, so this is a handle's centre at mid travel, 95.
constexpr double kTrackMiddle = 86 + kHandleWidth / 2.0;

// The union of the panel's box and its two caps, shrunk by inset.
void pill_path(cairo_t* cr, const PanelBodySizes& b, double cx, double cy, double inset) {
    // Each piece is its own sub-path wound the same way, so cairo's default winding fill rule
    // fills the overlaps as one area.
    cairo_new_sub_path(cr);
    cairo_rectangle(cr, cx - b.box_width / 2 + inset, cy - b.box_height / 2 + inset, b.box_width - 2 * inset,
                    b.box_height - 2 * inset);
    for (double shift : kCapShiftY) {
        cairo_new_sub_path(cr);
        // inset shrinks the cap radius as well as the box edges.
        cairo_arc(cr, cx, cy + shift, b.cap_diameter / 2 - inset, 0, 2 * kPi);
    }
}

// The pill's outline as one path (for strokes: the union's pieces would show their seams).
void pill_outline(cairo_t* cr, const PanelBodySizes& b, double cx, double cy, double inset) {
    // Traces the upper half of the top cap and the lower half of the bottom cap. They are joined
    // by the straight line cairo draws between the arcs and by close_path.
    const double r = b.cap_diameter / 2 - inset;
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy + kCapShiftY[0], r, kPi, 2 * kPi);
    cairo_arc(cr, cx, cy + kCapShiftY[1], r, 0, kPi);
    cairo_close_path(cr);
}

void slider_track(Canvas& canvas, double y, const char* label) {
    cairo_t* cr = canvas.cr();
    // The label is centred over the track, 16 pixels above its centre line, in 10-pixel bold navy.
    canvas.text(label, (kTrackLeft + kTrackRight) / 2, y - 16, 10, true, kNavy);
    rounded_rectangle(cr, kTrackLeft, y - 3.5, kTrackRight - kTrackLeft, 7, 3.5);
    set_colour(cr, darker(kCream, 0.25));
    // fill_preserve keeps the path, so the same rounded rectangle is then outlined.
    cairo_fill_preserve(cr);
    set_colour(cr, darker(kCream, 0.45));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Ticks at both ends (4 pixels in) and at mid travel, running 6 to 9 pixels below the track's
    // centre line.
    for (double x : {kTrackLeft + 4, kTrackMiddle, kTrackRight - 4}) {
        cairo_move_to(cr, x, y + 6);
        cairo_line_to(cr, x, y + 9);
    }
    set_colour(cr, darker(kCream, 0.45));
    cairo_stroke(cr);
}

// A raised tin widget: its soft shadow, the sheen and a light rim just inside its edge.
struct TinPlate {
    // shape is shadowed and filled with the sheen; rim is a separate path that is stroked in white
    // at rim_alpha.
    PathFn shape, rim;
    Colour base;
    double cx, cy, radius;  // the sheen's centre and reach
    double shadow_dy;
    int shadow_blur;
    double rim_alpha, rim_width;
};

void draw_tin_plate(Canvas& canvas, const TinPlate& plate) {
    cairo_t* cr = canvas.cr();
    // The shadow offset is fixed at 1 pixel to the right; shadow_dy and shadow_blur vary per
    // widget.
    canvas.soft_shadow(plate.shape, 1, plate.shadow_dy, plate.shadow_blur);
    fill_tin(cr, plate.shape, plate.base, plate.cx, plate.cy, plate.radius);
    // rim only adds a path; the stroke below draws it.
    plate.rim(cr);
    set_colour(cr, Colour{1, 1, 1, plate.rim_alpha});
    cairo_set_line_width(cr, plate.rim_width);
    cairo_stroke(cr);
}

// Wobbleto's round head: tomato tin, cream face plate, big eyes, a small smile.
void character_face(cairo_t* cr, double cx, double cy, double r) {
    // The head tin comes first, then an elliptical cream plate shifted down by 0.12 r. The ellipse
    // is built in a scaled frame that is restored before fill_tin sets its pattern, so the sheen
    // is not stretched.
    fill_tin(cr, [&](cairo_t* p) { cairo_arc(p, cx, cy, r, 0, 2 * kPi); }, kTomato, cx, cy, r);
    fill_tin(cr, [&](cairo_t* p) {
        cairo_save(p);
        cairo_translate(p, cx, cy + r * 0.12);
        cairo_scale(p, r * 0.78, r * 0.66);
        cairo_arc(p, 0, 0, 1, 0, 2 * kPi);
        cairo_restore(p);
    }, kCream, cx, cy, r * 0.8);
    // On each side: an ink ellipse for the eye, a shine dot up and left inside it, and a
    // translucent cheek further out and lower down.
    for (double side : {-1.0, 1.0}) {
        const double ex = cx + side * r * 0.3, ey = cy + r * 0.02;
        cairo_save(cr);
        cairo_translate(cr, ex, ey);
        cairo_scale(cr, r * 0.15, r * 0.21);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_restore(cr);
        set_colour(cr, kInk);
        cairo_fill(cr);
        cairo_arc(cr, ex - r * 0.05, ey - r * 0.08, r * 0.055, 0, 2 * kPi);
        set_colour(cr, kShine);
        cairo_fill(cr);
        cairo_arc(cr, cx + side * r * 0.52, cy + r * 0.3, r * 0.1, 0, 2 * kPi);
        set_colour(cr, Colour{kCheek.r, kCheek.g, kCheek.b, 0.7});
        cairo_fill(cr);
    }
    cairo_set_line_width(cr, r * 0.06);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The angles 0.2 pi to 0.8 pi pass through pi/2, which points down in y-down coordinates, so
    // the arc is the lower part of a circle: a smile.
    cairo_arc(cr, cx, cy + r * 0.3, r * 0.16, 0.2 * kPi, 0.8 * kPi);
    set_colour(cr, rgb(120, 38, 36));
    cairo_stroke(cr);
}

// A round tin button with its symbol drawn by the caller.
bool round_button(const std::string& path, int size, Colour base, const std::function<void(cairo_t*, double)>& symbol) {
    Canvas canvas(size, size);
    cairo_t* cr = canvas.cr();
    // The centre is half a pixel up and left of the middle and the radius is 2.5 less than half,
    // leaving room for the shadow below and right. Size 20 gives centre 9.5 and radius 7.5.
    const double c = size / 2.0 - 0.5, r = size / 2.0 - 2.5;
    draw_tin_plate(canvas, {.shape = [&](cairo_t* p) { cairo_arc(p, c, c, r, 0, 2 * kPi); },
                            .rim = [&](cairo_t* p) { cairo_arc(p, c, c, r - 0.75, 0, 2 * kPi); },
                            .base = base, .cx = c, .cy = c, .radius = r,
                            .shadow_dy = 1.5, .shadow_blur = 1, .rim_alpha = 0.45, .rim_width = 1.2});
    // The symbol is drawn with its origin at the button centre and is given r, so its coordinates
    // are fractions of r.
    cairo_save(cr);
    cairo_translate(cr, c, c);
    symbol(cr, r);
    cairo_restore(cr);
    return canvas.write_png(path);
}

// Three little obstacles over a plank; faint and struck through when "off".
void obstacles_symbol(cairo_t* cr, double r, bool on) {
    // In the off state every part is drawn at 45% alpha, followed by a tomato slash.
    const double a = on ? 1.0 : 0.45;
    const Colour balls[3] = {kAccent, kTomato, kTinBlue};
    for (int i = 0; i < 3; ++i) {
        // The balls sit at x = -0.5 r, 0 and 0.5 r; the middle one is 0.12 r higher.
        cairo_arc(cr, (i - 1) * r * 0.5, -r * 0.12 - (i == 1 ? r * 0.12 : 0), r * 0.24, 0, 2 * kPi);
        set_colour(cr, Colour{balls[i].r, balls[i].g, balls[i].b, a});
        cairo_fill(cr);
    }
    rounded_rectangle(cr, -r * 0.72, r * 0.22, r * 1.44, r * 0.26, r * 0.1);
    set_colour(cr, Colour{kNavy.r, kNavy.g, kNavy.b, a});
    cairo_fill(cr);
    if (!on) {
        cairo_set_line_width(cr, r * 0.16);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, -r * 0.62, r * 0.62);
        cairo_line_to(cr, r * 0.62, -r * 0.62);
        set_colour(cr, kTomato);
        cairo_stroke(cr);
    }
}

bool web_badge(const std::string& path) {
    // The badge shape leaves 3 pixels at the left, 5 at the right, 4 at the top and 6 at the
    // bottom for its shadow.
    constexpr int w = 66, h = 44;
    Canvas canvas(w, h);
    cairo_t* cr = canvas.cr();
    draw_tin_plate(canvas, {.shape = [](cairo_t* p) { rounded_rectangle(p, 3, 4, w - 8, h - 10, 10); },
                            .rim = [](cairo_t* p) { rounded_rectangle(p, 4, 5, w - 10, h - 12, 9); },
                            .base = kTomato, .cx = w / 2.0, .cy = h / 2.0, .radius = w / 2.0,
                            .shadow_dy = 2, .shadow_blur = 2, .rim_alpha = 0.4, .rim_width = 1.2});
    // A small globe and the word.
    const double gx = 17, gy = h / 2.0 - 1, gr = 8;
    cairo_arc(cr, gx, gy, gr, 0, 2 * kPi);
    set_colour(cr, kCream);
    cairo_fill(cr);
    set_colour(cr, kTomato);
    cairo_set_line_width(cr, 1.2);
    cairo_save(cr);
    cairo_translate(cr, gx, gy);
    // The meridian ellipse is 0.45 of the radius wide. It is built in a scaled frame and stroked
    // after the restore, so the line keeps its 1.2-pixel width.
    cairo_scale(cr, gr * 0.45, gr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_stroke(cr);
    cairo_move_to(cr, gx - gr, gy);
    cairo_line_to(cr, gx + gr, gy);
    cairo_stroke(cr);
    canvas.text("web", 42, gy + 4.5, 13, true, kCream);
    return canvas.write_png(path);
}

bool slider_handle(const std::string& path) {
    Canvas canvas(kHandleWidth, kHandleHeight);
    cairo_t* cr = canvas.cr();
    draw_tin_plate(canvas,
                   {.shape = [](cairo_t* p) { rounded_rectangle(p, 2, 2, kHandleWidth - 5, kHandleHeight - 5, 5); },
                    .rim = [](cairo_t* p) { rounded_rectangle(p, 2.75, 2.75, kHandleWidth - 6.5, kHandleHeight - 6.5, 4.5); },
                    .base = kAccent, .cx = kHandleWidth / 2.0, .cy = kHandleHeight / 2.0, .radius = kHandleHeight / 2.0,
                    .shadow_dy = 1.5, .shadow_blur = 1, .rim_alpha = 0.5, .rim_width = 1});
    // Grip lines.
    set_colour(cr, darker(kAccent, 0.35));
    // Half-pixel y values put the 1-pixel lines on pixel centres so they stay crisp.
    for (double y : {8.5, 11.5, 14.5}) {
        cairo_move_to(cr, 5.5, y);
        cairo_line_to(cr, kHandleWidth - 8.5, y);
    }
    cairo_stroke(cr);
    return canvas.write_png(path);
}

}  // namespace

bool write_panel_image(const std::string& path, const PanelBodySizes& b) {
    // Tall enough for the upper cap, which reaches furthest from the centre, and an edge.
    const int height = 2 * static_cast<int>(std::ceil(-kCapShiftY[0] + b.cap_diameter / 2 + 2));
    Canvas canvas(kPanelWidth, height);
    cairo_t* cr = canvas.cr();
    const double cx = kPanelWidth / 2.0 + kBodyShiftX, cy = height / 2.0;
    const PathFn pill = [&](cairo_t* p) { pill_path(p, b, cx, cy, 0); };
    canvas.soft_shadow(pill);
    // Tomato tin rim around a cream face.
    pill(cr);
    set_colour(cr, kTomato);
    cairo_fill(cr);
    // The cream face is inset by 4 pixels, which leaves a 4-pixel tomato rim. Its sheen is centred
    // 60 pixels above the middle with a reach of 180.
    fill_tin(cr, [&](cairo_t* p) { pill_path(p, b, cx, cy, 4); }, kCream, cx, cy - 60, 180);
    // The highlight strokes pill_outline at inset 1, a single path, so the seams of the union's
    // pieces don't show.
    pill_outline(cr, b, cx, cy, 1);
    set_colour(cr, Colour{1, 1, 1, 0.3});
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    // The title, face and tracks sit at fixed pixel positions that do not depend on b.
    canvas.text("Wobbleto", cx, 62, 18, true, kTomato);
    character_face(cr, cx, 112, 34);
    slider_track(canvas, kGravityTrackY, "gravity");
    slider_track(canvas, kVolumeTrackY, "volume");
    return canvas.write_png(path);
}

bool write_panel_widget_images(const std::string& folder) {
    // Every widget is attempted; the && ok after each later call keeps any earlier failure.
    bool ok = round_button(folder + "/close.png", 20, kTomato, [](cairo_t* cr, double r) {
        cairo_set_line_width(cr, r * 0.28);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        const double k = r * 0.38;
        cairo_move_to(cr, -k, -k);
        cairo_line_to(cr, k, k);
        cairo_move_to(cr, k, -k);
        cairo_line_to(cr, -k, k);
        set_colour(cr, kCream);
        cairo_stroke(cr);
    });
    ok = round_button(folder + "/minimize.png", 20, kAccent, [](cairo_t* cr, double r) {
        cairo_set_line_width(cr, r * 0.28);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, -r * 0.42, r * 0.1);
        cairo_line_to(cr, r * 0.42, r * 0.1);
        set_colour(cr, kNavy);
        cairo_stroke(cr);
    }) && ok;
    ok = round_button(folder + "/ball_bar_on.png", 26, kCream,
                      [](cairo_t* cr, double r) { obstacles_symbol(cr, r, true); }) && ok;
    ok = round_button(folder + "/ball_bar_off.png", 26, kCream,
                      [](cairo_t* cr, double r) { obstacles_symbol(cr, r, false); }) && ok;
    ok = web_badge(folder + "/Logo_to_Web.png") && ok;
    ok = slider_handle(folder + "/slider_handle.png") && ok;
    return ok;
}
