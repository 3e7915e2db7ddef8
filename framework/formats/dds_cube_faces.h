// The direction that a texel of a cube-map face stands for. Faces in DDS order (+X, -X,
// +Y, -Y, +Z, -Z); texel (column, row) with row 0 at the top, as the DDS file stores it.
// Cube textures are sampled with the same convention.
#pragma once

#include "framework/maths/d3dx_math.h"

inline D3DXVECTOR3 cube_texel_direction(int face, int column, int row, int size) {
    const float s = 2.0f * (column + 0.5f) / size - 1.0f;
    const float t = 2.0f * (row + 0.5f) / size - 1.0f;
    D3DXVECTOR3 d;
    switch (face) {
    case 0: d = D3DXVECTOR3(1, -t, -s); break;
    case 1: d = D3DXVECTOR3(-1, -t, s); break;
    case 2: d = D3DXVECTOR3(s, 1, t); break;
    case 3: d = D3DXVECTOR3(s, -1, -t); break;
    case 4: d = D3DXVECTOR3(s, -t, 1); break;
    default: d = D3DXVECTOR3(-s, -t, -1); break;
    }
    D3DXVec3Normalize(&d, &d);
    return d;
}
