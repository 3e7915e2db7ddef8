// Software skinning against hand-computed results.
#include <gtest/gtest.h>

#include "framework/mesh/d3dx_mesh.h"
#include "framework/mesh/d3dx_skin_info.h"

namespace {

// Compares each component within 1e-6 so rounding in the quarter-turn matrix does not fail exact
// expectations.
void expect_near(const D3DXVECTOR3& got, const D3DXVECTOR3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-6f);
    EXPECT_NEAR(got.y, want.y, 1e-6f);
    EXPECT_NEAR(got.z, want.z, 1e-6f);
}

TEST(Skinning, TwoBonesHalfAndHalfWithAQuarterTurn) {
    // Vertex 0 half on each bone, vertex 1 wholly on the turning bone, vertex 2 on none.
    ID3DXSkinInfo* skin = nullptr;
    ASSERT_EQ(D3DXCreateSkinInfoFVF(3, D3DFVF_XYZ | D3DFVF_NORMAL, 2, &skin), S_OK);
    const std::uint32_t v0[] = {0};
    const float w0[] = {0.5f};
    const std::uint32_t v1[] = {0, 1};
    const float w1[] = {0.5f, 1.0f};
    ASSERT_EQ(skin->SetBoneInfluence(0, 1, v0, w0), S_OK);
    ASSERT_EQ(skin->SetBoneInfluence(1, 2, v1, w1), S_OK);

    MeshVertex src[3];
    src[0].position = D3DXVECTOR3(1, 0, 0);
    src[0].normal = D3DXVECTOR3(1, 0, 0);
    src[1].position = D3DXVECTOR3(2, 0, 3);
    src[1].normal = D3DXVECTOR3(0, 0, -1);
    src[2].position = D3DXVECTOR3(5, 6, 7);
    src[2].uv = D3DXVECTOR2(0.25f, 0.75f);
    D3DXMATRIX bones[2];
    D3DXMatrixIdentity(&bones[0]);
    D3DXMatrixRotationZ(&bones[1], D3DX_PI / 2);  // x turns into y
    bones[1]._41 = 10;                            // and moves along x
    MeshVertex dst[3];
    ASSERT_EQ(skin->UpdateSkinnedMesh(bones, nullptr, src, dst), S_OK);

    // 0.5 * (1,0,0) + 0.5 * ((0,1,0) + (10,0,0))
    expect_near(dst[0].position, D3DXVECTOR3(5.5f, 0.5f, 0));
    // The normal mixes (1,0,0) with its turned (0,1,0) but takes none of the translation, and
    // stays unnormalised at length about 0.707.
    expect_near(dst[0].normal, D3DXVECTOR3(0.5f, 0.5f, 0));
    // Vertex 1: (2,0,3) turned to (0,2,3), then moved 10 along x.
    expect_near(dst[1].position, D3DXVECTOR3(10, 2, 3));
    expect_near(dst[1].normal, D3DXVECTOR3(0, 0, -1));
    // With no bone weight the vertex comes out at its source position, and its uv is passed
    // through.
    expect_near(dst[2].position, D3DXVECTOR3(5, 6, 7));
    EXPECT_FLOAT_EQ(dst[2].uv.y, 0.75f);
    skin->Release();
}

TEST(Skinning, RemovedBoneHandsItsShareToTheOthers) {
    ID3DXSkinInfo* skin = nullptr;
    D3DXCreateSkinInfoFVF(2, D3DFVF_XYZ, 3, &skin);
    const std::uint32_t a[] = {0, 1};
    const float wa[] = {0.25f, 1.0f};
    const std::uint32_t b[] = {0};
    const float wb[] = {0.25f};
    const std::uint32_t c[] = {0};
    const float wc[] = {0.5f};
    skin->SetBoneInfluence(0, 2, a, wa);
    skin->SetBoneInfluence(1, 1, b, wb);
    skin->SetBoneInfluence(2, 1, c, wc);
    // Vertex 0 had 0.25, 0.25 and 0.5 from bones 0, 1 and 2; dropping bone 2's 0.5 and rescaling
    // the rest to sum to 1 doubles each to 0.5.
    ASSERT_EQ(skin->RemoveBoneInfluences(2), S_OK);
    EXPECT_EQ(skin->GetNumBoneInfluences(2), 0u);
    std::uint32_t vs[2];
    float ws[2];
    skin->GetBoneInfluence(0, vs, ws);
    EXPECT_FLOAT_EQ(ws[0], 0.5f);
    EXPECT_FLOAT_EQ(ws[1], 1.0f) << "an untouched vertex keeps its weight";
    skin->GetBoneInfluence(1, vs, ws);
    EXPECT_FLOAT_EQ(ws[0], 0.5f);
    // The skin was made for 2 vertices, so index 2 is out of range.
    EXPECT_EQ(skin->SetBoneInfluence(0, 1, std::data({std::uint32_t{2}}), wa), E_INVALIDARG)
        << "a vertex the skin does not have is refused";
    skin->Release();
}

}  // namespace
