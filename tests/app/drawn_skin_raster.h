// The character's skin rasterised on the processor the way the window draws it: desktop
// pixels sampled at their centres, the nearest triangle wins, and each covered pixel
// labelled with the body that has the largest share of its interpolated skin weights.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "framework/maths/desktop_camera.h"
#include "physics/ragdoll_bone.h"
#include "physics/skin_bodies.h"

struct SkinPixels {
    int left = 0, top = 0, width = 0, height = 0;  // desktop rectangle
    std::vector<float> depth;       // distance from the eye's plane
    std::vector<std::int8_t> body;  // -1: not covered
    // Per pixel, one bit per body the pixel belongs to: the largest share (within a rounding)
    // on the nearest surface, or on another surface at that depth where two shells cross.
    std::vector<std::uint16_t> own;

    bool contains(int x, int y) const { return x >= left && y >= top && x < left + width && y < top + height; }
    std::size_t at(int x, int y) const { return static_cast<std::size_t>(y - top) * width + (x - left); }
    int body_at(int x, int y) const { return contains(x, y) ? body[at(x, y)] : -1; }
    bool covered(int x, int y) const { return body_at(x, y) >= 0; }
    bool belongs(int x, int y, int b) const {
        return covered(x, y) && b >= 0 && b < kRagdollBodyCount && (own[at(x, y)] >> b & 1);
    }
    // Every pixel within `radius` (Euclidean) of (x, y) is covered.
    bool inside(int x, int y, int radius) const {
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (dx * dx + dy * dy <= radius * radius && !covered(x + dx, y + dy)) return false;
        return true;
    }
};

inline SkinPixels rasterise_skin(const DesktopCamera& camera, const DrawnSkin& skin, int screen_height) {
    // Surfaces this close (world units) count as one depth; float distances near 1800 units
    // from the eye are exact to about 1e-4.
    constexpr float kSameDepth = 1e-3f;
    // Shares this close to the largest count as largest (a seam weighted half and half).
    constexpr float kSameShare = 1e-3f;
    SkinPixels out;
    if (skin.empty()) return out;
    struct Projected {
        float x, y, inv_w;
    };
    std::vector<Projected> p(skin.vertex_count);
    float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
    for (std::size_t i = 0; i < skin.vertex_count; ++i) {
        const D3DXVECTOR3 s = project_to_desktop(camera, skin.vertices[i].position);
        D3DXVECTOR3 view;
        D3DXVec3TransformCoord(&view, &skin.vertices[i].position, &camera.view_matrix);
        p[i] = {s.x, s.y, 1.0f / view.z};
        l = std::min(l, s.x);
        r = std::max(r, s.x);
        t = std::min(t, s.y);
        b = std::max(b, s.y);
    }
    out.left = std::max(0, static_cast<int>(std::floor(l)) - 1);
    out.top = std::max(0, static_cast<int>(std::floor(t)) - 1);
    const int right = std::min(camera.screen_width, static_cast<int>(std::ceil(r)) + 1);
    const int bottom = std::min(screen_height, static_cast<int>(std::ceil(b)) + 1);
    out.width = std::max(0, right - out.left);
    out.height = std::max(0, bottom - out.top);
    out.depth.assign(static_cast<std::size_t>(out.width) * out.height, std::numeric_limits<float>::infinity());
    out.body.assign(out.depth.size(), -1);
    out.own.assign(out.depth.size(), 0);

    // visit(pixel index, distance, corner weights u and v of the triangle's indices i).
    auto each_sample = [&](auto visit) {
        for (std::size_t tri = 0; tri < skin.triangle_count; ++tri) {
            const std::uint32_t* i = skin.indices + 3 * tri;
            const Projected &a = p[i[0]], &c1 = p[i[1]], &c2 = p[i[2]];
            const float area = (c1.x - a.x) * (c2.y - a.y) - (c1.y - a.y) * (c2.x - a.x);
            if (area == 0.0f) continue;
            const int x0 = std::max(out.left, static_cast<int>(std::floor(std::min({a.x, c1.x, c2.x}))));
            const int x1 = std::min(out.left + out.width - 1, static_cast<int>(std::ceil(std::max({a.x, c1.x, c2.x}))));
            const int y0 = std::max(out.top, static_cast<int>(std::floor(std::min({a.y, c1.y, c2.y}))));
            const int y1 = std::min(out.top + out.height - 1, static_cast<int>(std::ceil(std::max({a.y, c1.y, c2.y}))));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const float px = x + 0.5f, py = y + 0.5f;
                    // Screen-space weights of the three corners.
                    const float w0 = ((c1.x - px) * (c2.y - py) - (c1.y - py) * (c2.x - px)) / area;
                    const float w1 = ((c2.x - px) * (a.y - py) - (c2.y - py) * (a.x - px)) / area;
                    const float w2 = 1.0f - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    // The distance from the eye's plane, not a depth buffer's value: where two
                    // shells of the skin cross, that one's steps are coarser than their gap.
                    // Distance and skin weights interpolate across the surface, not the screen.
                    const float q0 = w0 * a.inv_w, q1 = w1 * c1.inv_w, q2 = w2 * c2.inv_w, q = q0 + q1 + q2;
                    visit(out.at(x, y), 1.0f / q, i, q1 / q, q2 / q);
                }
        }
    };
    each_sample([&](std::size_t at, float z, const std::uint32_t* i, float u, float v) {
        if (!(z < out.depth[at])) return;
        out.depth[at] = z;
        out.body[at] = static_cast<std::int8_t>(body_at(skin.bodies[i[0]], skin.bodies[i[1]], skin.bodies[i[2]], u, v));
    });
    each_sample([&](std::size_t at, float z, const std::uint32_t* i, float u, float v) {
        if (!(z <= out.depth[at] + kSameDepth)) return;
        float shares[kRagdollBodyCount];
        body_shares(skin.bodies[i[0]], skin.bodies[i[1]], skin.bodies[i[2]], u, v, shares);
        const float largest = *std::max_element(shares, shares + kRagdollBodyCount);
        for (int k = 0; k < kRagdollBodyCount; ++k)
            if (largest > 0.0f && shares[k] >= largest - kSameShare) out.own[at] |= static_cast<std::uint16_t>(1u << k);
    });
    return out;
}
