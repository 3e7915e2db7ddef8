// 8-bit RGBA pictures with straight alpha: drawn shapes, compositing, scaling and PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/gen_character/png_file.h"

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom, R G B A

    RgbaImage() = default;
    RgbaImage(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}
    std::uint8_t* at(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    const std::uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

// The same scene drawn over black and over white gives both colour and coverage.
RgbaImage alpha_from_black_and_white(const RgbImage& on_black, const RgbImage& on_white);

// Draws src over dst (same size).
void composite_over(RgbaImage* dst, const RgbaImage& src);

// Anti-aliased filled shapes in pixel coordinates (centre of the top-left pixel: 0.5, 0.5).
void fill_circle(RgbaImage* img, float cx, float cy, float radius, std::uint32_t rgb);
void fill_rounded_rect(RgbaImage* img, float x0, float y0, float x1, float y1, float radius, std::uint32_t rgb);

// Writes an 8-bit RGBA PNG without time or text chunks, so equal pictures give equal bytes.
bool write_rgba_png(const std::string& path, const RgbaImage& image, std::string* error);
