// The character's texture: painted tin in a small palette, with the face, and a PNG
// writer for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom, 3 bytes a pixel
};

// Paints the texture laid out by skin_tiles.
RgbImage paint_skin_texture();

// Writes an 8-bit RGB PNG; false with a reason on failure.
bool write_png(const std::string& path, const RgbImage& image, std::string* error);
