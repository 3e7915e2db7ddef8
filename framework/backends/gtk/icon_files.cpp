#include "framework/backends/gtk/icon_files.h"

#include <cairo.h>
#include <gdk/gdk.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <set>

namespace {

constexpr int kStoredSizes[] = {16, 22, 24, 32, 48, 64};

std::string sized_path(const std::string& folder, int id, int size) {
    return folder + "/" + std::to_string(id) + "-" + std::to_string(size) + ".png";
}

// A round red face with two eyes: plainly a stand-in, still something to click.
GdkPixbuf* drawn_stand_in(int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const double r = std::min(width, height) * 0.46, cx = width / 2.0, cy = height / 2.0;
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.78, 0.2, 0.16);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.35, 0.08, 0.06);
    cairo_set_line_width(cr, std::max(1.0, r * 0.12));
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    for (double side : {-1.0, 1.0}) {
        cairo_arc(cr, cx + side * r * 0.38, cy - r * 0.12, r * 0.2, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, width, height);
    cairo_surface_destroy(surface);
    return pixbuf;
}

void report_missing(const std::string& what) {
    // One line per picture, however often it is asked for.
    static std::set<std::string> reported;
    if (reported.insert(what).second)
        std::fprintf(stderr, "Wobbleto: cannot read the picture %s; a drawn stand-in is shown\n", what.c_str());
}

}  // namespace

std::string icon_file_path(const std::string& folder, int id, int size) {
    std::string best;
    for (int stored : kStoredSizes) {
        std::string path = sized_path(folder, id, stored);
        if (access(path.c_str(), R_OK) != 0) continue;
        best = path;
        if (stored >= size) break;
    }
    return best;
}

GdkPixbuf* load_icon_pixbuf(const std::string& folder, int id, int size) {
    const std::string path = icon_file_path(folder, id, size);
    GdkPixbuf* pixbuf = path.empty() ? nullptr : gdk_pixbuf_new_from_file_at_size(path.c_str(), size, size, nullptr);
    if (pixbuf) return pixbuf;
    report_missing(sized_path(folder, id, size));
    return drawn_stand_in(size, size);
}

GdkPixbuf* load_picture_pixbuf(const std::string& path, int fallback_width, int fallback_height) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr)) return pixbuf;
    report_missing(path);
    return drawn_stand_in(fallback_width, fallback_height);
}
