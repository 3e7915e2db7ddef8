#include "framework/backends/gtk/icon_files.h"

#include <cairo.h>
#include <gdk/gdk.h>
#include <gio/gio.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "framework/system/file_system.h"
#include "framework/system/whole_file.h"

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

// One line per picture, however often it is asked for. why follows "it" ("is a named pipe,
// not a regular file"); instead says what is shown in its place.
void report_unreadable(const std::string& what, const std::string& why, const char* instead) {
    static std::set<std::string> reported;
    if (!reported.insert(what).second) return;
    if (why.empty()) std::fprintf(stderr, "Wobbleto: cannot read the picture %s; %s\n", what.c_str(), instead);
    else std::fprintf(stderr, "Wobbleto: cannot read the picture %s (it %s); %s\n", what.c_str(), why.c_str(), instead);
}

constexpr const char* kStandInShown = "a drawn stand-in is shown";

// The picture decoded from the file's bytes, read by the shared reader so that a pipe or a
// device in its place cannot stall the main loop; scaled when width is positive. Null,
// with the reason in why, when it cannot be had.
GdkPixbuf* pixbuf_from_file(const std::string& path, int width, int height, std::string* why) {
    std::vector<std::uint8_t> bytes;
    if (read_whole_file(path, kMaxImageFileBytes, &bytes, why) != WholeFileStatus::read) return nullptr;
    GInputStream* stream = g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
    GdkPixbuf* pixbuf = width > 0 ? gdk_pixbuf_new_from_stream_at_scale(stream, width, height, TRUE, nullptr, nullptr)
                                  : gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
    g_object_unref(stream);
    if (!pixbuf) *why = "is no picture GDK can read";
    return pixbuf;
}

}  // namespace

std::string icon_file_path(const std::string& folder, int id, int size) {
    std::string best;
    for (int stored : kStoredSizes) {
        std::string path = sized_path(folder, id, stored);
        if (!is_regular_file(path)) {
            // Another size stands in for a pipe or a folder in a picture's place.
            if (std::string kind = special_file_kind(path); !kind.empty())
                report_unreadable(path, "is " + kind + ", not a regular file", "another size is shown");
            continue;
        }
        best = path;
        if (stored >= size) break;
    }
    return best;
}

GdkPixbuf* load_icon_pixbuf(const std::string& folder, int id, int size) {
    const std::string path = icon_file_path(folder, id, size);
    std::string why;
    if (GdkPixbuf* pixbuf = path.empty() ? nullptr : pixbuf_from_file(path, size, size, &why)) return pixbuf;
    report_unreadable(path.empty() ? sized_path(folder, id, size) : path, why, kStandInShown);
    return drawn_stand_in(size, size);
}

GdkPixbuf* load_picture_pixbuf(const std::string& path, int fallback_width, int fallback_height) {
    std::string why;
    if (GdkPixbuf* pixbuf = pixbuf_from_file(path, 0, 0, &why)) return pixbuf;
    report_unreadable(path, why, kStandInShown);
    return drawn_stand_in(fallback_width, fallback_height);
}
