/*
 * Produces the character's .X file as text in one Out buffer. character_file_text writes the
 * header, the template declarations and the tick rate, then the frame tree through write_frame and
 * the animation set through write_track. write_frame recurses from frame 0. Inside the body mesh's
 * frame it writes the mesh with its normals, texture coordinates, material and skin. write_track
 * writes each track's rotation, scale and translation keys. Numbers go through num, or through
 * exact_num when keys were reduced, so that reduced keys read back bit for bit.
 */
#include "tools/gen_character/x_file_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "tools/gen_character/skin_tiles.h"

namespace {

// Declarations of every template the data uses, written before any data object.
const char kTemplates[] = R"(template Header {
 <3D82AB43-62DA-11cf-AB39-0020AF71E433>
 WORD major;
 WORD minor;
 DWORD flags;
}

template Vector {
 <3D82AB5E-62DA-11cf-AB39-0020AF71E433>
 FLOAT x;
 FLOAT y;
 FLOAT z;
}

template Coords2d {
 <F6F23F44-7686-11cf-8F52-0040333594A3>
 FLOAT u;
 FLOAT v;
}

template Matrix4x4 {
 <F6F23F45-7686-11cf-8F52-0040333594A3>
 array FLOAT matrix[16];
}

template ColorRGBA {
 <35FF44E0-6C7C-11cf-8F52-0040333594A3>
 FLOAT red;
 FLOAT green;
 FLOAT blue;
 FLOAT alpha;
}

template ColorRGB {
 <D3E16E81-7835-11cf-8F52-0040333594A3>
 FLOAT red;
 FLOAT green;
 FLOAT blue;
}

template TextureFilename {
 <A42790E1-7810-11cf-8F52-0040333594A3>
 STRING filename;
}

template Material {
 <3D82AB4D-62DA-11cf-AB39-0020AF71E433>
 ColorRGBA faceColor;
 FLOAT power;
 ColorRGB specularColor;
 ColorRGB emissiveColor;
 [...]
}

template MeshFace {
 <3D82AB5F-62DA-11cf-AB39-0020AF71E433>
 DWORD nFaceVertexIndices;
 array DWORD faceVertexIndices[nFaceVertexIndices];
}

template MeshTextureCoords {
 <F6F23F40-7686-11cf-8F52-0040333594A3>
 DWORD nTextureCoords;
 array Coords2d textureCoords[nTextureCoords];
}

template MeshMaterialList {
 <F6F23F42-7686-11cf-8F52-0040333594A3>
 DWORD nMaterials;
 DWORD nFaceIndexes;
 array DWORD faceIndexes[nFaceIndexes];
 [Material <3D82AB4D-62DA-11cf-AB39-0020AF71E433>]
}

template MeshNormals {
 <F6F23F43-7686-11cf-8F52-0040333594A3>
 DWORD nNormals;
 array Vector normals[nNormals];
 DWORD nFaceNormals;
 array MeshFace faceNormals[nFaceNormals];
}

template Mesh {
 <3D82AB44-62DA-11cf-AB39-0020AF71E433>
 DWORD nVertices;
 array Vector vertices[nVertices];
 DWORD nFaces;
 array MeshFace faces[nFaces];
 [...]
}

template FrameTransformMatrix {
 <F6F23F41-7686-11cf-8F52-0040333594A3>
 Matrix4x4 frameMatrix;
}

template Frame {
 <3D82AB46-62DA-11cf-AB39-0020AF71E433>
 [...]
}

template FloatKeys {
 <10DD46A9-775B-11cf-8F52-0040333594A3>
 DWORD nValues;
 array FLOAT values[nValues];
}

template TimedFloatKeys {
 <F406B180-7B3B-11cf-8F52-0040333594A3>
 DWORD time;
 FloatKeys tfkeys;
}

template AnimationKey {
 <10DD46A8-775B-11cf-8F52-0040333594A3>
 DWORD keyType;
 DWORD nKeys;
 array TimedFloatKeys keys[nKeys];
}

template AnimationOptions {
 <E2BF56C0-840F-11cf-8F52-0040333594A3>
 DWORD openclosed;
 DWORD positionquality;
}

template Animation {
 <3D82AB4F-62DA-11cf-AB39-0020AF71E433>
 [...]
}

template AnimationSet {
 <3D82AB50-62DA-11cf-AB39-0020AF71E433>
 [Animation <3D82AB4F-62DA-11cf-AB39-0020AF71E433>]
}

template XSkinMeshHeader {
 <3CF169CE-FF7C-44ab-93C0-F78F62D172E2>
 WORD nMaxSkinWeightsPerVertex;
 WORD nMaxSkinWeightsPerFace;
 WORD nBones;
}

template SkinWeights {
 <6F0D123B-BAD2-4167-A0D0-80224F25FABB>
 STRING transformNodeName;
 DWORD nWeights;
 array DWORD vertexIndices[nWeights];
 array FLOAT weights[nWeights];
 Matrix4x4 matrixOffset;
}

template AnimTicksPerSecond {
 <9E415A43-7BA6-4a73-8743-B73D47E88476>
 DWORD AnimTicksPerSecond;
}

template EffectInstance {
 <E331F7E4-0559-4cc2-8E99-1CEC1657928F>
 STRING EffectFilename;
 [...]
}

template EffectParamFloats {
 <3014B9A0-62F5-478c-9B86-E4AC9F4E418B>
 STRING ParamName;
 DWORD nFloats;
 array FLOAT Floats[nFloats];
}

)";

// Marks an animation whose keys are the ones the key reduction keeps at this lossiness
// (0..1), so that a reader packing them with the same or a looser one takes them as they are.
constexpr const char* kKeyReductionTemplate = R"(template AnimationKeyReduction {
 <5D43E2CA-6ABD-4E19-8531-CCDBD7A1613B>
 FLOAT lossiness;
}

)";

// Accumulates the file text: line writes indent spaces, the string and a newline; raw appends text
// unchanged.
class Out {
public:
    std::string text;
    void line(int indent, const std::string& s) {
        text.append(static_cast<size_t>(indent), ' ');
        text += s;
        text += '\n';
    }
    void raw(const char* s) { text += s; }
};

// Six decimals, trailing zeros dropped but one kept: the file is read at every start, so
// it stays lean, and some readers take "1,0" for one number with a decimal comma.
std::string num(float v) {
    char buf[32];
    // Example: 1.0f prints as 1.000000 and is trimmed to 1.0, and 0.25f becomes 0.25. -0.0000001f
    // prints as -0.000000, trims to -0.0 and is then written as 0.0.
    std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(v));
    std::string s = buf;
    while (s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
    return s == "-0.0" ? "0.0" : s;
}

// v in as few digits as read back as exactly v (num's when they do): reduced keys hold
// their packed values, which the loader must get back bit for bit.
std::string exact_num(float v) {
    // True only when s parses back to a float with exactly v's bits; comparing bytes also tells
    // -0.0 from 0.0.
    auto reads_back = [v](const std::string& s) {
        const float f = static_cast<float>(std::strtod(s.c_str(), nullptr));
        return std::memcmp(&f, &v, sizeof f) == 0;
    };
    std::string s = num(v);
    // Tries num's text first, then 7, 8 and 9 significant digits; 9 are enough for any finite
    // float to read back exactly. Example: 1e-7f comes out of num as 0.0, which fails, and %.7g
    // gives 1e-07, written as 1.0e-07.
    for (int digits = 7; digits <= 9 && !reads_back(s); ++digits) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        s = buf;
        // A decimal point in every number, as num writes them.
        if (s.find('.') == std::string::npos) s.insert(std::min(s.find('e'), s.size()), ".0");
    }
    return s;
}

// The sixteen entries go row by row, comma-separated. The final ';;' closes both the array and the
// Matrix4x4, and Values::matrix reads them back in the same order.
std::string matrix_text(const D3DXMATRIX& m) {
    std::string s;
    for (int i = 0; i < 16; ++i) {
        s += num(m.m[i / 4][i % 4]);
        s += i == 15 ? ";;" : ",";
    }
    return s;
}

// Writes frame slot and, recursively, its children, each one space deeper. The body mesh goes
// inside the frame at Skeleton::slot(kBodyMesh), after its FrameTransformMatrix and before its
// child frames.
void write_frame(Out& out, const CharacterModel& model, int slot, int indent) {
    const SkeletonFrame& f = model.skeleton.frames[slot];
    // A frame with an empty name is written as an anonymous Frame.
    out.line(indent, f.name.empty() ? "Frame {" : "Frame " + f.name + " {");
    out.line(indent + 1, "FrameTransformMatrix {");
    out.line(indent + 2, matrix_text(f.local));
    out.line(indent + 1, "}");
    if (slot == Skeleton::slot(kBodyMesh)) {
        const MeshData& mesh = model.mesh;
        int in = indent + 1;
        out.line(in, "Mesh Wobbleto_Skin {");
        out.line(in + 1, std::to_string(mesh.vertices.size()) + ";");
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            const D3DXVECTOR3& p = mesh.vertices[i].position;
            // Every vertex but the last ends ';,'; the last ends ';;', closing both the Vector and
            // the array.
            out.line(in + 1, num(p.x) + ";" + num(p.y) + ";" + num(p.z) + (i + 1 < mesh.vertices.size() ? ";," : ";;"));
        }
        // Writes the face count and each face as 3 corner indices. It is used for the mesh and
        // again for the normals' faces, since each vertex has its own normal at the same index.
        auto faces = [&](int ind) {
            out.line(ind, std::to_string(mesh.faces.size()) + ";");
            for (size_t i = 0; i < mesh.faces.size(); ++i) {
                const auto& f3 = mesh.faces[i];
                out.line(ind, "3;" + std::to_string(f3[0]) + "," + std::to_string(f3[1]) + "," + std::to_string(f3[2]) +
                                  (i + 1 < mesh.faces.size() ? ";," : ";;"));
            }
        };
        faces(in + 1);
        out.line(in + 1, "MeshNormals {");
        // One normal per vertex, so the readers' checks that normals match the vertices and that
        // normal faces equal the faces both hold.
        out.line(in + 2, std::to_string(mesh.vertices.size()) + ";");
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            const D3DXVECTOR3& n = mesh.vertices[i].normal;
            out.line(in + 2, num(n.x) + ";" + num(n.y) + ";" + num(n.z) + (i + 1 < mesh.vertices.size() ? ";," : ";;"));
        }
        faces(in + 2);
        out.line(in + 1, "}");
        out.line(in + 1, "MeshTextureCoords {");
        out.line(in + 2, std::to_string(mesh.vertices.size()) + ";");
        for (size_t i = 0; i < mesh.vertices.size(); ++i)
            out.line(in + 2, num(mesh.vertices[i].u) + ";" + num(mesh.vertices[i].v) + (i + 1 < mesh.vertices.size() ? ";," : ";;"));
        out.line(in + 1, "}");
        out.line(in + 1, "MeshMaterialList {");
        // A single material, with one index per face, all 0.
        out.line(in + 2, "1;");
        out.line(in + 2, std::to_string(mesh.faces.size()) + ";");
        for (size_t i = 0; i < mesh.faces.size(); ++i) out.line(in + 2, i + 1 < mesh.faces.size() ? "0," : "0;;");
        // Painted colours live in the texture; the material only lets them through.
        out.line(in + 2, "Material Wobbleto_Tin {");
        // Face colour 0.9 grey with full alpha, specular power 24, specular 0.3 grey and no
        // emission.
        out.line(in + 3, "0.9;0.9;0.9;1.0;;");
        out.line(in + 3, "24.0;");
        out.line(in + 3, "0.3;0.3;0.3;;");
        out.line(in + 3, "0.0;0.0;0.0;;");
        out.line(in + 3, std::string("TextureFilename { \"") + kSkinTextureName + "\"; }");
        // The texture holds the painted colours, so the effect's material colour is white.
        out.line(in + 3, "EffectInstance {");
        out.line(in + 4, std::string("\"") + kEffectFileName + "\";");
        out.line(in + 4, "EffectParamFloats { \"g_vMaterialColor\"; 4; 1.0, 1.0, 1.0, 1.0; }");
        out.line(in + 3, "}");
        out.line(in + 2, "}");
        out.line(in + 1, "}");

        // Skin: how many bones a vertex and a face follow at most, then each bone's weights.
        size_t per_vertex = 0, per_face = 0;
        // per_vertex is the largest number of influences on any one vertex.
        for (const MeshVertex& v : mesh.vertices) per_vertex = std::max(per_vertex, v.influences.size());
        // per_face counts the distinct bone frames named by a triangle's three corners, so a
        // shared bone counts once. Example: corners influenced by {A, B}, {B} and {C} give 3.
        for (const auto& f3 : mesh.faces) {
            std::set<int> bones;
            for (auto i : f3)
                for (const auto& [frame, w] : mesh.vertices[i].influences) bones.insert(frame);
            per_face = std::max(per_face, bones.size());
        }
        out.line(in + 1, "XSkinMeshHeader {");
        out.line(in + 2, std::to_string(per_vertex) + ";");
        out.line(in + 2, std::to_string(per_face) + ";");
        // The bone count is the number of bone frames. Each is written below as one SkinWeights
        // object, and a bone that no vertex follows gets a weight count of 0.
        out.line(in + 2, std::to_string(model.bone_frames.size()) + ";");
        out.line(in + 1, "}");
        for (int frame : model.bone_frames) {
            // Gathers this bone's (vertex, weight) pairs in vertex order.
            std::vector<std::pair<size_t, float>> weights;
            for (size_t i = 0; i < mesh.vertices.size(); ++i)
                for (const auto& [bf, w] : mesh.vertices[i].influences)
                    if (bf == frame) weights.push_back({i, w});
            out.line(in + 1, "SkinWeights {");
            out.line(in + 2, "\"" + model.skeleton.frame(frame).name + "\";");
            out.line(in + 2, std::to_string(weights.size()) + ";");
            for (size_t i = 0; i < weights.size(); ++i)
                out.line(in + 2, std::to_string(weights[i].first) + (i + 1 < weights.size() ? "," : ";"));
            for (size_t i = 0; i < weights.size(); ++i)
                out.line(in + 2, num(weights[i].second) + (i + 1 < weights.size() ? "," : ";"));
            D3DXMATRIX offset;
            // The offset is the inverse of the bone's combined bind matrix, taking a bind-pose
            // vertex into the bone's own space.
            D3DXMatrixInverse(&offset, nullptr, &model.skeleton.frame(frame).combined);
            out.line(in + 2, matrix_text(offset));
            out.line(in + 1, "}");
        }
        out.line(in, "}");
    }
    // Child frames are nested inside this frame's braces, after the mesh.
    for (int child : f.children) write_frame(out, model, child, indent + 1);
    out.line(indent, "}");
}

// Writes one Animation bound to its frame by the reference { name }, with three AnimationKey
// objects: type 0 rotations, type 1 scale and type 2 translations.
void write_track(Out& out, const CharacterModel& model, const AnimationTrack& track) {
    const std::string& name = model.skeleton.frame(track.frame).name;
    // A negative keys_reduced_within means the keys were not reduced. Then num's six decimals are
    // used and no reduction marker is written.
    const bool reduced = model.keys_reduced_within >= 0.0f;
    auto value = reduced ? exact_num : num;
    out.line(1, "Animation Anim_" + name + " {");
    out.line(2, "{ " + name + " }");
    // The marker comes before the keys and holds the lossiness exactly.
    if (reduced) out.line(2, "AnimationKeyReduction { " + exact_num(model.keys_reduced_within) + "; }");
    out.line(2, "AnimationKey {");
    out.line(3, "0;");
    out.line(3, std::to_string(track.rotations.size()) + ";");
    for (size_t i = 0; i < track.rotations.size(); ++i) {
        const D3DXQUATERNION& q = track.rotations[i];
        // Each key is its tick, its value count and the values. Keys end ';;,' except the last,
        // which ends ';;;'. The quaternion is written w first with x, y and z negated, which
        // quaternion_from_file_key undoes: q with w = 1 and x = 0.5 is written 1,-0.5,0,0.
        out.line(3, std::to_string(track.rotation_ticks[i]) + ";4;" + value(q.w) + "," + value(-q.x) + "," + value(-q.y) + "," +
                        value(-q.z) + (i + 1 < track.rotations.size() ? ";;," : ";;;"));
    }
    out.line(2, "}");
    out.line(2, "AnimationKey {");
    out.line(3, "1;");
    out.line(3, "2;");
    // Scale stays constant: unit scale at tick 0 and again at clip_ticks.
    out.line(3, "0;3;1.0,1.0,1.0;;,");
    out.line(3, std::to_string(model.clip_ticks) + ";3;1.0,1.0,1.0;;;");
    out.line(2, "}");
    out.line(2, "AnimationKey {");
    out.line(3, "2;");
    out.line(3, std::to_string(track.translations.size()) + ";");
    for (size_t i = 0; i < track.translations.size(); ++i) {
        const D3DXVECTOR3& t = track.translations[i];
        out.line(3, std::to_string(track.translation_ticks[i]) + ";3;" + value(t.x) + "," + value(t.y) + "," + value(t.z) +
                        (i + 1 < track.translations.size() ? ";;," : ";;;"));
    }
    out.line(2, "}");
    out.line(1, "}");
}

}  // namespace

// Reverses the writer's sign flip: file values w, x, y, z give the quaternion (-x, -y, -z, w), so
// a key written from q reads back as q.
D3DXQUATERNION quaternion_from_file_key(float w, float x, float y, float z) { return D3DXQUATERNION(-x, -y, -z, w); }

std::string character_file_text(const CharacterModel& model) {
    Out out;
    // Reserves 4 MiB up front so the many appends rarely reallocate.
    out.text.reserve(4 << 20);
    // Text format with 32-bit floats.
    out.raw("xof 0303txt 0032\n");
    out.raw(kTemplates);
    // The reduction template is declared only when marked tracks will use it.
    if (model.keys_reduced_within >= 0.0f) out.raw(kKeyReductionTemplate);
    out.line(0, "AnimTicksPerSecond {");
    out.line(1, std::to_string(kTicksPerSecond) + ";");
    out.line(0, "}");
    out.line(0, "");
    // Frame 0 is the skeleton's top frame; the whole hierarchy, mesh included, follows from it.
    write_frame(out, model, 0, 0);
    out.line(0, "");
    out.line(0, std::string("AnimationSet ") + kAnimationSetName + " {");
    // All tracks go into one animation set, in the model's track order.
    for (const AnimationTrack& track : model.tracks) write_track(out, model, track);
    out.line(0, "}");
    return out.text;
}
