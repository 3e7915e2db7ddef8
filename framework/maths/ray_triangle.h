// Ray against one triangle, either side facing.
#pragma once

#include "framework/maths/d3dx_math.h"

// True when origin + t * direction (t >= 0) meets the triangle (p0, p1, p2), edges included;
// distance receives t, u and v the barycentric weights of p1 and p2 at the hit (p0 has
// 1 - u - v). t is in units of the direction's length. Degenerate triangles and a zero
// direction never hit.
bool ray_triangle_intersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXVECTOR3& p0,
                            const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, float* distance, float* u, float* v);
