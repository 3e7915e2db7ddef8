// Plain records and state names of the rendering device: the vertex layout, lights,
// materials, colours and the render, texture-stage and sampler states it understands.
#pragma once

#include <cstdint>

#include "framework/maths/d3dx_math.h"

// The one vertex layout of the character (the vertex declaration): 32 bytes.
struct Vertex32 {
    float position[3];  // byte 0
    float normal[3];    // byte 12
    float texcoord[2];  // byte 24
};
static_assert(sizeof(Vertex32) == 32, "the vertex declaration is 32 bytes a vertex");

using D3DCOLOR = std::uint32_t;  // 0xAARRGGBB

struct D3DCOLORVALUE {
    float r = 0, g = 0, b = 0, a = 0;
};

enum D3DLIGHTTYPE { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

// Only directional lights are drawn; the other fields are kept for completeness.
struct D3DLIGHT9 {
    D3DLIGHTTYPE Type = D3DLIGHT_DIRECTIONAL;
    D3DCOLORVALUE Diffuse, Specular, Ambient;
    D3DXVECTOR3 Position, Direction;
    float Range = 0;
};

struct D3DMATERIAL9 {
    D3DCOLORVALUE Diffuse, Ambient, Specular, Emissive;
    float Power = 0;
};

enum D3DTRANSFORMSTATETYPE { D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_WORLD = 256 };

enum D3DRENDERSTATETYPE {
    D3DRS_ZENABLE,
    D3DRS_ZWRITEENABLE,
    D3DRS_CULLMODE,
    D3DRS_LIGHTING,
    D3DRS_AMBIENT,
    D3DRS_DITHERENABLE,
    D3DRS_SPECULARENABLE,
    D3DRS_NORMALIZENORMALS,
    D3DRS_ALPHABLENDENABLE,
    D3DRS_SRCBLEND,
    D3DRS_DESTBLEND,
    D3DRS_COUNT
};

enum D3DCULL { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };

enum D3DBLEND {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
};

enum D3DTEXTURESTAGESTATETYPE {
    D3DTSS_COLOROP,
    D3DTSS_COLORARG1,
    D3DTSS_COLORARG2,
    D3DTSS_ALPHAOP,
    D3DTSS_ALPHAARG1,
    D3DTSS_ALPHAARG2,
    D3DTSS_TEXCOORDINDEX,
    D3DTSS_COUNT
};

enum D3DTEXTUREOP { D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4 };

// Texture-stage arguments.
enum D3DTA { D3DTA_DIFFUSE = 0, D3DTA_CURRENT = 1, D3DTA_TEXTURE = 2 };

enum D3DSAMPLERSTATETYPE { D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_COUNT };

enum D3DTEXTUREFILTERTYPE { D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2 };

// The number of fixed-function lights the device keeps.
constexpr int kMaxLights = 8;
