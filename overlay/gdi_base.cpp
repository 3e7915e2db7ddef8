/*
 * Makes a widget's window at a fixed spot and decodes its image into a 32-bit DIB. It
 * premultiplies the colours by alpha, hands the pixels to the window and frees the decoded copy.
 * Create must run first: Draw and MoveTo touch the window only once the image is loaded, although
 * MoveTo always records the position. Any failure leaves loaded false and is reported on stderr.
 */
#include "overlay/gdi_base.h"

#include <cstdio>

namespace {
// Where the window system puts a widget's window before its image is shown.
constexpr int kCreateX = 187, kCreateY = 50;

// The ID is padded to at least three digits: 7 gives "GDI_007" and 1234 gives "GDI_1234".
std::string widget_class_name(int id) {
    char name[16];
    std::snprintf(name, sizeof name, "GDI_%3.3d", id);
    return name;
}
}  // namespace

// Each pixel is four bytes with alpha in byte 3, which is left unchanged. Integer division rounds
// down: colour 200 at alpha 128 gives 25600 / 255 = 100.
void premultiply_pixels(std::uint8_t* pixels, std::size_t pixel_count) {
    for (std::size_t i = 0; i < pixel_count; ++i) {
        std::uint8_t* p = pixels + i * 4;
        const unsigned a = p[3];
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(p[c] * a / 255);
    }
}

GDI_BASE::GDI_BASE(int id_, const char* image_file_, const char* class_name_)
    : id(id_), class_name(class_name_ ? class_name_ : widget_class_name(id_)), image_file(image_file_) {}

GDI_BASE::~GDI_BASE() {
    // The window closes at once; nothing waits for it.
    window.reset();
    if (image) ImgDeleteDIBSection(image);
    image = nullptr;
    bitmap = nullptr;
}

void GDI_BASE::Create(const WidgetWindowMaker& make_window, ImgDecoder* decoder_, unsigned long owner) {
    decoder = decoder_;
    WidgetWindowConfig config;
    config.class_name = class_name;
    config.x = kCreateX;
    config.y = kCreateY;
    // The window is made at the widget's current size, which is 20 by 20 unless set earlier; the
    // image's own size reaches the window only through SetImage.
    config.width = width;
    config.height = height;
    config.owner = owner;
    if (make_window) window = make_window(config);
    if (!window) return;
    LoadImage();
}

void GDI_BASE::LoadImage() {
    // The report uses the decoder's last error when it is non-empty, and otherwise the file name.
    if (!ImgNewDIBFromFile(decoder, image_file.c_str(), &image)) {
        std::fprintf(stderr, "Overlay image not shown: %s\n",
                     decoder && *ImgLastError(decoder) ? ImgLastError(decoder) : image_file.c_str());
        image = nullptr;
        return;
    }
    void* pixels = nullptr;
    // Only 32-bit images whose rows are exactly width * 4 bytes are accepted, because
    // premultiply_pixels and SetImage treat the pixels as one contiguous run.
    if (!ImgGetHandle(image, &bitmap, &pixels) || !bitmap || bitmap->bits_per_pixel != 32 ||
        bitmap->stride != bitmap->width * 4) {
        std::fprintf(stderr, "Overlay image not shown: %s: not a 32-bit image\n", image_file.c_str());
        ImgDeleteDIBSection(image);
        image = nullptr;
        bitmap = nullptr;
        return;
    }
    width = bitmap->width;
    height = bitmap->height;
    auto* bytes = static_cast<std::uint8_t*>(pixels);
    premultiply_pixels(bytes, static_cast<std::size_t>(width) * height);
    window->SetImage(reinterpret_cast<const std::uint32_t*>(bytes), width, height);
    image_bytes = static_cast<std::size_t>(width) * height * 4;
    // The window keeps its own copy (the X server's pixmap), so the decoded one goes.
    ImgDeleteDIBSection(image);
    image = nullptr;
    bitmap = nullptr;
    loaded = true;
    // The image is shown at alpha 0, which keeps it invisible until a later Draw.
    Draw(0);
}

void GDI_BASE::Draw(std::uint8_t new_alpha) {
    // Before the image loads, even the alpha is not recorded.
    if (!Shown()) return;
    alpha = new_alpha;
    window->Draw(x, y, alpha);
}

void GDI_BASE::MoveTo(int new_x, int new_y) {
    x = new_x;
    y = new_y;
    if (Shown()) window->Draw(x, y, alpha);
}
