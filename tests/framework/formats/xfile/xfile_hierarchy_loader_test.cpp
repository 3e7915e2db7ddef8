// From document to frames and mesh containers through the allocation interface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/mesh/d3dx_mesh.h"
#include "framework/mesh/d3dx_skin_info.h"
#include "framework/formats/xfile/xfile_hierarchy_loader.h"
#include "framework/formats/xfile/xfile_reader.h"
#include "x_encoding.h"

namespace {

const std::string kFixture = std::string(XFILE_FIXTURES) + "/skinned.x";

// Plain records, every call logged; what CreateMeshContainer receives is copied out.
class RecordingAllocator : public ID3DXAllocateHierarchy {
public:
    struct Received {
        std::string name;
        std::vector<D3DXMATERIAL> materials;
        std::vector<std::string> textures, effects;
        std::vector<std::uint32_t> default_counts;
        std::vector<std::uint32_t> adjacency;
        bool skinned = false;
    };
    std::vector<std::string> calls;
    std::vector<Received> received;
    int frames_alive = 0, containers_alive = 0;
    int refuse_frame_at = -1;  // the CreateFrame call (0-based) that fails

    HRESULT CreateFrame(const char* name, D3DXFRAME** out) override {
        calls.push_back(std::string("frame ") + (name ? name : "(null)"));
        if (refuse_frame_at >= 0 && static_cast<int>(calls.size()) - 1 >= refuse_frame_at) {
            *out = nullptr;
            return E_OUTOFMEMORY;
        }
        auto* f = new D3DXFRAME{};
        f->Name = name ? strdup(name) : nullptr;
        ++frames_alive;
        *out = f;
        return S_OK;
    }
    HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* data, const D3DXMATERIAL* materials,
                                const D3DXEFFECTINSTANCE* effects, std::uint32_t n, const std::uint32_t* adjacency,
                                ID3DXSkinInfo* skin, D3DXMESHCONTAINER** out) override {
        calls.push_back(std::string("container ") + name);
        Received r;
        r.name = name;
        for (std::uint32_t i = 0; i < n; ++i) {
            r.materials.push_back(materials[i]);
            r.textures.push_back(materials[i].pTextureFilename ? materials[i].pTextureFilename : "");
            r.effects.push_back(effects[i].pEffectFilename ? effects[i].pEffectFilename : "");
            r.default_counts.push_back(effects[i].NumDefaults);
        }
        r.adjacency.assign(adjacency, adjacency + data->pMesh->GetNumFaces() * 3);
        r.skinned = skin != nullptr;
        received.push_back(r);
        auto* c = new D3DXMESHCONTAINER{};
        c->Name = strdup(name);
        c->MeshData = *data;
        data->pMesh->AddRef();
        c->pSkinInfo = skin;
        if (skin) skin->AddRef();
        ++containers_alive;
        *out = c;
        return S_OK;
    }
    HRESULT DestroyFrame(D3DXFRAME* f) override {
        free(f->Name);
        delete f;
        --frames_alive;
        return S_OK;
    }
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* c) override {
        free(c->Name);
        c->MeshData.pMesh->Release();
        if (c->pSkinInfo) c->pSkinInfo->Release();
        delete c;
        --containers_alive;
        return S_OK;
    }
};

D3DXFRAME* load(RecordingAllocator* alloc, const std::string& text, std::vector<XAnimationSetData>* sets = nullptr) {
    XFileDocument doc;
    std::string error;
    EXPECT_TRUE(read_x_memory(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &doc, &error)) << error;
    D3DXFRAME* root = nullptr;
    XLoadReport report;
    EXPECT_EQ(build_mesh_hierarchy(doc, D3DXMESH_MANAGED, nullptr, alloc, &root, &report), S_OK) << report.error;
    if (sets) *sets = doc.animation_sets;
    return root;
}

TEST(HierarchyLoader, CallsTheAllocatorFrameFirstThenContainersThenChildren) {
    RecordingAllocator alloc;
    D3DXFRAME* root = load(&alloc, read_text_file(kFixture));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(alloc.calls, (std::vector<std::string>{"frame Root", "container Body", "frame Hip", "frame Leg",
                                                     "frame (null)", "frame Tail_Tip"}));
    EXPECT_STREQ(root->pFrameFirstChild->Name, "Hip");
    EXPECT_EQ(root->pFrameFirstChild->pFrameSibling->Name, nullptr);
    EXPECT_FLOAT_EQ(root->TransformationMatrix._42, 2.0f);
    EXPECT_EQ(D3DXFrameFind(root, "Tail_Tip"), root->pFrameFirstChild->pFrameSibling->pFrameFirstChild);
    EXPECT_EQ(D3DXFrameFind(root, "Nobody"), nullptr);
    EXPECT_EQ(D3DXFrameDestroy(root, &alloc), S_OK);
    EXPECT_EQ(alloc.frames_alive, 0);
    EXPECT_EQ(alloc.containers_alive, 0);
}

// The fixture's quad and two triangles become four triangles, sorted by material: the roof
// triangle (material 0) comes first, then the quad's two halves and the last triangle (material
// 1). That is why attributes reads 0, 1, 1, 1 and the table holds two ranges.
TEST(HierarchyLoader, BuildsTrianglesByMaterialWithSplitVerticesAndSkin) {
    RecordingAllocator alloc;
    D3DXFRAME* root = load(&alloc, read_text_file(kFixture));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->pMeshContainer, nullptr);
    ID3DXMesh* mesh = root->pMeshContainer->MeshData.pMesh;
    EXPECT_EQ(mesh->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    // Positions 0-3 each meet two different normals and are split once.
    EXPECT_EQ(mesh->GetNumVertices(), 10u);
    // The quad becomes two triangles; the material-0 face comes first.
    ASSERT_EQ(mesh->GetNumFaces(), 4u);
    EXPECT_EQ(mesh->attributes(), (std::vector<std::uint32_t>{0, 1, 1, 1}));
    std::uint32_t n = 0;
    // GetAttributeTable is called twice: first with a null buffer to learn the range count, then
    // with a buffer of that size to fill it.
    mesh->GetAttributeTable(nullptr, &n);
    ASSERT_EQ(n, 2u);
    std::vector<D3DXATTRIBUTERANGE> table(n);
    mesh->GetAttributeTable(table.data(), &n);
    EXPECT_EQ(table[0].AttribId, 0u);
    EXPECT_EQ(table[0].FaceStart, 0u);
    EXPECT_EQ(table[0].FaceCount, 1u);
    EXPECT_EQ(table[1].AttribId, 1u);
    EXPECT_EQ(table[1].FaceStart, 1u);
    EXPECT_EQ(table[1].FaceCount, 3u);
    // Each range's faces must index only vertices inside that range's
    // VertexStart..VertexStart+VertexCount window, which shows vertices are grouped by material as
    // well as faces.
    for (const auto& r : table)
        for (std::uint32_t f = r.FaceStart; f < r.FaceStart + r.FaceCount; ++f)
            for (int k = 0; k < 3; ++k) {
                std::uint32_t v = mesh->indices()[f * 3 + k];
                EXPECT_GE(v, r.VertexStart);
                EXPECT_LT(v, r.VertexStart + r.VertexCount);
            }
    // Every corner keeps the normal its face gave it.
    const std::vector<MeshVertex>& vs = mesh->vertices();
    const std::uint32_t roof = mesh->indices()[0];  // face 0 is the roof triangle (normal +y)
    EXPECT_EQ(vs[roof].normal, D3DXVECTOR3(0, 1, 0));
    // Indices 3 to 8 are the six corners of faces 1 and 2, the two halves of the quad, which all
    // face -z; index 9 is the first corner of the last triangle.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(vs[mesh->indices()[3 + k]].normal, D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(vs[mesh->indices()[9]].normal, D3DXVECTOR3(0, -1, 0));

    // Material 0 is the textured one with an effect and three defaults; material 1 is the shared
    // red material, which has neither texture nor effect, so both of its names come through as
    // empty strings.
    const auto& got = alloc.received.at(0);
    ASSERT_EQ(got.materials.size(), 2u);
    EXPECT_EQ(got.textures, (std::vector<std::string>{"skin.png", ""}));
    EXPECT_EQ(got.effects, (std::vector<std::string>{"shared.fx", ""}));
    EXPECT_EQ(got.default_counts, (std::vector<std::uint32_t>{3, 0}));
    EXPECT_FLOAT_EQ(got.materials[1].MatD3D.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(got.materials[1].MatD3D.Power, 8.0f);
    EXPECT_FLOAT_EQ(got.materials[0].MatD3D.Specular.g, 0.1f);
    EXPECT_FLOAT_EQ(got.materials[0].MatD3D.Ambient.r, 0.0f);

    // The roof (face 0) shares its edges with the quad's upper triangle across split
    // vertices: adjacency goes by position.
    EXPECT_NE(std::find(got.adjacency.begin(), got.adjacency.begin() + 3, 1u), got.adjacency.begin() + 3);
    // Entries 3 to 8 are the edges of faces 1 and 2, so finding 2 among them shows the quad's two
    // halves are recorded as neighbours.
    EXPECT_NE(std::find(got.adjacency.begin() + 3, got.adjacency.begin() + 9, 2u), got.adjacency.begin() + 9)
        << "the two halves of the quad are neighbours";

    ID3DXSkinInfo* skin = root->pMeshContainer->pSkinInfo;
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->GetNumBones(), 2u);
    EXPECT_STREQ(skin->GetBoneName(0), "Hip");
    EXPECT_STREQ(skin->GetBoneName(1), "Leg");
    EXPECT_FLOAT_EQ(skin->GetBoneOffsetMatrix(0)->_42, -3.0f);
    // Split copies carry the weights of their position.
    EXPECT_EQ(skin->GetNumBoneInfluences(0), 8u);
    EXPECT_EQ(skin->GetNumBoneInfluences(1), 4u);
    std::uint32_t most = 0;
    skin->GetMaxVertexInfluences(&most);
    EXPECT_EQ(most, 2u);
    D3DXFrameDestroy(root, &alloc);
}

// There are five positions, a quad 0-1-2-3 and a triangle 3-2-4. With no normals in the file the
// FVF has no normal bit and no vertex is split, so index 4 is still position 4 when
// D3DXComputeNormals runs over the recorded adjacency.
TEST(HierarchyLoader, MeshWithoutNormalsGetsComputedOnes) {
    // A quad facing the viewer (clockwise seen from -z) and a side triangle sharing an edge.
    const std::string text =
        "xof 0303txt 0032\n"
        "Frame F { Mesh Quad { 5; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;1.0;0.0;, 1.0;0.0;0.0;, 1.0;0.0;1.0;;\n"
        "  2; 4;0,1,2,3;, 3;3,2,4;; } }\n";
    RecordingAllocator alloc;
    D3DXFRAME* root = load(&alloc, text);
    ASSERT_NE(root, nullptr);
    ID3DXMesh* mesh = root->pMeshContainer->MeshData.pMesh;
    EXPECT_EQ(mesh->GetFVF() & D3DFVF_NORMAL, 0u);
    EXPECT_EQ(D3DXComputeNormals(mesh, alloc.received[0].adjacency.data()), S_OK);
    const auto& vs = mesh->vertices();
    EXPECT_EQ(vs[0].normal, D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(vs[1].normal, D3DXVECTOR3(0, 0, -1));
    // Vertex 4 lies only on the triangle (1,0,0),(1,1,0),(1,0,1). The cross product of its edges
    // (0,1,0)×(0,0,1) gives +x.
    EXPECT_EQ(vs[4].normal, D3DXVECTOR3(1, 0, 0));
    // On the shared edge the two faces meet at a right angle: the normal lies between them.
    EXPECT_NEAR(vs[3].normal.x, std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(vs[3].normal.z, -std::sqrt(0.5f), 1e-5);
    D3DXFrameDestroy(root, &alloc);
}

// The allocator calls run Root, Body container, Hip, Leg, then the unnamed frame. Refuse values 0
// to 3 therefore fail call indices 0, 2, 3 and 4. Each partial build must return E_OUTOFMEMORY,
// set the root to null, leave a message and destroy every frame and container it had made.
TEST(HierarchyLoader, RefusedFrameUndoesEverythingMade) {
    XFileDocument doc;
    std::string error;
    ASSERT_TRUE(read_x_file(kFixture, &doc, &error)) << error;
    for (int refuse = 0; refuse < 4; ++refuse) {
        RecordingAllocator alloc;
        alloc.refuse_frame_at = refuse + (refuse > 0 ? 1 : 0);  // skip over the container call
        // The root starts as a non-null pointer value that is never dereferenced, so
        // EXPECT_EQ(root, nullptr) proves the failing build wrote the output.
        D3DXFRAME* root = reinterpret_cast<D3DXFRAME*>(1);
        XLoadReport report;
        EXPECT_EQ(build_mesh_hierarchy(doc, 0, nullptr, &alloc, &root, &report), E_OUTOFMEMORY);
        EXPECT_EQ(root, nullptr);
        EXPECT_EQ(alloc.frames_alive, 0) << refuse;
        EXPECT_EQ(alloc.containers_alive, 0) << refuse;
        EXPECT_FALSE(report.error.empty());
    }
}

// A path that cannot be opened returns E_FAIL with a message, and the allocator is never called.
// The same allocator then loads the fixture and receives its one animation set through the sets
// argument.
TEST(HierarchyLoader, FileLoaderReportsWhyItFailed) {
    RecordingAllocator alloc;
    D3DXFRAME* root = nullptr;
    XLoadReport report;
    EXPECT_EQ(D3DXLoadMeshHierarchyFromX("/nonexistent/none.x", 0, nullptr, &alloc, &root, nullptr, &report), E_FAIL);
    EXPECT_NE(report.error.find("cannot open"), std::string::npos);
    EXPECT_EQ(alloc.calls.size(), 0u);

    std::vector<XAnimationSetData> sets;
    ASSERT_EQ(D3DXLoadMeshHierarchyFromX(kFixture.c_str(), 0, nullptr, &alloc, &root, &sets, &report), S_OK);
    EXPECT_EQ(sets.size(), 1u);
    float radius = 0;
    D3DXVECTOR3 center;
    ASSERT_EQ(D3DXFrameCalculateBoundingSphere(root, &center, &radius), S_OK);
    // The body spans x -1..1, y 0..2 (raised by Root's 2), z 0..1.
    EXPECT_NEAR(center.y, 3.0f, 1e-5);
    EXPECT_GT(radius, 1.4f);
    EXPECT_LT(radius, 1.8f);
    D3DXFrameDestroy(root, &alloc);
}

}  // namespace
