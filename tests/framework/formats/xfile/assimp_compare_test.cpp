// Our reader against Assimp as an independent reader of the same files: frame names and
// parents, face counts, bone names and offsets, key counts.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <fstream>
#include <map>
#include <set>

#include "framework/formats/xfile/xfile_reader.h"
#include "x_encoding.h"

namespace {

// One shape for both readers. Everything is keyed by name, so map equality ignores the order in
// which frames, bones or channels were met.
struct Summary {
    std::map<std::string, std::string> parent_of;  // named frame -> nearest named ancestor
    std::size_t triangles = 0;
    std::map<std::string, D3DXMATRIX> bone_offsets;
    std::map<std::string, std::size_t> rotation_keys, position_keys, scale_keys;
};

// A face with k corners adds k - 2 triangles, the count a fan triangulation produces, so a quad
// adds 2 and a pentagon 3. Faces with fewer than 3 corners add nothing. face_start[f + 1] -
// face_start[f] is face f's corner count.
std::size_t triangle_count(const XMeshData& m) {
    std::size_t n = 0;
    for (std::size_t f = 0; f < m.faces.face_count(); ++f) {
        std::size_t corners = m.faces.face_start[f + 1] - m.faces.face_start[f];
        if (corners >= 3) n += corners - 2;
    }
    return n;
}

// Unnamed frames pass their parent's name down, so each named frame records its nearest named
// ancestor, and top-level ones record "". A bone name seen in a later mesh overwrites the earlier
// offset.
void summarise(const XFrameData& f, const std::string& parent, Summary* s) {
    std::string here = parent;
    if (f.name && !f.name->empty()) {
        s->parent_of[*f.name] = parent;
        here = *f.name;
    }
    for (const XMeshData& m : f.meshes) {
        s->triangles += triangle_count(m);
        for (const XSkinWeightsData& w : m.skin_weights) s->bone_offsets[w.bone_name] = w.offset;
    }
    for (const XFrameData& c : f.children) summarise(c, here, s);
}

// EXPECT rather than ASSERT: a failed read still returns a summary of whatever doc holds, and
// compare then reports the differences. Key counts are summed per frame name across all animation
// sets.
Summary ours(const std::string& path) {
    XFileDocument doc;
    std::string error;
    EXPECT_TRUE(read_x_file(path, &doc, &error)) << error;
    Summary s;
    for (const XFrameData& f : doc.frames) summarise(f, "", &s);
    for (const XAnimationSetData& set : doc.animation_sets)
        for (const XAnimationData& a : set.animations) {
            s.rotation_keys[a.frame_name] += a.rotation_keys.size();
            s.position_keys[a.frame_name] += a.translation_keys.size();
            s.scale_keys[a.frame_name] += a.scale_keys.size();
        }
    return s;
}

// known holds our reader's names, so Assimp's own added nodes are passed through like our unnamed
// frames and the two parent maps match.
void summarise(const aiNode* n, const std::string& parent, const std::set<std::string>& known, Summary* s) {
    std::string here = parent;
    const std::string name = n->mName.C_Str();
    // Assimp names the frames it makes up itself; only the file's own names count.
    if (known.count(name)) {
        s->parent_of[name] = parent;
        here = name;
    }
    for (unsigned i = 0; i < n->mNumChildren; ++i) summarise(n->mChildren[i], here, known, s);
}

// Needs ours_summary first for the set of file names. Triangulation makes each aiFace a triangle,
// so mNumFaces adds up to the same total as triangle_count.
Summary theirs(const std::string& path, const Summary& ours_summary) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
    EXPECT_NE(scene, nullptr) << importer.GetErrorString();
    Summary s;
    if (!scene) return s;
    std::set<std::string> known;
    for (const auto& [name, parent] : ours_summary.parent_of) known.insert(name);
    summarise(scene->mRootNode, "", known, &s);
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        s.triangles += mesh->mNumFaces;
        for (unsigned b = 0; b < mesh->mNumBones; ++b) {
            const aiMatrix4x4& o = mesh->mBones[b]->mOffsetMatrix;
            // Assimp keeps column vectors (its matrix is the transpose of ours) and turns the
            // file's left-handed space right-handed (z mirrored on both sides).
            D3DXMATRIX m(o.a1, o.b1, o.c1, o.d1, o.a2, o.b2, o.c2, o.d2, o.a3, o.b3, o.c3, o.d3, o.a4, o.b4, o.c4, o.d4);
            // Conjugating by a z mirror negates every entry where exactly one of row and column is
            // 2: m[0][2] and m[2][0] flip sign, while m[2][2] and m[0][0] keep theirs.
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    if ((i == 2) != (j == 2)) m.m[i][j] = -m.m[i][j];
            s.bone_offsets[mesh->mBones[b]->mName.C_Str()] = m;
        }
    }
    // Keys are summed per node name across all animations, the same way ours() sums across
    // animation sets.
    for (unsigned a = 0; a < scene->mNumAnimations; ++a)
        for (unsigned c = 0; c < scene->mAnimations[a]->mNumChannels; ++c) {
            const aiNodeAnim* ch = scene->mAnimations[a]->mChannels[c];
            s.rotation_keys[ch->mNodeName.C_Str()] += ch->mNumRotationKeys;
            s.position_keys[ch->mNodeName.C_Str()] += ch->mNumPositionKeys;
            s.scale_keys[ch->mNodeName.C_Str()] += ch->mNumScalingKeys;
        }
    return s;
}

// Assimp gives a channel without keys of a kind one default key; ours has none.
void expect_same_keys(const std::map<std::string, std::size_t>& a, const std::map<std::string, std::size_t>& b,
                      const char* kind) {
    // Equal sizes plus every name of a being found in b means both maps have the same names.
    ASSERT_EQ(a.size(), b.size()) << kind;
    for (const auto& [name, count] : a) {
        ASSERT_TRUE(b.count(name)) << kind << " " << name;
        if (count == 0)
            EXPECT_LE(b.at(name), 1u) << kind << " " << name;
        else
            EXPECT_EQ(count, b.at(name)) << kind << " " << name;
    }
}

// SCOPED_TRACE puts the path on every failure below. ours must run before theirs because theirs
// takes its frame names from it.
void compare(const std::string& path) {
    SCOPED_TRACE(path);
    Summary a = ours(path);
    Summary b = theirs(path, a);
    EXPECT_EQ(a.parent_of, b.parent_of);
    EXPECT_EQ(a.triangles, b.triangles);
    ASSERT_EQ(a.bone_offsets.size(), b.bone_offsets.size());
    for (const auto& [name, m] : a.bone_offsets) {
        ASSERT_TRUE(b.bone_offsets.count(name)) << name;
        // All 16 entries are compared with a 1e-4 tolerance, which allows for small float
        // differences between the two readers' results.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m.m[i / 4][i % 4], b.bone_offsets[name].m[i / 4][i % 4], 1e-4f) << name << " [" << i << "]";
    }
    expect_same_keys(a.rotation_keys, b.rotation_keys, "rotation");
    expect_same_keys(a.position_keys, b.position_keys, "position");
    expect_same_keys(a.scale_keys, b.scale_keys, "scale");
}

// One fixture is written in four forms (text, binary, compressed text, compressed binary), and
// each is checked against Assimp.
TEST(AssimpComparison, HandWrittenFixtureInEveryEncoding) {
    const std::string text = read_text_file(std::string(XFILE_FIXTURES) + "/skinned.x");
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const std::vector<std::uint8_t> binary = text_to_binary(text);
    const std::pair<const char*, std::vector<std::uint8_t>> files[] = {
        {"skinned_txt.x", bytes},
        {"skinned_bin.x", binary},
        {"skinned_tzip.x", compress_x(bytes)},
        {"skinned_bzip.x", compress_x(binary)},
    };
    for (const auto& [name, content] : files) {
        const std::string path = ::testing::TempDir() + name;
        ASSERT_TRUE(write_bytes(path, content));
        compare(path);
    }
}

TEST(AssimpComparison, GeneratedCharacter) {
    const std::string path = std::string(WOBBLETO_MEDIA_DIR) + "/Wob_Idles.X";
    // The file is built by another target, so the test skips instead of failing when it is absent.
    if (!std::ifstream(path)) GTEST_SKIP() << path << " is made by the media target";
    compare(path);
}

}  // namespace
