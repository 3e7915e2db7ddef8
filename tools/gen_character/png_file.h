// 8-bit RGB images and their PNG files (libpng).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom, 3 bytes a pixel
};

// Writes 8-bit RGB or RGBA rows (top to bottom, packed) as a PNG without time or text
// chunks, so equal pictures give equal bytes; false with a reason on failure.
// quick_to_read: rows filtered only by none, sub and up, which unfilter several times
// faster than the average and Paeth filters, for a slightly larger file.
bool write_png_rows(const std::string& path, int width, int height, bool alpha, const std::uint8_t* pixels,
                    std::string* error, bool quick_to_read = false);

// Writes an 8-bit RGB PNG that is quick to read (the skin texture is read at every start);
// false with a reason on failure.
bool write_png(const std::string& path, const RgbImage& image, std::string* error);

// Reads any PNG as 8-bit RGB; false with a reason on failure.
bool read_png(const std::string& path, RgbImage* image, std::string* error);
