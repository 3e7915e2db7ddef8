// Our effect file format: named parameters and techniques over GLSL 3.30.
//
//   effect 1
//   // comments start with two slashes
//   parameter shared float4x4 g_mWorldViewProjection
//   parameter float4 g_vDiffuse = 0.8 0.5 0.3 1
//   parameter string g_sName = "skin"
//   parameter texturecube g_txEnvMap
//   glsl skin_vertex
//   ...GLSL lines, up to a line holding only "endglsl"...
//   endglsl
//   technique Skin
//     pass Lit
//       vertex skin_vertex          (one or more blocks, joined in order)
//       fragment lighting skin_fragment
//       cull ccw                    (none, cw, ccw: the faces dropped, as seen on screen)
//       depth on                    (depth test; depthwrite on/off too)
//       blend off                   (off, alpha, additive)
//     endpass
//   endtechnique
//
// Parameter types: bool, int, float, float2, float3, float4, float4x4 (or matrix), string,
// texture, texturecube. "shared" parameters live in the effect pool, so every effect made
// with that pool sees the same value. Each stage's source gets a generated prologue:
// "#version 330 core", one uniform per parameter (strings excepted) and, in the vertex
// stage, the vertex inputs in_position (vec3), in_normal (vec3) and in_texcoord (vec2).
// A matrix uploads so that "M * v" in GLSL applies it as "v * M" does in the maths types.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/render/render_device.h"
#include "framework/system/whole_file.h"

enum D3DXPARAMETER_TYPE { D3DXPT_BOOL, D3DXPT_INT, D3DXPT_FLOAT, D3DXPT_STRING, D3DXPT_TEXTURE, D3DXPT_TEXTURECUBE };
enum D3DXPARAMETER_CLASS { D3DXPC_SCALAR, D3DXPC_VECTOR, D3DXPC_MATRIX_ROWS, D3DXPC_OBJECT };

struct D3DXPARAMETER_DESC {
    std::string Name;
    D3DXPARAMETER_CLASS Class = D3DXPC_SCALAR;
    D3DXPARAMETER_TYPE Type = D3DXPT_FLOAT;
    unsigned Rows = 1, Columns = 1;
    unsigned Bytes = 4;  // of the value that SetValue takes (strings: without the terminator)
    bool Shared = false;
};

struct EffectParameterDecl {
    D3DXPARAMETER_DESC desc;
    std::vector<float> float_values;  // FLOAT: Rows * Columns values
    std::vector<int> int_values;      // BOOL, INT: one value
    std::string string_value;         // STRING
    bool has_default = false;
    int line = 0;
};

struct EffectGlslBlock {
    std::string name;
    std::string text;
    int first_line = 0;  // file line of the block's first GLSL line
};

struct EffectPassDecl {
    std::string name;
    std::vector<std::string> vertex_blocks, fragment_blocks;
    PassState state;
};

struct EffectTechniqueDecl {
    std::string name;
    std::vector<EffectPassDecl> passes;
};

struct EffectDescription {
    std::vector<EffectParameterDecl> parameters;
    std::vector<EffectGlslBlock> blocks;
    std::vector<EffectTechniqueDecl> techniques;
};

// Limits that keep a hostile file small.
constexpr std::size_t kMaxEffectFileBytes = kMaxTextFileBytes;
constexpr std::size_t kMaxEffectParameters = 256;
constexpr std::size_t kMaxEffectBlocks = 64;
constexpr std::size_t kMaxEffectTechniques = 16;
constexpr std::size_t kMaxEffectPasses = 8;
constexpr std::size_t kMaxEffectNameLength = 63;
constexpr std::size_t kMaxEffectStringBytes = 1024;

// Parses the text; on failure error holds "line N: what is wrong" and out is unchanged.
bool parse_effect(std::string_view text, EffectDescription* out, std::string* error);

// The full GLSL source of one stage of a pass: the prologue, then its blocks in order.
std::string effect_stage_source(const EffectDescription& effect, const EffectPassDecl& pass, bool vertex_stage);
