/*
 * Rasterises anti-aliased circles and rounded rectangles into straight-alpha RGBA buffers,
 * recovers colour and alpha from one scene rendered over black and over white, composites one
 * buffer over another, and hands pixel rows to write_png_rows. Both fill functions give fill_shape
 * a bounding box and an inside-test lambda. fill_shape turns sampled coverage into an alpha and
 * blends it in with the same straight-alpha over formula that composite_over uses.
 */
#include "tools/gen_icons/rgba_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Coverage of a pixel by a shape, from a 4 x 4 grid of samples.
void fill_shape(RgbaImage* img, float x0, float y0, float x1, float y1, std::uint32_t rgb,
                const std::function<bool(float, float)>& inside) {
    // The box is widened to whole pixels (floor and ceil) and clipped to the image, so shapes that
    // lie partly off the canvas touch only valid pixels; x0 = -2.3 and x1 = 4.2 cover columns 0 to
    // 4.
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0))), iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    const int ix1 = std::min(img->width, static_cast<int>(std::ceil(x1))), iy1 = std::min(img->height, static_cast<int>(std::ceil(y1)));
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            // Each pixel is tested at 16 sample points on quarter-pixel centres (offsets 0.125,
            // 0.375, 0.625, 0.875), so hits runs from 0 to 16.
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
            // Uncovered pixels are skipped, which also avoids dividing by oa = 0 when the
            // destination pixel is fully transparent.
            if (!hits) continue;
            RgbaImage dot(1, 1);
            std::uint8_t* d = dot.at(0, 0);
            d[0] = rgb >> 16 & 255;
            d[1] = rgb >> 8 & 255;
            d[2] = rgb & 255;
            // Coverage becomes alpha; 12 of 16 hits gives 12 * 255 / 16 = 191.
            d[3] = static_cast<std::uint8_t>(hits * 255 / 16);
            std::uint8_t* p = img->at(x, y);
            // Straight-alpha over: oa = sa + da(1 - sa), and the colours are divided by oa to undo
            // the premultiplication. oa is positive here because hits > 0 makes sa > 0.
            const float sa = d[3] / 255.0f, da = p[3] / 255.0f, oa = sa + da * (1 - sa);
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(std::lround((d[c] * sa + p[c] * da * (1 - sa)) / oa));
            p[3] = static_cast<std::uint8_t>(std::lround(oa * 255));
        }
}

}  // namespace

RgbaImage alpha_from_black_and_white(const RgbImage& on_black, const RgbImage& on_white) {
    RgbaImage out(on_black.width, on_black.height);
    for (int i = 0; i < on_black.width * on_black.height; ++i) {
        const std::uint8_t* b = &on_black.pixels[i * 3];
        const std::uint8_t* w = &on_white.pixels[i * 3];
        // Over black the picture is colour x alpha; over white it is that plus 255 x (1 - alpha).
        int diff = (w[0] - b[0] + w[1] - b[1] + w[2] - b[2]) / 3;
        // After averaging the channels, diff is 255 x (1 - alpha), so alpha = 255 - diff, clamped
        // in case the two renders stray from that model. With w = 200 and b = 40 in every channel,
        // diff is 160 and alpha is 95.
        int alpha = std::clamp(255 - diff, 0, 255);
        std::uint8_t* o = &out.pixels[static_cast<size_t>(i) * 4];
        // The over-black value is colour x alpha / 255, so colour = b x 255 / alpha, capped at
        // 255. Fully transparent pixels get black. With b = 40 and alpha = 95 this gives 40 * 255
        // / 95 = 107.
        for (int c = 0; c < 3; ++c) o[c] = alpha ? static_cast<std::uint8_t>(std::min(255, b[c] * 255 / alpha)) : 0;
        o[3] = static_cast<std::uint8_t>(alpha);
    }
    return out;
}

void composite_over(RgbaImage* dst, const RgbaImage& src) {
    // src is read at dst's byte offsets, so it must hold at least as many bytes as dst.
    for (size_t i = 0; i < dst->pixels.size(); i += 4) {
        const std::uint8_t* s = &src.pixels[i];
        std::uint8_t* d = &dst->pixels[i];
        const float sa = s[3] / 255.0f, da = d[3] / 255.0f, oa = sa + da * (1 - sa);
        // When both pixels are fully transparent, dst is left as it is, which avoids a division by
        // zero.
        if (oa <= 0) continue;
        for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(std::lround((s[c] * sa + d[c] * da * (1 - sa)) / oa));
        d[3] = static_cast<std::uint8_t>(std::lround(oa * 255));
    }
}

void fill_circle(RgbaImage* img, float cx, float cy, float r, std::uint32_t rgb) {
    fill_shape(img, cx - r, cy - r, cx + r, cy + r, rgb,
               [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
}

void fill_rounded_rect(RgbaImage* img, float x0, float y0, float x1, float y1, float r, std::uint32_t rgb) {
    fill_shape(img, x0, y0, x1, y1, rgb, [=](float x, float y) {
        if (x < x0 || x > x1 || y < y0 || y > y1) return false;
        // The clamp finds the nearest point of the rectangle shrunk by r. Inside that core the
        // distance is zero; in a corner region it is the distance to the corner circle's centre,
        // which rounds each corner with radius r.
        const float nx = std::clamp(x, x0 + r, x1 - r), ny = std::clamp(y, y0 + r, y1 - r);
        return (x - nx) * (x - nx) + (y - ny) * (y - ny) <= r * r;
    });
}

bool write_rgba_png(const std::string& path, const RgbaImage& image, std::string* error) {
    // Passes the width, the height and the raw R G B A rows (top row first) to write_png_rows and
    // returns its result and error text unchanged.
    return write_png_rows(path, image.width, image.height, true, image.pixels.data(), error);
}
