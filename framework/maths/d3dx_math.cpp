/*
 * Implements D3DX-style vector, matrix, quaternion and plane helpers in the row-vector convention:
 * a point multiplies a matrix from the left, translation sits in _41.._43, and a product such as
 * world * view applies its left factor first. The pointer-returning functions write through out
 * and return it. They form the result before writing it, so out may be one of the inputs. Project
 * and Unproject combine their three matrices through world_view_projection and map between clip
 * space and the viewport. Determinant and Inverse share one adjugate computed in doubles. Failure
 * is reported as nullptr or false.
 */
#include "framework/maths/d3dx_math.h"

#include <algorithm>

// In row-vector order, v * (A * B) equals (v * A) * B, so A acts first.
D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& o) const {
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, this, &o);
    return r;
}

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    // Example: (1,0,0) cross (0,1,0) gives (0,0,1).
    D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    *out = r;
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    float len = D3DXVec3Length(v);
    // A zero, infinite or NaN length yields the zero vector instead of a division that would
    // spread infinities or NaN.
    if (len == 0.0f || !std::isfinite(len)) {
        *out = D3DXVECTOR3(0, 0, 0);
    } else {
        *out = *v / len;
    }
    return out;
}

D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) {
    *out = *a + (*b - *a) * s;
    return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    // The point is taken as (x, y, z, 1) times the matrix, so the fourth row adds the translation
    // and the fourth column produces w.
    D3DXVECTOR4 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41,
                  v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42,
                  v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43,
                  v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44);
    *out = r;
    return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 r;
    D3DXVec3Transform(&r, v, m);
    // A w of exactly zero is treated as 1, which leaves the coordinates undivided rather than
    // infinite.
    float w = r.w != 0.0f ? r.w : 1.0f;
    *out = D3DXVECTOR3(r.x / w, r.y / w, r.z / w);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    // v is treated as a direction with w = 0, so neither the translation row nor the fourth column
    // is used.
    D3DXVECTOR3 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31,
                  v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                  v->x * m->_13 + v->y * m->_23 + v->z * m->_33);
    *out = r;
    return out;
}

// world x view x projection, a missing one counting as the identity.
static D3DXMATRIX world_view_projection(const D3DXMATRIX* proj, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    if (world) m = m * *world;
    if (view) m = m * *view;
    if (proj) m = m * *proj;
    return m;
}

D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* vp,
                             const D3DXMATRIX* proj, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    const D3DXMATRIX m = world_view_projection(proj, view, world);
    D3DXVECTOR3 c;
    // Clip x and y in -1..1 are mapped to X..X+Width and to Y+Height..Y, because screen y grows
    // downward; clip z in 0..1 is mapped to MinZ..MaxZ. Example: c = (0, 0, 0.5) in a 640x480
    // viewport at the origin with depth 0..1 gives (320, 240, 0.5).
    D3DXVec3TransformCoord(&c, v, &m);
    *out = D3DXVECTOR3(vp->X + (1.0f + c.x) * vp->Width * 0.5f, vp->Y + (1.0f - c.y) * vp->Height * 0.5f,
                       vp->MinZ + c.z * (vp->MaxZ - vp->MinZ));
    return out;
}

D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* vp,
                               const D3DXMATRIX* proj, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    const D3DXMATRIX m = world_view_projection(proj, view, world);
    D3DXMATRIX inv;
    // A singular combined matrix returns nullptr and leaves out unwritten.
    if (!D3DXMatrixInverse(&inv, nullptr, &m)) return nullptr;
    float depth = vp->MaxZ - vp->MinZ;
    // Reverses the viewport mapping of Project. A zero depth range sends every z to 0 instead of
    // dividing by zero.
    D3DXVECTOR3 c(2.0f * (v->x - vp->X) / vp->Width - 1.0f, 1.0f - 2.0f * (v->y - vp->Y) / vp->Height,
                  depth != 0.0f ? (v->z - vp->MinZ) / depth : 0.0f);
    D3DXVec3TransformCoord(out, &c, &inv);
    return out;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

bool D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
    D3DXMATRIX i;
    D3DXMatrixIdentity(&i);
    return *m == i;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    D3DXMATRIX r;
    // Entry (i, j) is row i of a dotted with column j of b; it is gathered in r so that out may be
    // a or b.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                        a->m[i][3] * b->m[3][j];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    // r holds the result so that an in-place transpose (out == m) still reads the original
    // entries.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

// Entry (r, c) of the adjugate: the minor of a without row c and column r, expanded down
// its first column and signed by r + c. The sign goes on each term rather than on the sum,
// so that a zero keeps the sign the written-out expansion gives it.
static double adjugate_entry(const double a[4][4], int r, int c) {
    // Example: r = 1, c = 2 keeps rows {0,1,3} and columns {0,2,3}.
    int row[3], col[3];
    for (int i = 0, n = 0; i < 4; ++i)
        if (i != c) row[n++] = i;
    for (int i = 0, n = 0; i < 4; ++i)
        if (i != r) col[n++] = i;
    // Row i of the first column times rows j and k of the other two, straight or crossed.
    auto term = [&](int i, int j, int k, bool crossed) {
        return a[row[i]][col[0]] * a[row[j]][col[crossed ? 2 : 1]] * a[row[k]][col[crossed ? 1 : 2]];
    };
    const double t0 = term(0, 1, 2, false), t1 = term(0, 1, 2, true), t2 = term(1, 0, 2, false),
                 t3 = term(1, 0, 2, true), t4 = term(2, 0, 1, false), t5 = term(2, 0, 1, true);
    // For even r + c the sum t0 - t1 - t2 + t3 + t4 - t5 is the 3x3 determinant expanded down the
    // first column, with pairs (t0,t1), (t2,t3) and (t4,t5) belonging to minor rows 0, 1 and 2.
    return (r + c) % 2 ? -t0 + t1 + t2 - t3 - t4 + t5 : t0 - t1 - t2 + t3 + t4 - t5;
}

// The adjugate into inv (row-major) and the determinant.
static double cofactor_det(const double a[4][4], double inv[16]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) inv[r * 4 + c] = adjugate_entry(a, r, c);
    // inv[0], inv[4], inv[8] and inv[12] are the cofactors of row 0 of a, so this expands the
    // determinant along the first row.
    return a[0][0] * inv[0] + a[0][1] * inv[4] + a[0][2] * inv[8] + a[0][3] * inv[12];
}

// Both work in doubles: a product of three floats is then rounded once.
static void widen(const D3DXMATRIX* m, double a[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) a[i][j] = m->m[i][j];
}

float D3DXMatrixDeterminant(const D3DXMATRIX* m) {
    double a[4][4], inv[16];
    widen(m, a);
    return static_cast<float>(cofactor_det(a, inv));
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
    double a[4][4], inv[16];
    widen(m, a);
    double det = cofactor_det(a, inv);
    if (determinant) *determinant = static_cast<float>(det);
    // The determinant is still reported when inversion fails. A zero or non-finite determinant
    // returns nullptr and leaves out unwritten.
    if (det == 0.0 || !std::isfinite(det)) return nullptr;
    D3DXMATRIX r;
    // Each adjugate entry is divided by the determinant in double and rounded to float once.
    for (int i = 0; i < 16; ++i) r.m[i / 4][i % 4] = static_cast<float>(inv[i] / det);
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float x, float y, float z) {
    *out = D3DXMATRIX(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float a) {
    float c = std::cos(a), s = std::sin(a);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float a) {
    float c = std::cos(a), s = std::sin(a);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float a) {
    float c = std::cos(a), s = std::sin(a);
    *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, axis, angle);
    return D3DXMatrixRotationQuaternion(out, &q);
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
    float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                      2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                      2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                      0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up) {
    // z points from the eye to the target, x = up cross z and y = z cross x. The basis goes into
    // the columns, and the last row moves the eye to the origin. When up is parallel to the view
    // direction, x normalizes to zero and the matrix collapses.
    D3DXVECTOR3 zaxis = *at - *eye, xaxis, yaxis;
    D3DXVec3Normalize(&zaxis, &zaxis);
    D3DXVec3Cross(&xaxis, up, &zaxis);
    D3DXVec3Normalize(&xaxis, &xaxis);
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
    *out = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0, xaxis.y, yaxis.y, zaxis.y, 0, xaxis.z, yaxis.z, zaxis.z, 0,
                      -D3DXVec3Dot(&xaxis, eye), -D3DXVec3Dot(&yaxis, eye), -D3DXVec3Dot(&zaxis, eye), 1);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
    // ys is cot(fovy/2). After the divide by w, which carries view z, z = zn maps to 0 and z = zf
    // maps to 1. Example: fovy = pi/2 gives ys = 1.
    float ys = 1.0f / std::tan(fovy * 0.5f), xs = ys / aspect;
    *out = D3DXMATRIX(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf) {
    *out = D3DXMATRIX(2 * zn / (r - l), 0, 0, 0, 0, 2 * zn / (t - b), 0, 0, (l + r) / (l - r), (t + b) / (b - t),
                      zf / (zf - zn), 1, 0, 0, zn * zf / (zn - zf), 0);
    return out;
}

D3DXMATRIX* D3DXMatrixTransformation(D3DXMATRIX* out, const D3DXVECTOR3* scaling, const D3DXQUATERNION* rotation,
                                     const D3DXVECTOR3* translation) {
    // Scale is applied first, then rotation. Both leave the fourth row at (0,0,0,1), so the
    // translation can be written straight into it.
    D3DXMATRIX m, t;
    D3DXMatrixIdentity(&m);
    if (scaling) D3DXMatrixScaling(&m, scaling->x, scaling->y, scaling->z);
    if (rotation) {
        D3DXMatrixRotationQuaternion(&t, rotation);
        m = m * t;
    }
    if (translation) {
        m._41 = translation->x;
        m._42 = translation->y;
        m._43 = translation->z;
    }
    *out = m;
    return out;
}

bool D3DXMatrixDecompose(D3DXVECTOR3* scale, D3DXQUATERNION* rotation, D3DXVECTOR3* translation, const D3DXMATRIX* m) {
    // Without shear, the rows of the upper 3x3 are the scaled basis vectors, so their lengths are
    // the scales.
    D3DXVECTOR3 r0(m->_11, m->_12, m->_13), r1(m->_21, m->_22, m->_23), r2(m->_31, m->_32, m->_33);
    D3DXVECTOR3 s(D3DXVec3Length(&r0), D3DXVec3Length(&r1), D3DXVec3Length(&r2));
    if (translation) *translation = D3DXVECTOR3(m->_41, m->_42, m->_43);
    // A mirrored basis keeps a proper rotation by flipping the x scale.
    D3DXVECTOR3 c;
    D3DXVec3Cross(&c, &r0, &r1);
    if (D3DXVec3Dot(&c, &r2) < 0) s.x = -s.x;
    if (scale) *scale = s;
    // A zero scale leaves no basis to take a rotation from: rotation becomes the identity and the
    // result is false, but scale and translation have already been written.
    if (s.x == 0 || s.y == 0 || s.z == 0) {
        if (rotation) D3DXQuaternionIdentity(rotation);
        return false;
    }
    // Dividing each row by its scale leaves the pure rotation.
    D3DXMATRIX r(r0.x / s.x, r0.y / s.x, r0.z / s.x, 0, r1.x / s.y, r1.y / s.y, r1.z / s.y, 0, r2.x / s.z,
                 r2.y / s.z, r2.z / s.z, 0, 0, 0, 0, 1);
    if (rotation) D3DXQuaternionRotationMatrix(rotation, &r);
    return true;
}

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) {
    *out = D3DXQUATERNION(0, 0, 0, 1);
    return out;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    float len = std::sqrt(D3DXQuaternionDot(q, q));
    if (len == 0.0f || !std::isfinite(len)) {
        *out = D3DXQUATERNION(0, 0, 0, 0);
    } else {
        *out = D3DXQUATERNION(q->x / len, q->y / len, q->z / len, q->w / len);
    }
    return out;
}

// D3DX order: the result applies a first, then b.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
    // With q1 = b and q2 = a, this is the standard Hamilton product b times a.
    const D3DXQUATERNION& q1 = *b;
    const D3DXQUATERNION& q2 = *a;
    D3DXQUATERNION r(q1.w * q2.x + q1.x * q2.w + q1.y * q2.z - q1.z * q2.y,
                     q1.w * q2.y - q1.x * q2.z + q1.y * q2.w + q1.z * q2.x,
                     q1.w * q2.z + q1.x * q2.y - q1.y * q2.x + q1.z * q2.w,
                     q1.w * q2.w - q1.x * q2.x - q1.y * q2.y - q1.z * q2.z);
    *out = r;
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) {
    // The branch uses the largest of the trace and the three diagonal entries, so the divisor s
    // stays well away from zero. Example: the identity has trace 3, so s = 4, w = 1 and x = y = z
    // = 0.
    float trace = m->_11 + m->_22 + m->_33;
    D3DXQUATERNION q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (m->_23 - m->_32) / s;
        q.y = (m->_31 - m->_13) / s;
        q.z = (m->_12 - m->_21) / s;
    } else if (m->_11 > m->_22 && m->_11 > m->_33) {
        float s = std::sqrt(1.0f + m->_11 - m->_22 - m->_33) * 2.0f;
        q.w = (m->_23 - m->_32) / s;
        q.x = 0.25f * s;
        q.y = (m->_12 + m->_21) / s;
        q.z = (m->_31 + m->_13) / s;
    } else if (m->_22 > m->_33) {
        float s = std::sqrt(1.0f + m->_22 - m->_11 - m->_33) * 2.0f;
        q.w = (m->_31 - m->_13) / s;
        q.x = (m->_12 + m->_21) / s;
        q.y = 0.25f * s;
        q.z = (m->_23 + m->_32) / s;
    } else {
        float s = std::sqrt(1.0f + m->_33 - m->_11 - m->_22) * 2.0f;
        q.w = (m->_12 - m->_21) / s;
        q.x = (m->_31 + m->_13) / s;
        q.y = (m->_23 + m->_32) / s;
        q.z = 0.25f * s;
    }
    *out = q;
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 a;
    D3DXVec3Normalize(&a, axis);
    float s = std::sin(angle * 0.5f);
    *out = D3DXQUATERNION(a.x * s, a.y * s, a.z * s, std::cos(angle * 0.5f));
    return out;
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b, float t) {
    float cosom = D3DXQuaternionDot(a, b);
    float sign = 1.0f;
    // q and -q are the same rotation; negating b's weight when the dot is negative takes the
    // shorter arc.
    if (cosom < 0) {
        cosom = -cosom;
        sign = -1.0f;
    }
    float s0, s1;
    // When the two are almost equal, sin(omega) approaches zero, so plain linear weights are used
    // once 1 - cosom is at most 1e-5.
    if (1.0f - cosom > 1e-5f) {
        float omega = std::acos(std::min(cosom, 1.0f));
        float sinom = std::sin(omega);
        s0 = std::sin((1.0f - t) * omega) / sinom;
        s1 = std::sin(t * omega) / sinom;
    } else {
        s0 = 1.0f - t;
        s1 = t;
    }
    s1 *= sign;
    *out = D3DXQUATERNION(s0 * a->x + s1 * b->x, s0 * a->y + s1 * b->y, s0 * a->z + s1 * b->z, s0 * a->w + s1 * b->w);
    return out;
}

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
    out->a = normal->x;
    out->b = normal->y;
    out->c = normal->z;
    // d is chosen so that the point satisfies ax + by + cz + d = 0; the normal is stored as given,
    // without normalizing.
    out->d = -D3DXVec3Dot(point, normal);
    return out;
}

D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2) {
    D3DXVECTOR3 n(p->a, p->b, p->c), dir = *v2 - *v1;
    float denom = D3DXVec3Dot(&n, &dir);
    // A line parallel to the plane returns nullptr.
    if (denom == 0.0f) return nullptr;
    // t is not clamped to 0..1, so the result lies on the infinite line. Example: plane (0,0,1,0)
    // with v1 = (0,0,2) and v2 = (0,0,1) gives t = 2 and the point (0,0,0).
    float t = -(D3DXVec3Dot(&n, v1) + p->d) / denom;
    *out = *v1 + dir * t;
    return out;
}
