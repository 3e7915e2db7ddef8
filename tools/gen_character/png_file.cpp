/*
 * Writes packed 8-bit RGB or RGBA rows to a PNG through libpng's low-level write calls, and reads
 * any PNG back as packed RGB through libpng's simplified png_image calls. write_png feeds an
 * RgbImage to write_png_rows with alpha off and the reduced filter set on. Each function returns
 * false on failure and, when error is non-null, stores a message that names the path.
 */
#include "tools/gen_character/png_file.h"

#include <png.h>

#include <cstdio>
#include <cstring>

bool write_png_rows(const std::string& path, int width, int height, bool alpha, const std::uint8_t* pixels,
                    std::string* error, bool quick_to_read) {
    // The file is opened before any libpng state exists, so a path that cannot be created fails
    // before the encoder is set up.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error) *error = "cannot create " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports encoding errors by longjmp back to this setjmp, which then returns nonzero.
    // One branch therefore handles both a failed allocation and any error in the later calls: it
    // frees what was created and closes the file.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        if (error) *error = "cannot encode " + path;
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // With only none, sub and up allowed, the reader never has to undo average or Paeth filtering.
    if (quick_to_read) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP);
    png_write_info(png, info);
    // Rows are packed with no padding, so row y starts at y * row_bytes. For example, a 100-pixel
    // row is 400 bytes with alpha and 300 bytes without.
    const size_t row_bytes = static_cast<size_t>(width) * (alpha ? 4 : 3);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * row_bytes));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // fclose flushes buffered output, so a write failure such as a full disk may first show up
    // here; its result decides success.
    bool ok = std::fclose(f) == 0;
    if (!ok && error) *error = "cannot write " + path;
    return ok;
}

bool write_png(const std::string& path, const RgbImage& image, std::string* error) {
    return write_png_rows(path, image.width, image.height, false, image.pixels.data(), error, true);
}

bool read_png(const std::string& path, RgbImage* image, std::string* error) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        if (error) *error = path + ": " + img.message;
        return false;
    }
    // The format is set after begin_read so that libpng converts whatever the file holds to 8-bit
    // RGB during finish_read.
    img.format = PNG_FORMAT_RGB;
    image->width = static_cast<int>(img.width);
    image->height = static_cast<int>(img.height);
    // PNG_IMAGE_SIZE uses the format just set, so the buffer is width*height*3 bytes; a 256x256
    // file needs 196608.
    image->pixels.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, image->pixels.data(), 0, nullptr)) {
        if (error) *error = path + ": " + img.message;
        png_image_free(&img);
        return false;
    }
    return true;
}
