// What the .X reader takes from a file, before it becomes frames, meshes and animation sets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/animation/animation_data.h"
#include "framework/maths/d3dx_math.h"

struct XEffectDefaultData {
    enum Type : std::uint32_t { String = 1, Floats = 2, Dword = 3 };
    std::string param_name;
    Type type = Floats;
    std::vector<std::uint8_t> value;  // strings keep their terminating zero
};

struct XMaterialData {
    std::string name;
    float face_color[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    float power = 0.0f;
    float specular[3] = {0, 0, 0};
    float emissive[3] = {0, 0, 0};
    std::optional<std::string> texture_filename;
    std::optional<std::string> effect_filename;
    std::vector<XEffectDefaultData> effect_defaults;
};

struct XSkinWeightsData {
    std::string bone_name;
    std::vector<std::uint32_t> vertices;
    std::vector<float> weights;
    D3DXMATRIX offset;
};

// A polygon list with per-corner indices: face f uses indices[face_start[f] .. face_start[f+1]).
struct XFaceList {
    std::vector<std::uint32_t> face_start{0};
    std::vector<std::uint32_t> indices;
    std::size_t face_count() const { return face_start.size() - 1; }
};

// What the file's skin header declares; the loader derives its own from the weights.
struct XSkinMeshHeaderData {
    std::uint32_t max_weights_per_vertex = 0;
    std::uint32_t max_weights_per_face = 0;
    std::uint32_t bones = 0;
};

struct XMeshData {
    std::string name;
    std::vector<D3DXVECTOR3> positions;
    XFaceList faces;
    bool has_normals = false;
    std::vector<D3DXVECTOR3> normals;
    XFaceList normal_faces;  // same shape as faces when has_normals
    bool has_texcoords = false;
    std::vector<D3DXVECTOR2> texcoords;  // one per position when has_texcoords
    std::vector<XMaterialData> materials;
    std::vector<std::uint32_t> face_materials;  // one per face when materials are present
    std::vector<XSkinWeightsData> skin_weights;
    std::optional<XSkinMeshHeaderData> skin_header;
};

struct XFrameData {
    std::optional<std::string> name;  // unnamed frames have none
    D3DXMATRIX transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<XMeshData> meshes;
    std::vector<XFrameData> children;
};

struct XFileDocument {
    // Top-level frames in file order; a top-level mesh comes wrapped in an unnamed frame.
    std::vector<XFrameData> frames;
    std::vector<XAnimationSetData> animation_sets;
    bool has_ticks_per_second = false;
    std::vector<std::string> template_names;
    std::vector<std::string> warnings;
};
