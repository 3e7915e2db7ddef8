/*
 * Generates the skin's vertices and triangles from two kinds of parametric shape, rounded
 * superellipsoid solids and capped tubes along a polyline. Each builder samples its shape on a
 * grid of rings by segments, gives every vertex a position, normal, tile-relative texture
 * coordinates and bone influences from the caller's weight function, and then hands the grid to
 * add_grid_faces to triangulate. Ring and segment counts come from scaled, so the mesh's detail
 * shrinks each shape but never below a floor. normalise_weights runs once all shapes are added and
 * turns each vertex's raw influences into at most four weights summing to 1.
 */
#include "tools/gen_character/mesh_shapes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

// Keeps the sign of v so that the shape stays symmetric: with e 0.5, -0.25 gives -0.5, not NaN.
float signed_pow(float v, float e) { return std::copysign(std::pow(std::fabs(v), e), v); }

D3DXVECTOR3 normalised(const D3DXVECTOR3& v) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &v);
    return n;
}

D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 c;
    D3DXVec3Cross(&c, &a, &b);
    return c;
}

float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return D3DXVec3Dot(&a, &b); }

// Adds the quads of a grid of rows x columns vertices starting at base, each triangle
// wound so that it faces along its vertices' normals; degenerate ones are left out.
// A shape's count of rings or segments at the mesh's detail.
int scaled(int count, float detail, int minimum) {
    // For example, 16 rings at detail 0.5 give 8, while detail 0.1 gives lround(1.6) = 2 and the
    // minimum of 4 wins.
    return std::max(minimum, static_cast<int>(std::lround(count * detail)));
}

// Vertices are row-major with columns per row, and each quad is split along its i00-i11 diagonal.
// Winding follows the summed vertex normals: when the geometric normal points against them, b and
// c are swapped.
void add_grid_faces(MeshData& mesh, std::uint32_t base, int rows, int columns) {
    auto add = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const MeshVertex &va = mesh.vertices[a], &vb = mesh.vertices[b], &vc = mesh.vertices[c];
        D3DXVECTOR3 n = cross(vb.position - va.position, vc.position - va.position);
        if (D3DXVec3LengthSq(&n) < 1e-12f) return;
        D3DXVECTOR3 hint = va.normal + vb.normal + vc.normal;
        if (dot(n, hint) >= 0)
            mesh.faces.push_back({a, b, c});
        else
            mesh.faces.push_back({a, c, b});
    };
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < columns; ++c) {
            std::uint32_t i00 = base + r * columns + c, i01 = i00 + 1, i10 = i00 + columns, i11 = i10 + 1;
            add(i00, i01, i11);
            add(i00, i11, i10);
        }
    }
}

float tile_u(const UvRect& t, float u) { return t.u0 + (t.u1 - t.u0) * u; }
float tile_v(const UvRect& t, float v) { return t.v0 + (t.v1 - t.v0) * (1.0f - v); }

}  // namespace

float smooth_step(float a, float b, float x) {
    float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

WeightFunction rigid(int frame) {
    return [frame](const D3DXVECTOR3&, float) { return Influences{{frame, 1.0f}}; };
}

void superellipsoid_point(const SuperellipsoidShape& s, float longitude, float latitude, D3DXVECTOR3* position,
                          D3DXVECTOR3* normal) {
    float lat_fraction = s.latitude_min + (s.latitude_max - s.latitude_min) * latitude;
    float eta = lat_fraction * kPi * 0.5f;
    // At a pole cos(eta) is forced to exactly 0 so that every vertex of that ring meets at one
    // point; a tiny float cosine raised to a small exponent would leave a visible hole.
    float ce = std::fabs(lat_fraction) >= 1.0f ? 0.0f : std::cos(eta), se = std::sin(eta);
    float omega = -kPi + 2 * kPi * longitude;
    float cw = std::cos(omega), sw = std::sin(omega);
    // Longitude 0 and 1 are the two copies of the seam column, and pinning them to omega = -pi
    // makes them coincide exactly.
    if (longitude <= 0.0f || longitude >= 1.0f) sw = 0, cw = -1;
    // Local point: x right, y up, z back; longitude 0.5 is the front (-z).
    float x = s.radii.x * signed_pow(ce, s.e_vertical) * signed_pow(sw, s.e_around);
    float y = s.radii.y * signed_pow(se, s.e_vertical);
    float z = -s.radii.z * signed_pow(ce, s.e_vertical) * signed_pow(cw, s.e_around);
    // The normal uses the exponents 2 - e and divides by the radii, giving the gradient of the
    // implicit surface, not the direction from the centre.
    float nx = signed_pow(ce, 2 - s.e_vertical) * signed_pow(sw, 2 - s.e_around) / s.radii.x;
    float ny = signed_pow(se, 2 - s.e_vertical) / s.radii.y;
    float nz = -signed_pow(ce, 2 - s.e_vertical) * signed_pow(cw, 2 - s.e_around) / s.radii.z;
    if (position) *position = s.centre + s.axis_x * x + s.axis_y * y + s.axis_z * z;
    if (normal) *normal = normalised(s.axis_x * nx + s.axis_y * ny + s.axis_z * nz);
}

void add_superellipsoid(MeshData& mesh, const SuperellipsoidShape& s, const WeightFunction& weights) {
    std::uint32_t base = static_cast<std::uint32_t>(mesh.vertices.size());
    const int rings = scaled(s.rings, mesh.detail, 4), segments = scaled(s.segments, mesh.detail, 6);
    // One extra row and column close the surface; the seam column repeats the first so that u can
    // run from 0 to 1, so 8 rings and 12 segments give 9 x 13 vertices.
    int rows = rings + 1, columns = segments + 1;
    for (int r = 0; r < rows; ++r) {
        float latitude = static_cast<float>(r) / rings;
        for (int c = 0; c < columns; ++c) {
            float longitude = static_cast<float>(c) / segments;
            MeshVertex v;
            superellipsoid_point(s, longitude, latitude, &v.position, &v.normal);
            D3DXVECTOR3 local = v.position - s.centre;
            float x = D3DXVec3Dot(&local, &s.axis_x), y = D3DXVec3Dot(&local, &s.axis_y), z = D3DXVec3Dot(&local, &s.axis_z);
            if (s.uv == UvMapping::kPlanarXY) {
                // x / radii.x lies in -1..1, so the bounding box's face maps onto the whole tile.
                v.u = tile_u(s.tile, 0.5f + 0.5f * x / s.radii.x);
                v.v = tile_v(s.tile, 0.5f + 0.5f * y / s.radii.y);
            } else if (s.uv == UvMapping::kPlanarXZ) {
                v.u = tile_u(s.tile, 0.5f + 0.5f * x / s.radii.x);
                v.v = tile_v(s.tile, 0.5f - 0.5f * z / s.radii.z);
            } else {
                v.u = tile_u(s.tile, longitude);
                v.v = tile_v(s.tile, latitude);
            }
            v.influences = weights(v.position, latitude);
            mesh.vertices.push_back(std::move(v));
        }
    }
    add_grid_faces(mesh, base, rows, columns);
}

void add_tube(MeshData& mesh, const TubeShape& t, const WeightFunction& weights) {
    // Arc length along the centre line.
    std::vector<float> length(t.path.size(), 0.0f);
    for (size_t i = 1; i < t.path.size(); ++i) {
        D3DXVECTOR3 d = t.path[i] - t.path[i - 1];
        length[i] = length[i - 1] + D3DXVec3Length(&d);
    }
    // Needs at least two path points; with fewer, back() and the loop in point_at read outside the
    // path.
    float total = length.back();
    auto point_at = [&](float s, D3DXVECTOR3* tangent) {
        float target = s * total;
        size_t i = 1;
        while (i + 1 < t.path.size() && length[i] < target) ++i;
        float span = length[i] - length[i - 1];
        float f = span > 0 ? (target - length[i - 1]) / span : 0;
        *tangent = normalised(t.path[i] - t.path[i - 1]);
        return t.path[i - 1] + (t.path[i] - t.path[i - 1]) * f;
    };

    // Ring stations: cap rings, then the body, then cap rings.
    struct Station {
        D3DXVECTOR3 centre, tangent;
        float radius, s, cap;  // cap: 0 on the body, towards 1 at a cap's tip (negative at the start)
    };
    std::vector<Station> stations;
    const int cap_rings = scaled(5, mesh.detail, 2);
    const bool bends = t.bend_to > t.bend_from;
    // Body stations: spaced at the mesh's detail, at full density across the bend.
    std::vector<float> body;
    {
        // For example a tube 0.5 long at 6 rings per unit gives full = 1/3, and at detail 0.5
        // int(1.5) = 1 is raised to 2, so sparse = 1/2.
        const float full = 1.0f / std::max(2.0f, total * t.rings_per_unit);
        const float sparse = 1.0f / std::max(2, static_cast<int>(total * t.rings_per_unit * mesh.detail));
        auto stretch = [&](float from, float to, float spacing) {
            const int n = std::max(1, static_cast<int>(std::lround((to - from) / spacing)));
            // Each stretch pushes its start but not its end, so adjoining stretches never
            // duplicate a station and the final 1 is pushed once below.
            for (int k = 0; k < n; ++k) body.push_back(from + (to - from) * k / n);
        };
        if (!bends) {
            stretch(0, 1, sparse);
        } else {
            // Sparse up to the bend, dense across it, sparse after it; each stretch evenly.
            const float a = std::clamp(t.bend_from, 0.0f, 1.0f), b = std::clamp(t.bend_to, a, 1.0f);
            if (a > 0) stretch(0, a, sparse);
            if (b > a) stretch(a, b, full);
            if (b < 1) stretch(b, 1, sparse);
        }
        body.push_back(1);
    }
    D3DXVECTOR3 tangent;
    if (t.cap_start) {
        D3DXVECTOR3 c = point_at(0, &tangent);
        float r = t.radius(0);
        // Quarter-circle profile from the tip inwards: with 5 cap rings the angles run 90, 72,
        // ..., 18 degrees, so the first ring has radius 0 at r behind the start.
        for (int k = cap_rings; k > 0; --k) {
            float a = 0.5f * kPi * k / cap_rings;
            stations.push_back({c - tangent * (r * std::sin(a)), tangent, r * std::cos(a), 0, -std::sin(a)});
        }
    }
    for (size_t k = 0; k < body.size(); ++k) {
        float s = body[k];
        D3DXVECTOR3 c = point_at(s, &tangent);
        // Smooth the tangent at polyline corners.
        if (k > 0 && k + 1 < body.size()) {
            D3DXVECTOR3 ta, tb;
            // The tangent is the average of the directions halfway towards each neighbouring
            // station, which rounds off sharp polyline corners.
            point_at(std::max(0.0f, s - 0.5f * (s - body[k - 1])), &ta);
            point_at(std::min(1.0f, s + 0.5f * (body[k + 1] - s)), &tb);
            tangent = normalised(ta + tb);
        }
        stations.push_back({c, tangent, t.radius(s), s, 0});
    }
    if (t.cap_end) {
        D3DXVECTOR3 c = point_at(1, &tangent);
        float r = t.radius(1);
        for (int k = 1; k <= cap_rings; ++k) {
            float a = 0.5f * kPi * k / cap_rings;
            stations.push_back({c + tangent * (r * std::sin(a)), tangent, r * std::cos(a), 1, std::sin(a)});
        }
    }

    // Frames by parallel transport, starting from the up hint.
    std::uint32_t base = static_cast<std::uint32_t>(mesh.vertices.size());
    D3DXVECTOR3 side = cross(stations.front().tangent, t.up);
    // When up is parallel to the first tangent the cross product vanishes, so the world y axis and
    // then the x axis are tried instead.
    if (D3DXVec3LengthSq(&side) < 1e-8f) side = cross(stations.front().tangent, D3DXVECTOR3(0, 1, 0));  // up along the tube
    if (D3DXVec3LengthSq(&side) < 1e-8f) side = cross(stations.front().tangent, D3DXVECTOR3(1, 0, 0));
    side = normalised(side);
    // Across a bend the tube keeps its full segment count regardless of detail.
    const int segments = scaled(t.segments, bends ? 1.0f : mesh.detail, 5);
    int columns = segments + 1;
    for (size_t k = 0; k < stations.size(); ++k) {
        const Station& st = stations[k];
        D3DXVECTOR3 n = st.tangent;
        // Re-projecting the previous side vector onto each new station's plane carries the frame
        // along the tube without twisting it around the centre line.
        side = normalised(side - n * dot(side, n));
        D3DXVECTOR3 front = cross(side, n);  // points along up at the start
        for (int c = 0; c < columns; ++c) {
            float a = 2 * kPi * c / segments;
            D3DXVECTOR3 radial = front * std::cos(a) + side * std::sin(a);
            MeshVertex v;
            v.position = st.centre + radial * st.radius;
            if (st.cap != 0) {
                float ca = std::sqrt(std::max(0.0f, 1 - st.cap * st.cap));
                v.normal = normalised(radial * ca + n * st.cap);
            } else {
                v.normal = radial;
            }
            // A zero-radius tip ring would get radial normals spread in all directions; they are
            // replaced by the tube's axis, pointing out of the cap.
            if (st.radius < 1e-5f) v.normal = n * (st.cap < 0 ? -1.0f : 1.0f);
            v.u = tile_u(t.tile, static_cast<float>(c) / segments);
            // The offset is negative on the start cap and positive on the end cap, so after
            // clamping every cap ring shares the v of the tube's first or last row.
            v.v = tile_v(t.tile, std::clamp(st.s + st.cap * 0.05f, 0.0f, 1.0f));
            v.influences = weights(v.position, st.s);
            mesh.vertices.push_back(std::move(v));
        }
    }
    add_grid_faces(mesh, base, static_cast<int>(stations.size()), columns);
}

void normalise_weights(MeshData& mesh) {
    for (MeshVertex& v : mesh.vertices) {
        Influences merged;
        for (const auto& [bone, w] : v.influences) {
            // Written as !(w > 0) so that NaN weights are dropped along with zero and negative
            // ones.
            if (!(w > 0)) continue;
            auto it = std::find_if(merged.begin(), merged.end(), [&](const auto& p) { return p.first == bone; });
            if (it != merged.end())
                it->second += w;
            else
                merged.push_back({bone, w});
        }
        std::sort(merged.begin(), merged.end(),
                  [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
        if (merged.size() > 4) merged.resize(4);
        float sum = 0;
        for (const auto& p : merged) sum += p.second;
        // Weights below one in a thousand are dropped; they only add noise to the file.
        Influences kept;
        // For example (3, 0.6), (5, 0.3), (3, 0.1), (7, 0.0005) merges to 0.7, 0.3 and 0.0005; the
        // last is under a thousandth of 1.0005 and goes, leaving 0.7 and 0.3.
        for (const auto& p : merged)
            if (p.second / sum >= 1e-3f) kept.push_back(p);
        sum = 0;
        for (const auto& p : kept) sum += p.second;
        // A vertex with no positive influence ends with an empty list, and this loop then divides
        // nothing.
        for (auto& p : kept) p.second /= sum;
        v.influences = kept;
    }
}
