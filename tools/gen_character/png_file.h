// 8-bit RGB images and their PNG files (libpng).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom, 3 bytes a pixel
};

// Writes an 8-bit RGB PNG; false with a reason on failure.
bool write_png(const std::string& path, const RgbImage& image, std::string* error);

// Reads any PNG as 8-bit RGB; false with a reason on failure.
bool read_png(const std::string& path, RgbImage* image, std::string* error);
