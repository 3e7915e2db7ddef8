// A triangle mesh in the one vertex layout the character uses (position, normal, first
// texture coordinate: 32 bytes), with 32-bit indices, one attribute (material) per face,
// the attribute table, adjacency and normal computation. It lives in processor memory;
// the GL backend uploads what it draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/maths/d3dx_math.h"
#include "framework/ref_counted.h"
#include "framework/render/render_types.h"
#include "framework/result.h"

class RenderDevice;

// Which vertex parts carry meaning; storage always holds all three.
constexpr std::uint32_t D3DFVF_XYZ = 0x002;
constexpr std::uint32_t D3DFVF_NORMAL = 0x010;
constexpr std::uint32_t D3DFVF_TEX1 = 0x100;

constexpr std::uint32_t D3DXMESH_32BIT = 0x001;
constexpr std::uint32_t D3DXMESH_MANAGED = 0x220;

constexpr std::uint32_t D3DLOCK_READONLY = 0x10;

struct MeshVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    D3DXVECTOR2 uv;
};
static_assert(sizeof(MeshVertex) == sizeof(Vertex32) && offsetof(MeshVertex, normal) == offsetof(Vertex32, normal) &&
                  offsetof(MeshVertex, uv) == offsetof(Vertex32, texcoord),
              "MeshVertex is the device's vertex layout");

struct D3DVERTEXELEMENT9 {
    std::uint16_t Stream;
    std::uint16_t Offset;
    std::uint8_t Type;
    std::uint8_t Method;
    std::uint8_t Usage;
    std::uint8_t UsageIndex;
};
constexpr std::uint8_t D3DDECLTYPE_FLOAT2 = 1;
constexpr std::uint8_t D3DDECLTYPE_FLOAT3 = 2;
constexpr std::uint8_t D3DDECLTYPE_UNUSED = 17;
constexpr std::uint8_t D3DDECLUSAGE_POSITION = 0;
constexpr std::uint8_t D3DDECLUSAGE_NORMAL = 3;
constexpr std::uint8_t D3DDECLUSAGE_TEXCOORD = 5;

// The declaration of MeshVertex, closed by the end marker.
constexpr D3DVERTEXELEMENT9 kCharacterVertexElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
    {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
};

struct D3DXATTRIBUTERANGE {
    std::uint32_t AttribId;
    std::uint32_t FaceStart;
    std::uint32_t FaceCount;
    std::uint32_t VertexStart;
    std::uint32_t VertexCount;
};

constexpr std::uint32_t kNoNeighbour = 0xFFFFFFFFu;

class ID3DXMesh : public RefCounted {
public:
    ID3DXMesh(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options, std::uint32_t fvf,
              RenderDevice* device);

    std::uint32_t GetNumFaces() const { return static_cast<std::uint32_t>(attributes_.size()); }
    std::uint32_t GetNumVertices() const { return static_cast<std::uint32_t>(vertices_.size()); }
    std::uint32_t GetFVF() const { return fvf_; }
    std::uint32_t GetOptions() const { return options_; }
    std::uint32_t GetNumBytesPerVertex() const { return sizeof(MeshVertex); }
    HRESULT GetDevice(RenderDevice** device) const;

    HRESULT LockVertexBuffer(std::uint32_t flags, void** data);
    HRESULT UnlockVertexBuffer();
    HRESULT LockIndexBuffer(std::uint32_t flags, void** data);
    HRESULT UnlockIndexBuffer();
    HRESULT LockAttributeBuffer(std::uint32_t flags, std::uint32_t** data);
    HRESULT UnlockAttributeBuffer();

    // With table null, size receives the entry count.
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, std::uint32_t* size) const;
    HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* table, std::uint32_t size);

    HRESULT CloneMeshFVF(std::uint32_t options, std::uint32_t fvf, RenderDevice* device, ID3DXMesh** out) const;
    // Only the character's declaration (kCharacterVertexElements) is supported.
    HRESULT CloneMesh(std::uint32_t options, const D3DVERTEXELEMENT9* declaration, RenderDevice* device,
                      ID3DXMesh** out) const;

    // Three entries per face: the face across each edge, or kNoNeighbour. Vertices at the
    // same position (within epsilon) count as one point.
    HRESULT GenerateAdjacency(float epsilon, std::uint32_t* adjacency) const;

    // Direct access for the reader and the renderer.
    std::vector<MeshVertex>& vertices() { return vertices_; }
    const std::vector<MeshVertex>& vertices() const { return vertices_; }
    std::vector<std::uint32_t>& indices() { return indices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    const std::vector<std::uint32_t>& attributes() const { return attributes_; }
    const std::vector<D3DXATTRIBUTERANGE>& attribute_table() const { return attribute_table_; }
    // Grows on every unlock of a buffer locked for writing, so that a copy in video memory
    // knows when it is stale.
    std::uint64_t content_version() const { return version_; }

private:
    std::vector<MeshVertex> vertices_;
    std::vector<std::uint32_t> indices_;     // three per face
    std::vector<std::uint32_t> attributes_;  // one per face
    std::vector<D3DXATTRIBUTERANGE> attribute_table_;
    std::uint32_t options_;
    std::uint32_t fvf_;
    RenderDevice* device_;
    std::uint64_t version_ = 0;
    bool vb_write_locked_ = false, ib_write_locked_ = false, attr_write_locked_ = false;
};

HRESULT D3DXCreateMeshFVF(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options, std::uint32_t fvf,
                          RenderDevice* device, ID3DXMesh** out);

// Smooth vertex normals from the faces, weighted by corner angle. Vertices that the
// adjacency joins across an edge share one normal; without adjacency each vertex stands alone.
HRESULT D3DXComputeNormals(ID3DXMesh* mesh, const std::uint32_t* adjacency);
