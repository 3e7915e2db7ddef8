/*
 * A small software renderer for previews. Canvas keeps a colour buffer and a depth buffer at
 * supersample times the output size. draw() projects skinned vertices through a yawed pinhole
 * camera, rasterises front-facing triangles with a depth test, and shades each sample from a
 * bilinear texture lookup and fixed lights. fill, line and digits paint flat colour and ignore
 * depth. resolve() averages each supersample block into an RGB image, so it belongs after all
 * drawing.
 */
#include "tools/preview/software_rasteriser.h"

#include <algorithm>
#include <cmath>

namespace {

struct Rgbf {
    float r, g, b;
};

Rgbf sample(const RgbImage& t, float u, float v) {
    // Bilinear, wrapping like a repeating sampler.
    float x = u * t.width - 0.5f, y = v * t.height - 0.5f;
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    auto at = [&](int xi, int yi) {
        // Adding the size before the second modulo maps negative indices into range, so -1 becomes
        // width - 1.
        xi = ((xi % t.width) + t.width) % t.width;
        yi = ((yi % t.height) + t.height) % t.height;
        const std::uint8_t* p = &t.pixels[(static_cast<size_t>(yi) * t.width + xi) * 3];
        return Rgbf{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    };
    Rgbf a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    auto lerp = [](Rgbf p, Rgbf q, float f) { return Rgbf{p.r + (q.r - p.r) * f, p.g + (q.g - p.g) * f, p.b + (q.b - p.b) * f}; };
    return lerp(lerp(a, b, fx), lerp(c, d, fx), fy);
}

// Soft studio light: key from the upper left front, cool fill from the right, a rim
// from behind, and a gentle highlight. Stays below white.
Rgbf shade(Rgbf albedo, const D3DXVECTOR3& n, const D3DXVECTOR3& view) {
    // The light directions are unnormalised here and normalised just below.
    D3DXVECTOR3 key(-0.45f, 0.6f, -0.66f), fill(0.8f, 0.1f, -0.4f);
    D3DXVec3Normalize(&key, &key);
    D3DXVec3Normalize(&fill, &fill);
    float k = std::max(0.0f, D3DXVec3Dot(&n, &key));
    float f = std::max(0.0f, D3DXVec3Dot(&n, &fill));
    // The rim term is 0 for a normal facing the camera (dot -1) and 1 for one edge-on to the view
    // (dot 0).
    float rim = std::pow(1.0f - std::max(0.0f, -D3DXVec3Dot(&n, &view)), 3.0f);
    // This is the half vector between the key light and the direction back toward the camera,
    // since view points away from it.
    D3DXVECTOR3 h = key - view;
    D3DXVec3Normalize(&h, &h);
    float spec = std::pow(std::max(0.0f, D3DXVec3Dot(&n, &h)), 28.0f) * 0.35f;
    // With the key head-on and no fill, light is 1.04, so lit colours can exceed the albedo before
    // the 250 cap.
    float light = 0.42f + 0.62f * k + 0.18f * f;
    Rgbf c{albedo.r * light, albedo.g * light, albedo.b * light * 1.02f};
    float add = 255 * (spec + 0.18f * rim);
    return {std::min(250.0f, c.r + add), std::min(250.0f, c.g + add), std::min(250.0f, c.b + add)};
}

std::uint32_t pack(Rgbf c) {
    // Each channel is rounded and clamped to 0–255, then packed as 0xRRGGBB.
    auto q = [](float v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
    return q(c.r) << 16 | q(c.g) << 8 | q(c.b);
}

D3DXVECTOR3 rotate_y(const D3DXVECTOR3& v, float yaw) {
    float c = std::cos(yaw), s = std::sin(yaw);
    // This turns the vector about the y axis by yaw radians.
    return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}

}  // namespace

// Both buffers are sized in supersampled pixels. Depth starts at 1e30, so the first fragment at
// any sample always passes.
Canvas::Canvas(int width, int height, int supersample, std::uint32_t background)
    : width_(width * supersample), height_(height * supersample), ss_(supersample),
      depth_(static_cast<size_t>(width_) * height_, 1e30f), colour_(static_cast<size_t>(width_) * height_, background) {}

D3DXVECTOR3 Canvas::project(const PreviewCamera& cam, const D3DXVECTOR3& p, int x0, int y0, int w, int h) {
    // Points are taken relative to cam.target, turned by yaw, then pushed cam.distance along z.
    // The scale is pixels_per_unit × distance / depth, so a point at the target's depth gets
    // exactly pixels_per_unit, and nearer points grow. Screen y is flipped because it grows
    // downward. The returned z is the depth.
    D3DXVECTOR3 q = rotate_y(p - cam.target, cam.yaw);
    float depth = q.z + cam.distance;
    float scale = cam.pixels_per_unit * cam.distance / depth;
    return {x0 + w * 0.5f + q.x * scale, y0 + h * 0.5f - q.y * scale, depth};
}

void Canvas::draw(const std::vector<ShadedVertex>& vertices, const std::vector<std::uint32_t>& indices,
                  const RgbImage& texture, const PreviewCamera& cam, int x0, int y0, int w, int h) {
    std::vector<D3DXVECTOR3> screen(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        screen[i] = project(cam, vertices[i].position, x0, y0, w, h);
        // x and y move to supersampled coordinates; z stays as depth for the perspective weights.
        screen[i].x *= ss_;
        screen[i].y *= ss_;
    }
    // The clip rectangle is the cell in supersampled pixels, so no triangle spills into a
    // neighbouring cell.
    int cx0 = x0 * ss_, cy0 = y0 * ss_, cx1 = (x0 + w) * ss_, cy1 = (y0 + h) * ss_;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const D3DXVECTOR3 &a = screen[indices[t]], &b = screen[indices[t + 1]], &c = screen[indices[t + 2]];
        float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        // A zero area also skips degenerate triangles, which keeps the divisions by area below
        // finite.
        if (area <= 0) continue;  // counter-clockwise on screen: a back face
        int minx = std::max(cx0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        int maxx = std::min(cx1 - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        int miny = std::max(cy0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        int maxy = std::min(cy1 - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        const ShadedVertex &va = vertices[indices[t]], &vb = vertices[indices[t + 1]], &vc = vertices[indices[t + 2]];
        for (int y = miny; y <= maxy; ++y) {
            for (int x = minx; x <= maxx; ++x) {
                // Coverage is tested at the sample's centre.
                float px = x + 0.5f, py = y + 0.5f;
                float w0 = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
                float w1 = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
                float w2 = 1 - w0 - w1;
                // A sample is inside only when all three barycentric weights are non-negative.
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                // Perspective-correct attributes.
                float ia = w0 / a.z, ib = w1 / b.z, ic = w2 / c.z, sum = ia + ib + ic;
                // Interpolating 1/z across the screen and inverting it gives the true depth at the
                // sample.
                float depth = 1 / sum;
                size_t at = static_cast<size_t>(y) * width_ + x;
                // The test is strict, so at equal depth the earlier triangle keeps the sample.
                if (depth >= depth_[at]) continue;
                depth_[at] = depth;
                ia /= sum, ib /= sum, ic /= sum;
                float u = va.u * ia + vb.u * ib + vc.u * ic, v = va.v * ia + vb.v * ib + vc.v * ic;
                D3DXVECTOR3 n = va.normal * ia + vb.normal * ib + vc.normal * ic;
                D3DXVec3Normalize(&n, &n);
                // The view direction depends only on the yaw, so every sample gets the same one.
                D3DXVECTOR3 view = rotate_y(D3DXVECTOR3(0, 0, 1), -cam.yaw);
                colour_[at] = pack(shade(sample(texture, u, v), n, view));
            }
        }
    }
}

void Canvas::fill(int x0, int y0, int w, int h, std::uint32_t rgb) {
    // Coordinates are in output pixels; each one paints supersample × supersample samples, clipped
    // to the canvas.
    for (int y = y0 * ss_; y < (y0 + h) * ss_; ++y)
        for (int x = x0 * ss_; x < (x0 + w) * ss_; ++x)
            if (x >= 0 && y >= 0 && x < width_ && y < height_) colour_[static_cast<size_t>(y) * width_ + x] = rgb;
}

void Canvas::line(float x0, float y0, float x1, float y1, std::uint32_t rgb) {
    // The step count follows the longer axis in supersampled pixels, plus one: a 100-pixel
    // horizontal line at supersample 3 takes 301 steps. Each step paints a column one sample wide
    // and supersample samples tall.
    int n = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)) * ss_) + 1;
    for (int i = 0; i <= n; ++i) {
        float t = static_cast<float>(i) / n;
        int x = static_cast<int>((x0 + (x1 - x0) * t) * ss_), y = static_cast<int>((y0 + (y1 - y0) * t) * ss_);
        for (int dy = 0; dy < ss_; ++dy)
            if (x >= 0 && y + dy >= 0 && x < width_ && y + dy < height_)
                colour_[static_cast<size_t>(y + dy) * width_ + x] = rgb;
    }
}

void Canvas::digits(int x, int y, int value, int scale, std::uint32_t rgb) {
    // Each glyph is 5 rows of 3 cells, read row by row; each '1' paints a scale × scale block.
    static const char* const kGlyphs[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                            "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                            "111101111101111", "111101111001111"};
    std::string text = std::to_string(value);
    // Digits advance 4 × scale: three columns of glyph plus a one-column gap.
    for (size_t d = 0; d < text.size(); ++d) {
        const char* g = kGlyphs[text[d] - '0'];
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                if (g[r * 3 + c] == '1') fill(x + static_cast<int>(d) * 4 * scale + c * scale, y + r * scale, scale, scale, rgb);
    }
}

RgbImage Canvas::resolve() const {
    RgbImage out;
    out.width = width_ / ss_;
    out.height = height_ / ss_;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            unsigned r = 0, g = 0, b = 0;
            for (int sy = 0; sy < ss_; ++sy)
                for (int sx = 0; sx < ss_; ++sx) {
                    std::uint32_t c = colour_[static_cast<size_t>(y * ss_ + sy) * width_ + x * ss_ + sx];
                    r += c >> 16 & 255, g += c >> 8 & 255, b += c & 255;
                }
            unsigned n = ss_ * ss_;
            std::uint8_t* p = &out.pixels[(static_cast<size_t>(y) * out.width + x) * 3];
            // Adding n / 2 rounds the average: at supersample 3, n is 9, and a sum of 14 gives (14
            // + 4) / 9 = 2.
            p[0] = static_cast<std::uint8_t>((r + n / 2) / n);
            p[1] = static_cast<std::uint8_t>((g + n / 2) / n);
            p[2] = static_cast<std::uint8_t>((b + n / 2) / n);
        }
    return out;
}
