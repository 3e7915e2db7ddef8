#include "tools/gen_character/skin_texture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "tools/gen_character/character_body.h"
#include "tools/gen_character/skin_tiles.h"

namespace {

struct Rgb {
    float r, g, b;
};
Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb scale(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }

// The palette. Nothing reaches pure white: white is the window's see-through colour.
constexpr Rgb kBody{222, 78, 58};        // tomato tin
constexpr Rgb kFacePlate{247, 231, 200}; // cream
constexpr Rgb kAccentColour{248, 188, 58};
constexpr Rgb kSole{150, 96, 40};
constexpr Rgb kLimbColour{132, 148, 170};
constexpr Rgb kPantsColour{62, 78, 108};
constexpr Rgb kEyeColour{26, 30, 46};
constexpr Rgb kEyeShine{244, 244, 238};
constexpr Rgb kMouth{120, 38, 36};
constexpr Rgb kCheek{246, 140, 128};
constexpr Rgb kHeart{232, 70, 90};

float ease(float t) { t = std::clamp(t, 0.0f, 1.0f); return t * t * (3 - 2 * t); }
// 1 inside, 0 outside, soft over `soft` units of distance (negative distance is inside).
float coverage(float distance, float soft) { return 1.0f - ease(distance / soft + 0.5f); }

// Fills a tile; the painter gets the tile's own coordinates (0..1 across, 0..1 up) and
// may be asked a little beyond them for the inset border.
void paint_tile(RgbImage& img, const UvRect& tile, const std::function<Rgb(float u, float v)>& painter) {
    const float border = skin_tiles::kInset;
    int x0 = static_cast<int>(std::lround((tile.u0 - border) * img.width));
    int x1 = static_cast<int>(std::lround((tile.u1 + border) * img.width));
    int y0 = static_cast<int>(std::lround((tile.v0 - border) * img.height));
    int y1 = static_cast<int>(std::lround((tile.v1 + border) * img.height));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Four samples a texel keep painted edges smooth.
            Rgb sum{0, 0, 0};
            for (int s = 0; s < 4; ++s) {
                float px = (x + 0.25f + 0.5f * (s & 1)) / img.width, py = (y + 0.25f + 0.5f * (s >> 1)) / img.height;
                float u = (px - tile.u0) / (tile.u1 - tile.u0);
                float v = 1.0f - (py - tile.v0) / (tile.v1 - tile.v0);
                Rgb c = painter(std::clamp(u, 0.0f, 1.0f), std::clamp(v, 0.0f, 1.0f));
                sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
            }
            std::uint8_t* p = &img.pixels[(static_cast<size_t>(y) * img.width + x) * 3];
            p[0] = static_cast<std::uint8_t>(std::clamp(std::lround(sum.r / 4), 0L, 250L));
            p[1] = static_cast<std::uint8_t>(std::clamp(std::lround(sum.g / 4), 0L, 250L));
            p[2] = static_cast<std::uint8_t>(std::clamp(std::lround(sum.b / 4), 0L, 250L));
        }
    }
}

// Painted-tin sheen: lighter towards the top, a touch darker below.
Rgb sheen(Rgb c, float up) { return scale(c, 0.9f + 0.14f * up); }

Rgb paint_head(float u, float v) {
    SuperellipsoidShape head = head_shape();
    D3DXVECTOR3 p;
    superellipsoid_point(head, u, v, &p, nullptr);
    float x = p.x - head.centre.x, y = p.y - head.centre.y;
    bool front = p.z < head.centre.z;
    Rgb c = sheen(kBody, v);
    // A thin pressed seam round the head just above the ears.
    float seam = std::fabs(y - 0.98f);
    c = mix(c, scale(c, 0.82f), coverage(seam - 0.015f, 0.03f));
    if (!front) return c;
    // Cream face plate, a rounded rectangle on the front.
    float fx = std::fabs(x) / 1.32f, fy = std::fabs(y + 0.05f) / 1.02f;
    float plate = std::pow(std::pow(fx, 4.0f) + std::pow(fy, 4.0f), 0.25f);
    float plate_edge = (plate - 1.0f) * 0.9f;
    c = mix(c, scale(c, 0.75f), coverage(std::fabs(plate_edge) - 0.02f, 0.03f));  // rim line
    Rgb face = sheen(kFacePlate, v);
    c = mix(c, face, coverage(plate_edge + 0.02f, 0.03f));
    // Rosy cheeks.
    for (float cx : {-0.92f, 0.92f}) {
        float d = std::hypot((x - cx) / 0.26f, (y + 0.33f) / 0.16f) - 1.0f;
        c = mix(c, kCheek, 0.55f * coverage(d * 0.2f, 0.06f));
    }
    // A small smile: an arc under the eyes.
    float mx = x / 0.36f, my = y + 0.46f;
    float curve = -0.16f * (1.0f - mx * mx);
    float mouth = std::fabs(my - curve);
    if (std::fabs(mx) < 1.0f) c = mix(c, kMouth, coverage(mouth - 0.045f, 0.035f) * ease((1.0f - std::fabs(mx)) * 6));
    return c;
}

Rgb paint_torso(float u, float v) {
    Rgb c = sheen(kBody, v);
    // A belt seam with rivets at the waist, and a softer seam under the arms.
    float belt = std::fabs(v - 0.3f);
    c = mix(c, scale(c, 0.8f), coverage(belt - 0.012f, 0.02f));
    for (int i = 0; i < 16; ++i) {
        float d = std::hypot((u - (i + 0.5f) / 16) * 2.0f, (v - 0.36f)) - 0.018f;
        c = mix(c, mix(c, kAccentColour, 0.7f), coverage(d, 0.01f));
    }
    return c;
}

Rgb paint_shoe(float, float v) {
    Rgb c = sheen(kAccentColour, v);
    // Sole and a welt line above it.
    c = mix(c, kSole, coverage(v - 0.3f, 0.04f));
    c = mix(c, scale(c, 0.85f), coverage(std::fabs(v - 0.42f) - 0.01f, 0.02f));
    return c;
}

Rgb paint_accent(float, float v) { return sheen(kAccentColour, v); }

Rgb paint_limb(float, float v) {
    // A flexible tin hose: fine rings along its length.
    float ring = 0.5f + 0.5f * std::cos(v * 2 * 3.14159265f * 18);
    return scale(kLimbColour, 0.92f + 0.1f * ring);
}

Rgb paint_pants(float, float v) {
    Rgb c = sheen(kPantsColour, v);
    c = mix(c, scale(kPantsColour, 1.35f), coverage(std::fabs(v - 0.86f) - 0.02f, 0.02f));
    return c;
}

Rgb paint_eye(float u, float v) {
    // Glossy button eye: deep navy with a big and a small highlight.
    float x = u - 0.5f, y = v - 0.5f;
    Rgb c = mix(kEyeColour, scale(kEyeColour, 1.6f), ease(0.5f - y));
    float big = std::hypot((x + 0.14f) / 0.13f, (y - 0.17f) / 0.15f) - 1.0f;
    c = mix(c, kEyeShine, coverage(big * 0.13f, 0.02f));
    float small = std::hypot((x - 0.12f) / 0.06f, (y + 0.12f) / 0.06f) - 1.0f;
    c = mix(c, kEyeShine, 0.85f * coverage(small * 0.06f, 0.015f));
    return c;
}

Rgb paint_badge(float u, float v) {
    float x = (u - 0.5f) * 2, y = (v - 0.5f) * 2;
    float r = std::hypot(x, y);
    Rgb c = mix(kFacePlate, kAccentColour, coverage(0.78f - r, 0.06f));
    // A heart: two lobes and a point.
    float hx = std::fabs(x) / 0.5f, hy = (y + 0.08f) / 0.5f;
    float heart = hx * hx + std::pow(hy - std::sqrt(hx) * 0.8f, 2.0f) - 1.0f;
    c = mix(c, kHeart, coverage(heart * 0.12f, 0.02f));
    return c;
}

}  // namespace

RgbImage paint_skin_texture() {
    RgbImage img;
    img.width = img.height = kSkinTextureSize;
    img.pixels.assign(static_cast<size_t>(img.width) * img.height * 3, 128);
    paint_tile(img, skin_tiles::kHead, paint_head);
    paint_tile(img, skin_tiles::kTorso, paint_torso);
    paint_tile(img, skin_tiles::kShoe, paint_shoe);
    paint_tile(img, skin_tiles::kAccent, paint_accent);
    paint_tile(img, skin_tiles::kLimb, paint_limb);
    paint_tile(img, skin_tiles::kPants, paint_pants);
    paint_tile(img, skin_tiles::kEye, paint_eye);
    paint_tile(img, skin_tiles::kBadge, paint_badge);
    return img;
}

