/*
 * Checks the maths library's conventions against one another. Matrices act on row vectors, so a
 * product applies its left factor first, and quaternions are built x, y, z, w. Rotations built
 * from quaternions, angles and axes must agree in their matrices. Inverse, decompose, slerp and
 * project/unproject are checked by round trips and by worked values.
 */
#include <gtest/gtest.h>

#include "framework/maths/d3dx_math.h"

namespace {

// Compares element by element and reports the row and column of any mismatch.
void expect_matrix_near(const D3DXMATRIX& a, const D3DXMATRIX& b, float tol = 1e-5f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << "at " << i << "," << j;
}

TEST(Math, ProductAppliesLeftFactorFirst) {
    D3DXMATRIX rot, trans, m;
    D3DXMatrixRotationZ(&rot, D3DX_PI / 2);
    D3DXMatrixTranslation(&trans, 10, 0, 0);
    // (1,0,0) turns a quarter about z to (0,1,0), then moves 10 along x to (10,1,0).
    D3DXMatrixMultiply(&m, &rot, &trans);  // rotate, then move
    D3DXVECTOR3 v(1, 0, 0), out;
    D3DXVec3TransformCoord(&out, &v, &m);
    EXPECT_NEAR(out.x, 10, 1e-5);
    EXPECT_NEAR(out.y, 1, 1e-5);
}

TEST(Math, QuaternionAboutZMatchesRotationMatrix) {
    for (float a : {-1.571f, 0.3f, 1.25664f, 3.14159f}) {
        // A rotation by a about z has z = sin(a/2) and w = cos(a/2). q and -q give the same
        // rotation, which is why the dot product is checked by its absolute value.
        D3DXQUATERNION q(0, 0, std::sin(a / 2), std::cos(a / 2));
        D3DXMATRIX fromQ, fromAngle;
        D3DXMatrixRotationQuaternion(&fromQ, &q);
        D3DXMatrixRotationZ(&fromAngle, a);
        expect_matrix_near(fromQ, fromAngle);
        D3DXQUATERNION back;
        D3DXQuaternionRotationMatrix(&back, &fromQ);
        EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&back, &q)), 1.0f, 1e-5f);
    }
}

TEST(Math, QuaternionProductMatchesMatrixProduct) {
    D3DXQUATERNION a, b, ab;
    D3DXVECTOR3 ax(1, 2, 3), bx(-2, 0.5f, 1);
    D3DXQuaternionRotationAxis(&a, &ax, 0.7f);
    D3DXQuaternionRotationAxis(&b, &bx, -1.3f);
    // The quaternion product a·b must give the same rotation as the matrix product ma·mb, that is
    // a applied first.
    D3DXQuaternionMultiply(&ab, &a, &b);
    D3DXMATRIX ma, mb, mab, expect;
    D3DXMatrixRotationQuaternion(&ma, &a);
    D3DXMatrixRotationQuaternion(&mb, &b);
    D3DXMatrixRotationQuaternion(&mab, &ab);
    D3DXMatrixMultiply(&expect, &ma, &mb);
    expect_matrix_near(mab, expect);
}

TEST(Math, InverseAndSingular) {
    D3DXMATRIX r, t, m, inv, id, prod;
    D3DXMatrixRotationY(&r, 0.4f);
    D3DXMatrixTranslation(&t, 3, -2, 7);
    m = r * t;
    // A null determinant pointer is allowed, and m times its inverse must give identity.
    ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &m), nullptr);
    D3DXMatrixIdentity(&id);
    D3DXMatrixMultiply(&prod, &m, &inv);
    expect_matrix_near(prod, id);
    D3DXMATRIX zero;
    EXPECT_EQ(D3DXMatrixInverse(&inv, nullptr, &zero), nullptr);
}

// Non-uniform scale and an off-axis rotation go through decompose and rebuild, with a looser 1e-4
// tolerance.
TEST(Math, DecomposeRebuildsTransformation) {
    D3DXVECTOR3 s(2, 3, 0.5f), t(1, 2, 3), axis(0.3f, 1, -0.2f);
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &axis, 1.1f);
    D3DXMATRIX m, rebuilt;
    D3DXMatrixTransformation(&m, &s, &q, &t);
    D3DXVECTOR3 s2, t2;
    D3DXQUATERNION q2;
    ASSERT_TRUE(D3DXMatrixDecompose(&s2, &q2, &t2, &m));
    D3DXMatrixTransformation(&rebuilt, &s2, &q2, &t2);
    expect_matrix_near(m, rebuilt, 1e-4f);
}

TEST(Math, SlerpTakesShortWayRound) {
    D3DXQUATERNION a(0, 0, 0, 1), b(0, 0, -std::sin(0.1f), -std::cos(0.1f));  // b is +0.2 rad about z, negated
    D3DXQUATERNION mid;
    // b is -(cos 0.1) in w, so its dot product with a is negative. Slerp must flip b to reach the
    // 0.1 rad midpoint; without the flip it would pass the long way round.
    D3DXQuaternionSlerp(&mid, &a, &b, 0.5f);
    D3DXMATRIX m, expect;
    D3DXMatrixRotationQuaternion(&m, &mid);
    D3DXMatrixRotationZ(&expect, 0.1f);
    expect_matrix_near(m, expect);
}

TEST(Math, ProjectAndUnprojectRoundTrip) {
    D3DXVECTOR3 eye(0, 0, -1000), at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX view, proj, world;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveOffCenterLH(&proj, -1, 1, -1, 1, 20, 9999);
    D3DXMatrixIdentity(&world);
    D3DVIEWPORT9 vp{0, 0, 1024, 1024, 0, 1};
    D3DXVECTOR3 origin(0, 0, 0), px;
    D3DXVec3Project(&px, &origin, &vp, &proj, &view, &world);
    // The origin lies on the view axis, so it lands at the centre of the 1024-pixel viewport.
    EXPECT_NEAR(px.x, 512, 1e-3);
    EXPECT_NEAR(px.y, 512, 1e-3);
    // 1 unit at distance 1000 with a 2/20 wide near window is 1024 / (2 * 1000 / 20) pixels.
    D3DXVECTOR3 right(1, 1, 0);
    D3DXVec3Project(&px, &right, &vp, &proj, &view, &world);
    EXPECT_NEAR(px.x, 512 + 10.24f, 1e-2);
    // Screen y grows downward, so a point at +1 in y falls below 512 in pixels.
    EXPECT_NEAR(px.y, 512 - 10.24f, 1e-2);
    D3DXVECTOR3 back;
    ASSERT_NE(D3DXVec3Unproject(&back, &px, &vp, &proj, &view, &world), nullptr);
    EXPECT_NEAR(back.x, 1, 1e-2);
    EXPECT_NEAR(back.y, 1, 1e-2);
    // Depth gets the looser tolerance: over a near-to-far range of 20 to 9999, unprojected z is
    // the least precise coordinate.
    EXPECT_NEAR(back.z, 0, 1e-1);
}

TEST(Math, NormalizeZeroGivesZero) {
    D3DXVECTOR3 z(0, 0, 0), out(1, 1, 1);
    // A zero-length input yields zero and overwrites the (1,1,1) set beforehand.
    D3DXVec3Normalize(&out, &z);
    EXPECT_EQ(out, D3DXVECTOR3(0, 0, 0));
}

}  // namespace
