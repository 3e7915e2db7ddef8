// Ray against an axis-aligned box centred on the origin (a box mesh in its own frame).
#pragma once

#include "framework/maths/d3dx_math.h"

// True when the ray origin + t * direction (t >= 0) meets the surface of the box of the
// given full size; distance is the smallest such t (the exit face when the origin is inside).
// A zero direction never hits.
bool ray_box_intersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXVECTOR3& size,
                       float* distance);
