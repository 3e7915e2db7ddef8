// The drawn part of an image whose pure white (in B, G, R; the fourth byte is ignored) stands
// for nothing, and its shape as rectangles, for colour-keyed windows. Runs once a frame over
// the character's image, so the white stretches around the drawing are skipped a block at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/windows/alpha_shape.h"

struct KeyBox {
    int x = 0, y = 0, width = 0, height = 0;  // empty: width 0
    bool operator==(const KeyBox&) const = default;
};

// The box around the non-white pixels (rows width apart).
KeyBox colour_key_box(const std::uint32_t* pixels, int width, int height);

// Rectangles covering exactly the non-white pixels inside box: runs of each row, rows with the
// same runs merged into bands, in the y-then-x order window systems keep.
void colour_key_shape(const std::uint32_t* pixels, int width, const KeyBox& box, std::vector<ShapeRect>* rects);
