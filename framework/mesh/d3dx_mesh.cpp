/*
 * ID3DXMesh keeps its vertices, three indices per face, one attribute per face and an attribute
 * table in vectors of its own. Lock calls hand out pointers straight into those vectors. Unlocking
 * after a write lock, or setting the attribute table, bumps one shared version counter. Clones
 * copy all four. GenerateAdjacency groups vertices by position and pairs faces whose shared edge
 * runs in opposite directions; D3DXComputeNormals uses that adjacency to merge split vertices and
 * sums angle-weighted face normals per merged point.
 */
#include "framework/mesh/d3dx_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <type_traits>
#include <unordered_map>

namespace {

// Bit pattern of a coordinate with -0 folded onto +0, for exact position matching.
std::uint32_t coordinate_bits(float f) {
    // -0 == 0 holds, so this turns -0 into +0 and leaves every other value, NaN included, as it
    // is.
    if (f == 0.0f) f = 0.0f;
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// For each vertex, the first vertex at the same position (epsilon 0) or in the same
// epsilon cell.
std::vector<std::uint32_t> point_representatives(const std::vector<MeshVertex>& vertices, float epsilon) {
    struct Key {
        std::uint32_t x, y, z;
        bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return (static_cast<std::size_t>(k.x) * 73856093u) ^ (static_cast<std::size_t>(k.y) * 19349663u) ^
                   (static_cast<std::size_t>(k.z) * 83492791u);
        }
    };
    auto key_of = [epsilon](const D3DXVECTOR3& p) {
        if (epsilon <= 0.0f) return Key{coordinate_bits(p.x), coordinate_bits(p.y), coordinate_bits(p.z)};
        auto cell = [epsilon](float v) {
            // Rounds to the nearest cell index: with epsilon 0.01, 0.234 gives floor(23.9) = 23
            // and 0.236 gives 24. An infinite or NaN result falls into cell 0.
            double c = std::floor(static_cast<double>(v) / epsilon + 0.5);
            return static_cast<std::uint32_t>(static_cast<std::int64_t>(std::isfinite(c) ? c : 0));
        };
        return Key{cell(p.x), cell(p.y), cell(p.z)};
    };
    std::unordered_map<Key, std::uint32_t, KeyHash> first;
    first.reserve(vertices.size());
    std::vector<std::uint32_t> rep(vertices.size());
    for (std::uint32_t i = 0; i < vertices.size(); ++i)
        rep[i] = first.emplace(key_of(vertices[i].position), i).first->second;
    return rep;
}

std::uint32_t find_root(std::vector<std::uint32_t>& parent, std::uint32_t v) {
    // Path halving: each step points v at its grandparent, flattening the chain as it climbs; the
    // root is the element that is its own parent.
    while (parent[v] != v) {
        parent[v] = parent[parent[v]];
        v = parent[v];
    }
    return v;
}

}  // namespace

// faces is widened before the multiply so that faces * 3 cannot wrap in 32 bits.
ID3DXMesh::ID3DXMesh(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options, std::uint32_t fvf,
                     RenderDevice* device)
    : vertices_(vertices), indices_(static_cast<std::size_t>(faces) * 3), attributes_(faces), options_(options),
      fvf_(fvf), device_(device) {}

HRESULT ID3DXMesh::GetDevice(RenderDevice** device) const {
    if (!device) return E_INVALIDARG;
    *device = device_;
    return S_OK;
}

// A lock hands out the buffer; unlocking one that was locked for writing marks the
// content changed.
template <class P>
static HRESULT lock_buffer(std::type_identity_t<P>* buffer, std::uint32_t flags, bool* write_locked, P** data) {
    // P is deduced from data alone, because std::type_identity_t keeps buffer out of deduction, so
    // the vertex vector's MeshVertex* converts to void*. Any flags without D3DLOCK_READONLY count
    // as a write lock.
    if (!data) return E_INVALIDARG;
    *data = buffer;
    *write_locked = (flags & D3DLOCK_READONLY) == 0;
    return S_OK;
}

static HRESULT unlock_buffer(bool* write_locked, std::uint64_t* version) {
    // Counts one change per write lock: a second unlock, or an unlock with no lock, leaves the
    // version alone.
    if (*write_locked) ++*version;
    *write_locked = false;
    return S_OK;
}

HRESULT ID3DXMesh::LockVertexBuffer(std::uint32_t flags, void** data) {
    return lock_buffer(vertices_.data(), flags, &vb_write_locked_, data);
}

HRESULT ID3DXMesh::UnlockVertexBuffer() { return unlock_buffer(&vb_write_locked_, &version_); }

HRESULT ID3DXMesh::LockIndexBuffer(std::uint32_t flags, void** data) {
    return lock_buffer(indices_.data(), flags, &ib_write_locked_, data);
}

HRESULT ID3DXMesh::UnlockIndexBuffer() { return unlock_buffer(&ib_write_locked_, &version_); }

HRESULT ID3DXMesh::LockAttributeBuffer(std::uint32_t flags, std::uint32_t** data) {
    return lock_buffer(attributes_.data(), flags, &attr_write_locked_, data);
}

HRESULT ID3DXMesh::UnlockAttributeBuffer() { return unlock_buffer(&attr_write_locked_, &version_); }

HRESULT ID3DXMesh::GetAttributeTable(D3DXATTRIBUTERANGE* table, std::uint32_t* size) const {
    // With a null table only the count comes back; otherwise table must have room for every entry.
    if (!size) return E_INVALIDARG;
    if (table) std::copy(attribute_table_.begin(), attribute_table_.end(), table);
    *size = static_cast<std::uint32_t>(attribute_table_.size());
    return S_OK;
}

HRESULT ID3DXMesh::SetAttributeTable(const D3DXATTRIBUTERANGE* table, std::uint32_t size) {
    if (!table && size) return E_INVALIDARG;
    // Every range is checked before anything is stored, so a bad entry leaves the old table in
    // place. The sums are done in 64 bits; in 32 bits, FaceStart 0xFFFFFFFF plus FaceCount 2 would
    // wrap to 1.
    for (std::uint32_t i = 0; i < size; ++i) {
        const auto& r = table[i];
        if (static_cast<std::uint64_t>(r.FaceStart) + r.FaceCount > GetNumFaces() ||
            static_cast<std::uint64_t>(r.VertexStart) + r.VertexCount > GetNumVertices())
            return E_INVALIDARG;
    }
    attribute_table_.assign(table, table + size);
    ++version_;
    return S_OK;
}

HRESULT ID3DXMesh::CloneMeshFVF(std::uint32_t options, std::uint32_t fvf, RenderDevice* device,
                                ID3DXMesh** out) const {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // Only positions with an optional normal and one texture coordinate set are supported; any
    // other format bit gives E_NOTIMPL with *out still null.
    if ((fvf & D3DFVF_XYZ) == 0 || (fvf & ~(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1)) != 0) return E_NOTIMPL;
    auto* copy = new ID3DXMesh(0, 0, options, fvf, device);
    copy->vertices_ = vertices_;
    copy->indices_ = indices_;
    copy->attributes_ = attributes_;
    copy->attribute_table_ = attribute_table_;
    // Parts the new format does not carry read as zero, as they would from a real clone.
    const bool keep_normal = (fvf & D3DFVF_NORMAL) && (fvf_ & D3DFVF_NORMAL);
    const bool keep_uv = (fvf & D3DFVF_TEX1) && (fvf_ & D3DFVF_TEX1);
    for (auto& v : copy->vertices_) {
        if (!keep_normal) v.normal = D3DXVECTOR3(0, 0, 0);
        if (!keep_uv) v.uv = D3DXVECTOR2(0, 0);
    }
    *out = copy;
    return S_OK;
}

HRESULT ID3DXMesh::CloneMesh(std::uint32_t options, const D3DVERTEXELEMENT9* declaration, RenderDevice* device,
                             ID3DXMesh** out) const {
    if (!out || !declaration) return E_INVALIDARG;
    *out = nullptr;
    // Walks the declaration alongside kCharacterVertexElements. Stream and Type are compared on
    // every element, the terminator with Stream 0xFF included, and the other fields only before
    // it; any difference gives E_NOTIMPL.
    for (std::size_t i = 0;; ++i) {
        const auto& want = kCharacterVertexElements[i];
        const auto& got = declaration[i];
        if (got.Stream != want.Stream || got.Type != want.Type) return E_NOTIMPL;
        if (want.Stream == 0xFF) break;
        if (got.Offset != want.Offset || got.Usage != want.Usage || got.UsageIndex != want.UsageIndex)
            return E_NOTIMPL;
    }
    return CloneMeshFVF(options, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, device, out);
}

HRESULT ID3DXMesh::GenerateAdjacency(float epsilon, std::uint32_t* adjacency) const {
    // adjacency must hold three entries per face; entry f*3+e names the face across the edge from
    // corner e to corner e+1, or kNoNeighbour.
    if (!adjacency) return E_INVALIDARG;
    const std::vector<std::uint32_t> rep = point_representatives(vertices_, epsilon);
    const std::uint32_t faces = GetNumFaces();
    auto edge_key = [](std::uint32_t a, std::uint32_t b) { return (static_cast<std::uint64_t>(a) << 32) | b; };
    // Directed edge (by point) -> the first face that runs along it.
    std::unordered_map<std::uint64_t, std::uint32_t> edges;
    edges.reserve(static_cast<std::size_t>(faces) * 3);
    for (std::uint32_t f = 0; f < faces; ++f)
        for (int e = 0; e < 3; ++e) {
            std::uint32_t a = rep[indices_[f * 3 + e]], b = rep[indices_[f * 3 + (e + 1) % 3]];
            if (a != b) edges.emplace(edge_key(a, b), f);
        }
    for (std::uint32_t f = 0; f < faces; ++f)
        for (int e = 0; e < 3; ++e) {
            std::uint32_t a = rep[indices_[f * 3 + e]], b = rep[indices_[f * 3 + (e + 1) % 3]];
            std::uint32_t n = kNoNeighbour;
            if (a != b) {
                // The neighbour runs along the same points in the opposite direction, as
                // consistently wound triangles do: faces (0, 1, 2) and (2, 1, 3) meet on 1->2 and
                // 2->1. Faces wound against each other get no neighbour, and a face never
                // neighbours itself.
                auto it = edges.find(edge_key(b, a));
                if (it != edges.end() && it->second != f) n = it->second;
            }
            adjacency[f * 3 + e] = n;
        }
    return S_OK;
}

HRESULT D3DXCreateMeshFVF(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options, std::uint32_t fvf,
                          RenderDevice* device, ID3DXMesh** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (faces == 0 || vertices == 0 || (fvf & D3DFVF_XYZ) == 0) return E_INVALIDARG;
    *out = new ID3DXMesh(faces, vertices, options, fvf, device);
    return S_OK;
}

HRESULT D3DXComputeNormals(ID3DXMesh* mesh, const std::uint32_t* adjacency) {
    if (!mesh) return E_INVALIDARG;
    void* locked = nullptr;
    mesh->LockVertexBuffer(0, &locked);
    std::vector<MeshVertex>& vs = mesh->vertices();
    const std::vector<std::uint32_t>& ix = mesh->indices();
    const std::uint32_t faces = mesh->GetNumFaces();
    const std::uint32_t nv = mesh->GetNumVertices();
    for (std::uint32_t i : ix)
        if (i >= nv) {
            mesh->UnlockVertexBuffer();
            return E_FAIL;
        }

    // Vertices that meet across a shared edge are one point of the surface.
    std::vector<std::uint32_t> point(nv);
    std::iota(point.begin(), point.end(), 0u);
    if (adjacency) {
        for (std::uint32_t f = 0; f < faces; ++f)
            for (int e = 0; e < 3; ++e) {
                std::uint32_t g = adjacency[f * 3 + e];
                if (g == kNoNeighbour || g >= faces) continue;
                std::uint32_t a = ix[f * 3 + e], b = ix[f * 3 + (e + 1) % 3];
                for (int k = 0; k < 3; ++k) {
                    if (adjacency[g * 3 + k] != f) continue;
                    std::uint32_t c = ix[g * 3 + k], d = ix[g * 3 + (k + 1) % 3];
                    // The neighbour walks the shared edge backwards (c->d against a->b), so a
                    // meets d and b meets c: 1->2 against 5->4 joins 1 with 4 and 2 with 5.
                    point[find_root(point, a)] = find_root(point, d);
                    point[find_root(point, b)] = find_root(point, c);
                    break;
                }
            }
    }
    std::vector<D3DXVECTOR3> sum(nv, D3DXVECTOR3(0, 0, 0));
    for (std::uint32_t f = 0; f < faces; ++f) {
        const std::uint32_t c[3] = {ix[f * 3], ix[f * 3 + 1], ix[f * 3 + 2]};
        D3DXVECTOR3 e1 = vs[c[1]].position - vs[c[0]].position;
        D3DXVECTOR3 e2 = vs[c[2]].position - vs[c[0]].position;
        D3DXVECTOR3 n;
        D3DXVec3Cross(&n, &e1, &e2);
        // The face normal is made unit length, so a face's size does not weigh in; a degenerate
        // face normalises to zero and adds nothing.
        D3DXVec3Normalize(&n, &n);
        for (int k = 0; k < 3; ++k) {
            D3DXVECTOR3 u = vs[c[(k + 1) % 3]].position - vs[c[k]].position;
            D3DXVECTOR3 w = vs[c[(k + 2) % 3]].position - vs[c[k]].position;
            D3DXVec3Normalize(&u, &u);
            D3DXVec3Normalize(&w, &w);
            // The dot is clamped because rounding can push the dot of two unit vectors just past
            // ±1, where acos gives NaN.
            float cosine = std::fmax(-1.0f, std::fmin(1.0f, D3DXVec3Dot(&u, &w)));
            sum[find_root(point, c[k])] += n * std::acos(cosine);
        }
    }
    // Each vertex takes the normalised sum of its merged point, so split vertices end with the
    // same normal; a zero sum gives a zero normal.
    for (std::uint32_t i = 0; i < nv; ++i) D3DXVec3Normalize(&vs[i].normal, &sum[find_root(point, i)]);
    mesh->UnlockVertexBuffer();
    return S_OK;
}
