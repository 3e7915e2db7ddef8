/*
 * Builds a body and a head as two ellipsoids in CPU vertex and index lists, then asks the device
 * for a mesh buffer of exactly that size and fills it. Each ellipsoid is a grid of rings and
 * segments appended after any existing vertices, its indices offset by the vertex count at entry.
 */
#include "tests/support/stand_in_shape.h"

#include <cmath>
#include <vector>

namespace {

// An ellipsoid around centre, with outward normals; triangles turn clockwise as seen from
// outside, the front-face order of the device's culling.
void add_ellipsoid(std::vector<Vertex32>& v, std::vector<std::uint32_t>& idx, D3DXVECTOR3 centre,
                   D3DXVECTOR3 radius) {
    // 19 rows of 29 vertices, 551 per ellipsoid; the seam column is repeated so texcoords run 0 to
    // 1, and 18*28 quads give 3024 indices.
    constexpr int kRings = 18, kSegments = 28;
    const auto base = static_cast<std::uint32_t>(v.size());
    for (int r = 0; r <= kRings; ++r) {
        const float theta = D3DX_PI * r / kRings;  // 0 at the top
        for (int s = 0; s <= kSegments; ++s) {
            const float phi = 2 * D3DX_PI * s / kSegments;
            // Unit-sphere point; y is cos(theta), so ring 0 is the top (0,1,0) and the last ring
            // the bottom.
            const D3DXVECTOR3 unit(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            // An ellipsoid's normal is the unit point divided by the radii, then normalised; on
            // the x axis it stays (1,0,0).
            D3DXVECTOR3 n(unit.x / radius.x, unit.y / radius.y, unit.z / radius.z);
            D3DXVec3Normalize(&n, &n);
            Vertex32 vert{};
            vert.position[0] = centre.x + unit.x * radius.x;
            vert.position[1] = centre.y + unit.y * radius.y;
            vert.position[2] = centre.z + unit.z * radius.z;
            vert.normal[0] = n.x;
            vert.normal[1] = n.y;
            vert.normal[2] = n.z;
            vert.texcoord[0] = static_cast<float>(s) / kSegments;
            vert.texcoord[1] = static_cast<float>(r) / kRings;
            v.push_back(vert);
        }
    }
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            // a and b lie on ring r, c and d on the same segments one ring lower.
            const std::uint32_t a = base + r * (kSegments + 1) + s, b = a + 1, c = a + kSegments + 1, d = c + 1;
            idx.insert(idx.end(), {a, b, c, b, d, c});
        }
}

}  // namespace

HRESULT make_stand_in_shape(RenderDevice* device, std::unique_ptr<MeshBuffer>* out) {
    // E_INVALIDARG when either argument is null.
    if (!device || !out) return E_INVALIDARG;
    std::vector<Vertex32> vertices;
    std::vector<std::uint32_t> indices;
    add_ellipsoid(vertices, indices, D3DXVECTOR3(0, -1.8f, 0), D3DXVECTOR3(3.6f, 4.4f, 3.2f));
    add_ellipsoid(vertices, indices, D3DXVECTOR3(0, 4.4f, 0), D3DXVECTOR3(2.6f, 2.4f, 2.4f));
    std::unique_ptr<MeshBuffer> mesh;
    HRESULT hr = device->CreateMeshBuffer(static_cast<std::uint32_t>(vertices.size()),
                                          static_cast<std::uint32_t>(indices.size()), &mesh);
    // Each step runs only after the previous one succeeded, and out changes only when all did.
    if (SUCCEEDED(hr)) hr = mesh->SetVertices(0, vertices.data(), static_cast<std::uint32_t>(vertices.size()));
    if (SUCCEEDED(hr)) hr = mesh->SetIndices(0, indices.data(), static_cast<std::uint32_t>(indices.size()));
    if (SUCCEEDED(hr)) *out = std::move(mesh);
    return hr;
}
