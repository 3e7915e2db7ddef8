/*
 * Reads a PNG through libpng's simplified API. The header is read first, so the size is checked
 * before any pixels are allocated; libpng then converts the whole image to BGRA in one buffer.
 */
#include "framework/png/png_reader.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace {

// Images beyond this edge are refused before any pixel memory is taken.
constexpr png_uint_32 kMaxEdge = 8192;

}  // namespace

bool looks_like_png(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char sig[8] = {};
    std::size_t n = std::fread(sig, 1, 8, f);
    std::fclose(f);
    return n == 8 && png_sig_cmp(sig, 0, 8) == 0;
}

bool read_png_file(const std::string& path, TextureImages* out, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        if (error) *error = path + ": " + image.message;
        return false;
    }
    // Edges are capped at kMaxEdge, so the buffer stays at or below 8192*8192*4 bytes.
    if (image.width == 0 || image.height == 0 || image.width > kMaxEdge || image.height > kMaxEdge) {
        png_image_free(&image);
        if (error) *error = path + ": image size out of range";
        return false;
    }
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        // The message is stored inside image, so it is copied before png_image_free.
        if (error) *error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    out->faces = 1;
    out->levels = 1;
    // Whatever out held before is replaced by this one face and one level.
    out->images.clear();
    out->images.push_back(std::move(pixels));
    return true;
}
