// The reader on one hand-written skinned, animated fixture in every encoding.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/formats/xfile/xfile_reader.h"
#include "x_encoding.h"

namespace {

// Every reader test starts from the same skinned, animated fixture.
const std::string kFixture = std::string(XFILE_FIXTURES) + "/skinned.x";

// The check uses EXPECT rather than ASSERT, so a parse failure is reported and the test goes on
// with whatever the document holds.
XFileDocument read_bytes(const std::vector<std::uint8_t>& bytes) {
    XFileDocument doc;
    std::string error;
    EXPECT_TRUE(read_x_memory(bytes.data(), bytes.size(), &doc, &error)) << error;
    return doc;
}

// Copies the characters byte for byte with no terminating zero, as read_x_memory takes a pointer
// and a length.
std::vector<std::uint8_t> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Compares all 16 elements with an absolute tolerance of 1e-6; i / 4 picks the row and i % 4 the
// column.
bool same_matrix(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i / 4][i % 4] - b.m[i / 4][i % 4]) > 1e-6f) return false;
    return true;
}

// Field-by-field equality of everything the reader delivers, with a readable failure.
void expect_same_frames(const std::vector<XFrameData>& a, const std::vector<XFrameData>& b) {
    // An ASSERT in this void helper ends only this call, or this level of recursion, and not the
    // calling test.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_TRUE(same_matrix(a[i].transform, b[i].transform));
        ASSERT_EQ(a[i].meshes.size(), b[i].meshes.size());
        for (std::size_t m = 0; m < a[i].meshes.size(); ++m) {
            const XMeshData &x = a[i].meshes[m], &y = b[i].meshes[m];
            EXPECT_EQ(x.name, y.name);
            ASSERT_EQ(x.positions.size(), y.positions.size());
            for (std::size_t v = 0; v < x.positions.size(); ++v) EXPECT_EQ(x.positions[v], y.positions[v]);
            EXPECT_EQ(x.faces.face_start, y.faces.face_start);
            EXPECT_EQ(x.faces.indices, y.faces.indices);
            EXPECT_EQ(x.has_normals, y.has_normals);
            EXPECT_EQ(x.normal_faces.indices, y.normal_faces.indices);
            // Texture coordinates are compared only by count, and normals only by their face
            // indices.
            EXPECT_EQ(x.texcoords.size(), y.texcoords.size());
            EXPECT_EQ(x.face_materials, y.face_materials);
            ASSERT_EQ(x.materials.size(), y.materials.size());
            for (std::size_t k = 0; k < x.materials.size(); ++k) {
                EXPECT_EQ(x.materials[k].texture_filename, y.materials[k].texture_filename);
                EXPECT_EQ(x.materials[k].effect_filename, y.materials[k].effect_filename);
                // face_color holds four floats, so 16 bytes compares all four components bit for
                // bit.
                EXPECT_EQ(0, std::memcmp(x.materials[k].face_color, y.materials[k].face_color, 16));
                ASSERT_EQ(x.materials[k].effect_defaults.size(), y.materials[k].effect_defaults.size());
                for (std::size_t d = 0; d < x.materials[k].effect_defaults.size(); ++d)
                    EXPECT_EQ(x.materials[k].effect_defaults[d].value, y.materials[k].effect_defaults[d].value);
            }
            ASSERT_EQ(x.skin_header.has_value(), y.skin_header.has_value());
            if (x.skin_header) {
                EXPECT_EQ(x.skin_header->max_weights_per_vertex, y.skin_header->max_weights_per_vertex);
                EXPECT_EQ(x.skin_header->max_weights_per_face, y.skin_header->max_weights_per_face);
                EXPECT_EQ(x.skin_header->bones, y.skin_header->bones);
            }
            ASSERT_EQ(x.skin_weights.size(), y.skin_weights.size());
            for (std::size_t s = 0; s < x.skin_weights.size(); ++s) {
                EXPECT_EQ(x.skin_weights[s].bone_name, y.skin_weights[s].bone_name);
                EXPECT_EQ(x.skin_weights[s].vertices, y.skin_weights[s].vertices);
                EXPECT_EQ(x.skin_weights[s].weights, y.skin_weights[s].weights);
                EXPECT_TRUE(same_matrix(x.skin_weights[s].offset, y.skin_weights[s].offset));
            }
        }
        // Recurses so the whole frame tree is compared, depth first.
        expect_same_frames(a[i].children, b[i].children);
    }
}

// Rotation keys are compared by time and w only, and scale keys only by count.
void expect_same_animation(const XFileDocument& a, const XFileDocument& b) {
    ASSERT_EQ(a.animation_sets.size(), b.animation_sets.size());
    for (std::size_t s = 0; s < a.animation_sets.size(); ++s) {
        const auto &x = a.animation_sets[s], &y = b.animation_sets[s];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.ticks_per_second, y.ticks_per_second);
        ASSERT_EQ(x.animations.size(), y.animations.size());
        for (std::size_t i = 0; i < x.animations.size(); ++i) {
            EXPECT_EQ(x.animations[i].frame_name, y.animations[i].frame_name);
            EXPECT_EQ(x.animations[i].open_closed, y.animations[i].open_closed);
            EXPECT_EQ(x.animations[i].keys_reduced_within, y.animations[i].keys_reduced_within);
            ASSERT_EQ(x.animations[i].rotation_keys.size(), y.animations[i].rotation_keys.size());
            for (std::size_t k = 0; k < x.animations[i].rotation_keys.size(); ++k) {
                EXPECT_EQ(x.animations[i].rotation_keys[k].time, y.animations[i].rotation_keys[k].time);
                EXPECT_NEAR(x.animations[i].rotation_keys[k].value.w, y.animations[i].rotation_keys[k].value.w, 1e-6);
            }
            ASSERT_EQ(x.animations[i].translation_keys.size(), y.animations[i].translation_keys.size());
            for (std::size_t k = 0; k < x.animations[i].translation_keys.size(); ++k)
                EXPECT_EQ(x.animations[i].translation_keys[k].value, y.animations[i].translation_keys[k].value);
            EXPECT_EQ(x.animations[i].scale_keys.size(), y.animations[i].scale_keys.size());
        }
    }
}

TEST(XFileReader, ReadsFramesMeshMaterialsSkinAndAnimationFromText) {
    XFileDocument doc = read_bytes(text_bytes(read_text_file(kFixture)));
    // Template names are listed in the order the file declares them.
    EXPECT_EQ(doc.template_names, (std::vector<std::string>{"Matrix4x4", "Frame"}));

    ASSERT_EQ(doc.frames.size(), 1u);
    const XFrameData& root = doc.frames[0];
    EXPECT_EQ(root.name, "Root");
    EXPECT_FLOAT_EQ(root.transform._42, 2.0f);
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].name, "Hip");
    EXPECT_EQ(root.children[0].children[0].name, "Leg");
    // Leg's -1 is relative to Hip, its parent, and not to the root.
    EXPECT_FLOAT_EQ(root.children[0].children[0].transform._42, -1.0f);
    EXPECT_FALSE(root.children[1].name.has_value()) << "an unnamed frame stays unnamed";
    EXPECT_EQ(root.children[1].children[0].name, "Tail_Tip");

    ASSERT_EQ(root.meshes.size(), 1u);
    const XMeshData& mesh = root.meshes[0];
    EXPECT_EQ(mesh.name, "Body");
    ASSERT_EQ(mesh.positions.size(), 6u);
    EXPECT_EQ(mesh.positions[4], D3DXVECTOR3(0, 2, 1));
    // face_start holds one offset per face plus an end offset. So {0,4,7,10} splits indices into
    // the quad 0,3,2,1 and the triangles 3,4,2 and 0,1,5.
    EXPECT_EQ(mesh.faces.face_start, (std::vector<std::uint32_t>{0, 4, 7, 10}));
    EXPECT_EQ(mesh.faces.indices, (std::vector<std::uint32_t>{0, 3, 2, 1, 3, 4, 2, 0, 1, 5}));
    ASSERT_TRUE(mesh.has_normals);
    EXPECT_EQ(mesh.normals[1], D3DXVECTOR3(0, 1, 0));
    ASSERT_TRUE(mesh.has_texcoords);
    EXPECT_FLOAT_EQ(mesh.texcoords[4].x, 0.5f);

    // There is one material index per face: the quad and the last triangle use 1, and the middle
    // triangle uses 0.
    EXPECT_EQ(mesh.face_materials, (std::vector<std::uint32_t>{1, 0, 1}));
    ASSERT_EQ(mesh.materials.size(), 2u);
    const XMaterialData& skin = mesh.materials[0];
    EXPECT_FLOAT_EQ(skin.face_color[1], 0.7f);
    EXPECT_FLOAT_EQ(skin.power, 4.0f);
    EXPECT_EQ(skin.texture_filename, "skin.png");
    EXPECT_EQ(skin.effect_filename, "shared.fx");
    // Effect defaults keep raw bytes. A float vector is 16 bytes (four floats, where index 2 is
    // 0.25), a DWORD of 3 is the four little-endian bytes 3,0,0,0, and the string keeps its
    // terminating zero, so "body" takes five bytes.
    ASSERT_EQ(skin.effect_defaults.size(), 3u);
    EXPECT_EQ(skin.effect_defaults[0].param_name, "g_vTint");
    EXPECT_EQ(skin.effect_defaults[0].type, XEffectDefaultData::Floats);
    ASSERT_EQ(skin.effect_defaults[0].value.size(), 16u);
    float tint[4];
    std::memcpy(tint, skin.effect_defaults[0].value.data(), 16);
    EXPECT_FLOAT_EQ(tint[2], 0.25f);
    EXPECT_EQ(skin.effect_defaults[1].type, XEffectDefaultData::Dword);
    EXPECT_EQ(skin.effect_defaults[1].value, (std::vector<std::uint8_t>{3, 0, 0, 0}));
    EXPECT_EQ(skin.effect_defaults[2].type, XEffectDefaultData::String);
    EXPECT_EQ(skin.effect_defaults[2].value, (std::vector<std::uint8_t>{'b', 'o', 'd', 'y', 0}));
    const XMaterialData& red = mesh.materials[1];
    EXPECT_EQ(red.name, "Shared_Red") << "a reference brings in the named top-level material";
    EXPECT_FLOAT_EQ(red.face_color[0], 1.0f);
    EXPECT_FLOAT_EQ(red.power, 8.0f);
    EXPECT_FALSE(red.texture_filename.has_value());

    // The skin header is kept as declared, for tools that check what a writer wrote.
    ASSERT_TRUE(mesh.skin_header.has_value());
    EXPECT_EQ(mesh.skin_header->max_weights_per_vertex, 2u);
    EXPECT_EQ(mesh.skin_header->max_weights_per_face, 3u);
    EXPECT_EQ(mesh.skin_header->bones, 2u);
    ASSERT_EQ(mesh.skin_weights.size(), 2u);
    EXPECT_EQ(mesh.skin_weights[0].bone_name, "Hip");
    // Skin vertex indices refer to the file's positions, before any split.
    EXPECT_EQ(mesh.skin_weights[0].vertices, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(mesh.skin_weights[1].weights, (std::vector<float>{0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(mesh.skin_weights[1].offset._42, -2.0f);

    ASSERT_EQ(doc.animation_sets.size(), 1u);
    const XAnimationSetData& set = doc.animation_sets[0];
    EXPECT_EQ(set.name, "Walk");
    EXPECT_EQ(set.ticks_per_second, 30.0);
    ASSERT_EQ(set.animations.size(), 2u);
    const XAnimationData& hip = set.animations[0];
    EXPECT_EQ(hip.frame_name, "Hip");
    EXPECT_FALSE(hip.open_closed);
    ASSERT_EQ(hip.rotation_keys.size(), 2u);
    // The file stores w first, of the conjugate quaternion.
    EXPECT_FLOAT_EQ(hip.rotation_keys[1].value.w, 0.707107f);
    EXPECT_FLOAT_EQ(hip.rotation_keys[1].value.y, -0.707107f);
    EXPECT_FLOAT_EQ(hip.rotation_keys[1].value.x, 0.0f);
    // Time is in ticks: 30 ticks is one second at this set's 30 ticks per second.
    EXPECT_EQ(hip.rotation_keys[1].time, 30.0);
    ASSERT_EQ(hip.translation_keys.size(), 2u);
    EXPECT_EQ(hip.translation_keys[1].value, D3DXVECTOR3(0, 1.5f, 0));
    EXPECT_TRUE(hip.scale_keys.empty());

    // A matrix key arrives split into scale, rotation and translation at the same time.
    const XAnimationData& leg = set.animations[1];
    EXPECT_EQ(leg.frame_name, "Leg");
    ASSERT_EQ(leg.scale_keys.size(), 1u);
    ASSERT_EQ(leg.rotation_keys.size(), 1u);
    ASSERT_EQ(leg.translation_keys.size(), 1u);
    // The matrix key at tick 15 decomposes into scale 2 on x, no rotation (w 1) and a translation
    // of (0, -1, 0.5).
    EXPECT_EQ(leg.scale_keys[0].time, 15.0);
    EXPECT_NEAR(leg.scale_keys[0].value.x, 2.0f, 1e-6);
    EXPECT_NEAR(leg.rotation_keys[0].value.w, 1.0f, 1e-6);
    EXPECT_EQ(leg.translation_keys[0].value, D3DXVECTOR3(0, -1.0f, 0.5f));
}

// The same fixture is read as text, as binary with 32-bit and with 64-bit floats, and compressed
// from both text ("tzip") and binary ("bzip"). Each must match the document read from plain text.
TEST(XFileReader, TextBinaryAndCompressedGiveTheSameDocument) {
    const std::string text = read_text_file(kFixture);
    XFileDocument reference = read_bytes(text_bytes(text));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<std::uint8_t> binary = text_to_binary(text);
    const Case cases[] = {
        {"bin 0032", binary},
        {"bin 0064", text_to_binary(text, 64)},
        {"tzip", compress_x(text_bytes(text))},
        {"bzip", compress_x(binary)},
    };
    for (const Case& c : cases) {
        // Labels every failure inside this iteration with its encoding.
        SCOPED_TRACE(c.name);
        XFileDocument doc = read_bytes(c.bytes);
        EXPECT_EQ(doc.template_names, reference.template_names);
        expect_same_frames(doc.frames, reference.frames);
        expect_same_animation(doc, reference);
    }
}

TEST(XFileReader, CompressedFileSpanningSeveralBlocks) {
    // Far more than one 32 KiB block, with repeats that reach back across block borders.
    std::string text = read_text_file(kFixture);
    std::string filler;
    // The 4000 filler frames reuse only 97 names, so the compressor finds many repeats and the
    // packed size falls below a quarter of the text.
    for (int i = 0; i < 4000; ++i) filler += "Frame F" + std::to_string(i % 97) + " { }\n";
    text += filler;
    XFileDocument plain = read_bytes(text_bytes(text));
    std::vector<std::uint8_t> packed = compress_x(text_bytes(text));
    ASSERT_LT(packed.size(), text.size() / 4);
    XFileDocument doc = read_bytes(packed);
    // That is one Root plus 4000 fillers. The last filler is number 3999, and 3999 % 97 = 22, so
    // its name is F22.
    ASSERT_EQ(doc.frames.size(), 4001u);
    EXPECT_EQ(doc.frames.back().name, "F" + std::to_string(3999 % 97));
    expect_same_frames(doc.frames, plain.frames);
}

TEST(XFileReader, MissingTicksPerSecondMeans4800) {
    std::string text = read_text_file(kFixture);
    auto at = text.find("AnimTicksPerSecond");
    // Erases from the object's name through its closing brace, so the whole object goes and the
    // set falls back to 4800 ticks per second.
    text.erase(at, text.find('}', at) + 1 - at);
    XFileDocument doc = read_bytes(text_bytes(text));
    EXPECT_FALSE(doc.has_ticks_per_second);
    ASSERT_EQ(doc.animation_sets.size(), 1u);
    EXPECT_EQ(doc.animation_sets[0].ticks_per_second, 4800.0);
}

// An animation whose keys the key reduction already went through says so with the
// lossiness it used; one outside 0..1 means nothing, so its keys are reduced as usual.
TEST(XFileReader, KeyReductionMarksItsOwnAnimation) {
    struct Case {
        const char* marker;
        float expected;
        bool warned;
    };
    // Values from 0 to 1 inclusive are kept as the marker. With no marker, or with one out of
    // range, the value is -1, and only the out-of-range case adds one warning.
    const Case cases[] = {
        {"AnimationKeyReduction { 0.5; }", 0.5f, false},
        {"AnimationKeyReduction { 0.0; }", 0.0f, false},
        {"", -1.0f, false},
        {"AnimationKeyReduction { 1.5; }", -1.0f, true},
        {"AnimationKeyReduction { -0.25; }", -1.0f, true},
    };
    for (const Case& c : cases) {
        // Animation A's key has type 2, with two three-float keys at ticks 0 and 160. Animation B
        // is never marked, so it always reads -1.
        const std::string text = std::string("xof 0303txt 0032\n") +
                                 "AnimationSet S {\n"
                                 " Animation { { A } " + c.marker +
                                 "  AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, 160;3;1.0,0.0,0.0;;; } }\n"
                                 " Animation { { B } AnimationKey { 2; 1; 0;3;0.0,0.0,0.0;;; } }\n"
                                 "}\n";
        // Each case is checked in both text and binary form.
        for (int binary = 0; binary < 2; ++binary) {
            SCOPED_TRACE(std::string(c.marker) + (binary ? " (binary)" : " (text)"));
            XFileDocument doc = read_bytes(binary ? text_to_binary(text) : text_bytes(text));
            ASSERT_EQ(doc.animation_sets.size(), 1u);
            ASSERT_EQ(doc.animation_sets[0].animations.size(), 2u);
            const XAnimationData& a = doc.animation_sets[0].animations[0];
            EXPECT_EQ(a.frame_name, "A");
            EXPECT_EQ(a.keys_reduced_within, c.expected);
            // The two keys differ, so A keeps both whether or not it is marked.
            EXPECT_EQ(a.translation_keys.size(), 2u);
            EXPECT_EQ(doc.animation_sets[0].animations[1].keys_reduced_within, -1.0f);
            EXPECT_EQ(doc.warnings.size(), c.warned ? 1u : 0u);
        }
    }
}

// A mesh outside any frame is wrapped in an unnamed top-level frame. Without a normals object,
// has_normals stays false.
TEST(XFileReader, TopLevelMeshGetsAnUnnamedFrame) {
    const std::string text =
        "xof 0303txt 0032\n"
        "Mesh Lone { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }\n";
    XFileDocument doc = read_bytes(text_bytes(text));
    ASSERT_EQ(doc.frames.size(), 1u);
    EXPECT_FALSE(doc.frames[0].name.has_value());
    ASSERT_EQ(doc.frames[0].meshes.size(), 1u);
    EXPECT_EQ(doc.frames[0].meshes[0].name, "Lone");
    EXPECT_FALSE(doc.frames[0].meshes[0].has_normals);
}

TEST(XFileReader, ExporterQuirksAreRepairedWithWarnings) {
    // Fewer face materials than faces, a reference to an unknown material, a bone weighting
    // a vertex the mesh lacks, unknown objects, and a NaN written the old way.
    const std::string text =
        "xof 0303txt 0032\n"
        "Frame A { FrameTransformMatrix { 1.#QNAN0,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
        " VendorData { 12; \"x\"; }\n"
        " Mesh M { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 2; 3;0,1,2;, 3;2,1,0;;\n"
        "  MeshMaterialList { 2; 1; 0;; { Nowhere } }\n"
        "  SkinWeights { \"A\"; 2; 1, 7; 1.0, 1.0; 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }\n"
        " }\n"
        "}\n";
    XFileDocument doc = read_bytes(text_bytes(text));
    ASSERT_EQ(doc.frames.size(), 1u);
    // The NaN element comes back as 0.
    EXPECT_EQ(doc.frames[0].transform._11, 0.0f);
    const XMeshData& m = doc.frames[0].meshes[0];
    // The list declares 2 materials but resolves none, since Nowhere is unknown, so it is padded
    // up to 2. Its single face index stays as given, though the mesh has two faces.
    EXPECT_EQ(m.materials.size(), 2u) << "listed materials are padded up to the declared count";
    EXPECT_EQ(m.face_materials.size(), 1u);
    ASSERT_EQ(m.skin_weights.size(), 1u);
    // The mesh has 3 positions, so vertex 7 and its weight are dropped, leaving vertex 1.
    EXPECT_EQ(m.skin_weights[0].vertices, (std::vector<std::uint32_t>{1}));
    EXPECT_GE(doc.warnings.size(), 3u);
}

}  // namespace
