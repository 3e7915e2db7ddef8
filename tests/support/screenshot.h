// The screen of the test's X server as the user sees it: "import -window root" sees the
// compositor's blending.
#pragma once

#include <string>
#include <vector>

#include "tests/support/x_windows.h"

struct Rgb {
    int r = 0, g = 0, b = 0;
};

struct Screenshot {
    int width = 0, height = 0;
    std::vector<unsigned char> data;  // 8-bit RGB, rows top down

    bool empty() const { return data.empty(); }
    const unsigned char* pixel(int x, int y) const { return &data[(static_cast<size_t>(y) * width + x) * 3]; }
    Rgb at(int x, int y) const {
        const unsigned char* p = pixel(x, y);
        return {p[0], p[1], p[2]};
    }
    int luminance(int x, int y) const {
        const unsigned char* p = pixel(x, y);
        return (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
    }
    // The part inside the box; empty when the box leaves the screen.
    Screenshot crop(int x, int y, int w, int h) const;
};

// The whole screen; empty when it could not be taken. `keep_as` (any format ImageMagick
// writes) keeps a copy, and so does WOB_KEEP_SCREENSHOT=file.png.
Screenshot take_screenshot(const std::string& keep_as = "");

// Keeps an enlarged crop of a kept screenshot, for a person to look at.
void keep_enlarged_crop(const std::string& png, const WindowBox& b, int margin, int scale, const std::string& out);
