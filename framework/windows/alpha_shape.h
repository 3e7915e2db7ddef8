// The shape of an image with an alpha channel as rectangles, for window shapes.
#pragma once

#include <cstdint>
#include <vector>

struct ShapeRect {
    short x, y, width, height;
    bool operator==(const ShapeRect&) const = default;
};

// Rectangles covering exactly the pixels whose alpha (the top byte of each B, G, R, A
// pixel) is at least min_alpha (0 counts as 1): runs of each row, rows with the same runs merged into
// bands, in the y-then-x order window systems keep.
std::vector<ShapeRect> alpha_shape(const std::uint32_t* pixels, int width, int height, std::uint8_t min_alpha);
