#include "framework/maths/ray_triangle.h"

#include <cmath>

namespace {

// Written out on plain floats: a pick runs this for every triangle of the skin.
struct V {
    float x, y, z;
};
inline V sub(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V cross(const V& a, const V& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

bool ray_triangle_intersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXVECTOR3& p0,
                            const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, float* distance, float* u, float* v) {
    // Moller-Trumbore: solve origin + t d = p0 + u e1 + v e2 by Cramer's rule.
    const V d{direction.x, direction.y, direction.z};
    const V e1 = sub(p1, p0), e2 = sub(p2, p0);
    const V p = cross(d, e2);
    const float det = dot(e1, p);
    if (det == 0.0f || !std::isfinite(det)) return false;
    const float inv = 1.0f / det;
    const V s = sub(origin, p0);
    const float bu = dot(s, p) * inv;
    if (!(bu >= 0.0f && bu <= 1.0f)) return false;
    const V q = cross(s, e1);
    const float bv = dot(d, q) * inv;
    if (!(bv >= 0.0f && bu + bv <= 1.0f)) return false;
    // Nearly parallel or degenerate: measured against the edges' and the direction's size,
    // so that small and large meshes are treated alike.
    if (std::fabs(det) <= 1e-7f * std::sqrt(dot(e1, e1) * dot(e2, e2) * dot(d, d))) return false;
    const float t = dot(e2, q) * inv;
    if (!(t >= 0.0f) || !std::isfinite(t)) return false;
    *distance = t;
    *u = bu;
    *v = bv;
    return true;
}
