// A cairo image to draw one overlay image on, with the soft shadow and the text the
// images share. Everything drawn is a function of its inputs alone, so each build writes
// the same bytes.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>

struct Colour {
    double r, g, b, a = 1.0;
};

// The character's palette (its tin, face plate, accent and trousers), in 0..1.
constexpr Colour rgb(int r, int g, int b, double a = 1.0) { return Colour{r / 255.0, g / 255.0, b / 255.0, a}; }
constexpr Colour kTomato = rgb(222, 78, 58);
constexpr Colour kCream = rgb(247, 231, 200);
constexpr Colour kAccent = rgb(248, 188, 58);
constexpr Colour kNavy = rgb(62, 78, 108);
constexpr Colour kTinBlue = rgb(132, 148, 170);
constexpr Colour kCheek = rgb(246, 140, 128);
constexpr Colour kInk = rgb(26, 30, 46);
constexpr Colour kShine = rgb(252, 250, 244);

// Adds a path to the context (the caller fills or clips).
using PathFn = std::function<void(cairo_t*)>;

class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // A blurred copy of the shape, offset down and right, under what is drawn next.
    void soft_shadow(const PathFn& shape, double dx = 2.0, double dy = 3.0, int blur = 3,
                     Colour colour = rgb(26, 30, 46, 0.34));
    // Text centred on (x, baseline y), in DejaVu Sans (bold or book) of the given pixel size.
    void text(const std::string& s, double x, double y, double size, bool bold, Colour colour);
    // False with a line on stderr when the file cannot be written.
    bool write_png(const std::string& path) const;

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
    int width_, height_;
};

void set_colour(cairo_t* cr, Colour c);
// A radial sheen: lighter towards the upper left, the base colour at the rim.
void fill_tin(cairo_t* cr, const PathFn& shape, Colour base, double cx, double cy, double radius);
void rounded_rectangle(cairo_t* cr, double x, double y, double w, double h, double r);
Colour lighter(Colour c, double amount);
Colour darker(Colour c, double amount);

// Loads the DejaVu faces by file path; false when the fonts are missing.
bool load_fonts();
