// The written character file: the loader's frame contract, the ragdoll's bind pose,
// the skin, the mesh, and an independent reader's view of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "media_files.h"
#include "tools/gen_character/character_model.h"
#include "tools/gen_character/ragdoll_rig.h"
#include "tools/gen_character/rig_contract.h"
#include "tools/gen_character/png_file.h"
#include "tools/gen_character/x_file_writer.h"
#include "framework/formats/xfile/xfile_reader.h"

#ifdef WOBBLETO_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace {

// Maps the slots returned by named_walk_order to their frame names, keeping walk order.
std::vector<std::string> walk_names(const XFileCharacter& file) {
    std::vector<std::string> names;
    for (int slot : named_walk_order(file.frames, file.root)) names.push_back(file.frames[slot].name);
    return names;
}

TEST(CharacterFile, KeepsTheFrameContractOfLoaderAndRagdoll) {
    const XFileCharacter& file = written_character();
    // Each contract error becomes its own failure, so a broken file reports every violation at
    // once instead of stopping at the first.
    std::vector<std::string> errors = check_rig_contract(describe_file_rig(file));
    for (const std::string& e : errors) ADD_FAILURE() << e;

    // The frame numbers the ragdoll uses name the parts they stand for.
    struct Expect {
        int index;
        const char* name;
    };
    // The indices are positions in the walk, not storage slots. Positions left out (1, 2, 10, 11,
    // 14, 15, 23, 24) are not checked by name here.
    const Expect expected[] = {{0, "Pelvis"},     {3, "Pelvis_Pivot"}, {4, "Hips"},        {5, "Chest"},
                               {6, "Thigh_R"},    {7, "Thigh_L"},      {8, "Shin_L"},      {9, "Foot_L"},
                               {12, "Shin_R"},    {13, "Foot_R"},      {16, "Neck"},       {17, "Head"},
                               {18, "Clavicle_R"}, {19, "Clavicle_L"}, {20, "UpperArm_L"}, {21, "Forearm_L"},
                               {22, "Hand_L"},    {25, "UpperArm_R"},  {26, "Forearm_R"},  {27, "Hand_R"}};
    std::vector<std::string> names = walk_names(file);
    // 28 names are needed so that the highest checked position, 27, is in range.
    ASSERT_GE(names.size(), 28u);
    for (const Expect& e : expected) EXPECT_EQ(names[e.index], e.name) << "frame " << e.index;
    // The walk starts at the unnamed root, whose first child is the top bone.
    EXPECT_TRUE(file.frames[file.root].name.empty());
}

TEST(CharacterFile, BindPosePutsEveryRagdollBodyOnItsTablePlace) {
    const XFileCharacter& file = written_character();
    // The contract check is done on the rig description, then two heights are read from the frames
    // the reader composed: the head at 4.5 and the pelvis at 0.
    EXPECT_LT(worst_bind_placement_error(describe_file_rig(file)), 0.01f);
    const std::vector<SkeletonFrame>& bind = file.frames;  // composed by the reader
    EXPECT_NEAR(frame_position(bind, "Head").y, 4.5f, 1e-4f);
    EXPECT_NEAR(frame_position(bind, "Pelvis").y, 0.0f, 1e-4f);  // the rest height the ragdoll starts from
}

// Each case breaks the contract in one way; the checker must say so.
TEST(RigContract, RefusesCharactersThatBreakIt) {
    const RigDescription good = describe_file_rig(written_character());
    // Every case below starts from this rig, so it must pass cleanly first or the expected
    // messages would prove nothing.
    ASSERT_TRUE(check_rig_contract(good).empty());
    // Returns -1 for a missing name. The cases index with the result directly, so every name they
    // look up must exist in the good rig.
    auto slot_of = [&](const RigDescription& r, const std::string& name) {
        for (size_t i = 0; i < r.frames.size(); ++i)
            if (r.frames[i].name == name) return static_cast<int>(i);
        return -1;
    };
    struct Case {
        const char* what;
        std::function<void(RigDescription&)> breakage;
        const char* message;
    };
    // Each case pairs a change that breaks one rule with a fragment that must appear in at least
    // one of the checker's messages.
    const Case cases[] = {
        {"thighs in the other order", [&](RigDescription& r) {
             // Hips children 1 and 2 are the thighs; swapping them moves each thigh to the other's
             // place in the walk.
             auto& c = r.frames[slot_of(r, "Hips")].children;
             std::swap(c[1], c[2]);
         }, "table place"},
        {"an unnamed frame between hips and chest", [&](RigDescription& r) {
             // Appends an identity frame and splices it between hips and chest. The hips child
             // link is redirected to it and the chest is reparented under it. An identity local
             // leaves the pose unchanged, so only the rule about frames in between can catch it.
             int hips = slot_of(r, "Hips"), chest = slot_of(r, "Chest");
             SkeletonFrame extra;
             extra.parent = hips;
             D3DXMatrixIdentity(&extra.local);
             r.frames.push_back(extra);
             int slot = static_cast<int>(r.frames.size()) - 1;
             for (int& c : r.frames[hips].children)
                 if (c == chest) c = slot;
             r.frames[slot].children.push_back(chest);
             r.frames[chest].parent = slot;
         }, "lies between"},
        {"a named frame before the top bone", [&](RigDescription& r) {
             // Puts the root's second child ahead of the top bone.
             auto& c = r.frames[r.root].children;
             std::swap(c[0], c[1]);
         }, "animation 30"},
        {"the top bone's animation not at index 30", [](RigDescription& r) {
             // Moves the top bone's animation one place away from index 30.
             std::swap(r.animated_frames[29], r.animated_frames[30]);
         }, "animation 30"},
        {"a chest turned off its table angle", [&](RigDescription& r) {
             D3DXMATRIX turn;
             // About 2.9 degrees about z, premultiplied onto the chest's local matrix. The chest
             // stays in place in the walk but leaves its bind angle.
             D3DXMatrixRotationZ(&turn, 0.05f);
             int chest = slot_of(r, "Chest");
             r.frames[chest].local = turn * r.frames[chest].local;
         }, "off its table place"},
        {"a vertex on five bones", [](RigDescription& r) {
             // Five weights of 0.2 still add up to 1, so only the four-bone limit is broken.
             r.influences[0] = {{0, 0.2f}, {1, 0.2f}, {2, 0.2f}, {3, 0.2f}, {4, 0.2f}};
         }, "more than 4"},
        {"weights that do not add up", [](RigDescription& r) { r.influences[1] = {{0, 0.9f}}; }, "sum to 1"},
    };
    for (const Case& c : cases) {
        // Each case breaks a fresh copy, so breakages never add up.
        RigDescription broken = good;
        c.breakage(broken);
        std::string all;
        // Joins all messages so the expected fragment can be found in any one of them.
        for (const std::string& e : check_rig_contract(broken)) all += e + "\n";
        EXPECT_NE(all.find(c.message), std::string::npos) << c.what << ": " << all;
    }
}

TEST(CharacterFile, SkinWeightsAreFewSumToOneAndBlendAtTheJoints) {
    const XFileCharacter& file = written_character();
    RigDescription rig = describe_file_rig(file);
    // One influence list per vertex position.
    ASSERT_EQ(rig.influences.size(), file.positions.size());
    for (size_t v = 0; v < rig.influences.size(); ++v) {
        ASSERT_GE(rig.influences[v].size(), 1u) << v;
        ASSERT_LE(rig.influences[v].size(), 4u) << v;
        float sum = 0;
        for (const auto& [bone, w] : rig.influences[v]) sum += w;
        ASSERT_NEAR(sum, 1.0f, 1e-3f) << v;
    }
    EXPECT_LE(file.max_weights_per_vertex, 4);
    // The bone count in the skin header must match the number of skin-weight entries written.
    EXPECT_EQ(file.header_bones, static_cast<int>(file.bones.size()));

    // Joints that bend are blended: some vertices follow both bones about evenly.
    auto bone_index = [&](const char* name) {
        for (size_t b = 0; b < file.bones.size(); ++b)
            if (file.bones[b].bone_name == name) return static_cast<int>(b);
        return -1;
    };
    const std::pair<const char*, const char*> joints[] = {{"UpperArm_L", "Forearm_L"}, {"UpperArm_R", "Forearm_R"},
                                                          {"Thigh_L", "Shin_L"},       {"Thigh_R", "Shin_R"},
                                                          {"Neck", "Head"},            {"Pelvis", "Chest"}};
    for (const auto& [a, b] : joints) {
        int ia = bone_index(a), ib = bone_index(b), blended = 0;
        for (const auto& vertex : rig.influences) {
            float wa = 0, wb = 0;
            for (const auto& [bone, w] : vertex) {
                if (bone == ia) wa = w;
                if (bone == ib) wb = w;
            }
            // Both bones must carry more than a quarter of the weight: a 0.5/0.5 vertex counts, a
            // 0.8/0.2 one does not.
            if (wa > 0.25f && wb > 0.25f) ++blended;
        }
        EXPECT_GE(blended, 20) << a << " / " << b;
    }
}

TEST(CharacterFile, MeshIsSmoothTexturedAndFacesOutward) {
    const XFileCharacter& file = written_character();
    // The vertex count must stay between 2000 and 10000.
    EXPECT_GE(file.positions.size(), 2000u);
    EXPECT_LE(file.positions.size(), 10000u);
    size_t inward = 0;
    for (const auto& f : file.faces) {
        // The winding normal ab × ac of each face is compared with the sum of its three vertex
        // normals. A degenerate face gives a zero product, and its dot of 0 also counts as inward.
        D3DXVECTOR3 a = file.positions[f[0]], b = file.positions[f[1]], c = file.positions[f[2]], n;
        D3DXVECTOR3 ab = b - a, ac = c - a;
        D3DXVec3Cross(&n, &ab, &ac);
        D3DXVECTOR3 smooth = file.normals[f[0]] + file.normals[f[1]] + file.normals[f[2]];
        if (D3DXVec3Dot(&n, &smooth) <= 0) ++inward;
    }
    EXPECT_EQ(inward, 0u) << "faces wound against their normals (clockwise from outside is the front)";
    for (const D3DXVECTOR3& n : file.normals) ASSERT_NEAR(D3DXVec3Length(&n), 1.0f, 1e-3f);
    // Texture coordinates stay inside [0, 1] on both axes.
    for (const auto& uv : file.uvs) {
        ASSERT_GE(uv[0], 0.0f);
        ASSERT_LE(uv[0], 1.0f);
        ASSERT_GE(uv[1], 0.0f);
        ASSERT_LE(uv[1], 1.0f);
    }
    EXPECT_EQ(file.materials, 1);
    EXPECT_EQ(file.effect, "EffectParam.fx");
    // The painted texture is the colour: the effect's material colour stays white.
    ASSERT_EQ(file.effect_floats.size(), 1u);
    EXPECT_EQ(file.effect_floats[0].first, "g_vMaterialColor");
    EXPECT_EQ(file.effect_floats[0].second, (std::vector<float>{1, 1, 1, 1}));

    // The texture exists and never paints the window's see-through white.
    RgbImage texture;
    std::string error;
    ASSERT_TRUE(read_png(media_path(file.texture), &texture, &error)) << error;
    size_t white = 0;
    // Steps through the texture three bytes at a time, one RGB pixel each, and counts only pure
    // 255, 255, 255. The i + 2 bound keeps a trailing partial pixel out of reach.
    for (size_t i = 0; i + 2 < texture.pixels.size(); i += 3)
        if (texture.pixels[i] == 255 && texture.pixels[i + 1] == 255 && texture.pixels[i + 2] == 255) ++white;
    EXPECT_EQ(white, 0u);
}

// The clip is sampled thirty times a second; the file keeps the samples the loader's key
// reduction keeps, each at its sampled tick, the first and last of every track included.
TEST(CharacterFile, ClipIsSampledThirtyTimesASecondOverEverySegment) {
    const XFileCharacter& file = written_character();
    // One animation set with at least 31 animations, so the root-motion index used below is in
    // range.
    ASSERT_EQ(file.sets.size(), 1u);
    const XAnimationSetData& set = file.sets[0];
    ASSERT_GE(set.animations.size(), 31u);
    EXPECT_EQ(set.animations[kRootMotionAnimation].frame_name, "Pelvis");
    ASSERT_GT(file.ticks_per_second, 0);
    auto ticks_of = [](const auto& keys) {
        std::vector<double> ticks;
        for (const auto& k : keys) ticks.push_back(k.time);
        return ticks;
    };
    // Takes the latest final key of any kind in any track, in seconds. For example, a last tick of
    // 9600 at 4800 ticks per second gives a period of 2 s.
    double period = 0;
    for (const XAnimationData& a : set.animations)
        for (const std::vector<double>& ticks : {ticks_of(a.scale_keys), ticks_of(a.rotation_keys), ticks_of(a.translation_keys)})
            if (!ticks.empty()) period = std::max(period, ticks.back() / file.ticks_per_second);

    const CharacterModel model = build_character_model();
    const AnimationTrack& root = model.tracks[kRootMotionAnimation];
    // In the generator's own model, root rotation and translation ticks are never more than a
    // thirtieth of a second apart. Their last tick ends exactly at the file's period.
    for (const std::vector<int>* ticks : {&root.rotation_ticks, &root.translation_ticks}) {
        ASSERT_GE(ticks->size(), 2u);
        for (size_t i = 1; i < ticks->size(); ++i)
            ASSERT_LE(((*ticks)[i] - (*ticks)[i - 1]) / double(kTicksPerSecond), 1.0 / 30 + 1e-9) << "key " << i;
        EXPECT_NEAR(ticks->back() / double(kTicksPerSecond), period, 1e-9);
    }
    // sampled_keys counts every rotation and translation sample in the model; file_keys counts
    // only those the file kept.
    size_t file_keys = 0, sampled_keys = 0;
    for (const AnimationTrack& t : model.tracks) sampled_keys += t.rotations.size() + t.translations.size();
    for (size_t a = 0; a < set.animations.size(); ++a) {
        // Scale stays 1: only rotations and translations are checked.
        const struct {
            const char* kind;
            std::vector<double> ticks;
            const std::vector<int>& sampled;
        } tracks[] = {{"rotation", ticks_of(set.animations[a].rotation_keys), model.tracks[a].rotation_ticks},
                      {"translation", ticks_of(set.animations[a].translation_keys), model.tracks[a].translation_ticks}};
        for (const auto& k : tracks) {
            if (k.ticks.empty()) continue;  // no keys of this kind in the file
            SCOPED_TRACE(set.animations[a].frame_name + " " + k.kind + " keys");
            const std::vector<int>& sampled = k.sampled;
            ASSERT_GE(k.ticks.size(), 2u);
            // The file keeps the first and last sample of each track. Every tick it keeps is one
            // of the sampled ticks, and binary_search relies on those ticks being ascending.
            EXPECT_EQ(k.ticks.front(), sampled.front());
            EXPECT_EQ(k.ticks.back(), sampled.back());
            for (double tick : k.ticks)
                EXPECT_TRUE(std::binary_search(sampled.begin(), sampled.end(), static_cast<int>(tick))) << tick;
            file_keys += k.ticks.size();
        }
    }
    // The file must hold fewer than half as many keys as were sampled.
    EXPECT_LT(file_keys * 2, sampled_keys) << "the file should hold only the keys the loader keeps";
    // Each segment must end at least 0.3 s before the clip does.
    for (const ClipSegment& s : written_segments()) EXPECT_LE(s.end + 0.3, period) << s.name;
}

// The program's own reader takes the keys as they were meant: a frame whose track holds
// its bind pose gets its own bind rotation back.
TEST(CharacterFile, ProgramReaderTurnsFramesAsWritten) {
    XFileDocument doc;
    std::string error;
    ASSERT_TRUE(read_x_file(media_path(kCharacterFileName), &doc, &error)) << error;
    // Held in a std::function so the lambda can call itself. It searches depth first, parents
    // before children, and frames without a name never match.
    std::function<const XFrameData*(const std::vector<XFrameData>&, const std::string&)> find =
        [&](const std::vector<XFrameData>& frames, const std::string& name) -> const XFrameData* {
        for (const XFrameData& f : frames) {
            if (f.name && *f.name == name) return &f;
            if (const XFrameData* found = find(f.children, name)) return found;
        }
        return nullptr;
    };
    ASSERT_EQ(doc.animation_sets.size(), 1u);
    int checked = 0;
    for (const XAnimationData& a : doc.animation_sets[0].animations) {
        // A track with exactly two rotation keys is taken to hold the bind pose unchanged.
        if (a.rotation_keys.size() != 2) continue;  // a constant track: the bind pose
        const XFrameData* frame = find(doc.frames, a.frame_name);
        ASSERT_NE(frame, nullptr) << a.frame_name;
        D3DXMATRIX key;
        // The first key's quaternion, turned into a matrix, must equal the upper-left 3x3 of the
        // frame's bind transform.
        D3DXMatrixRotationQuaternion(&key, &a.rotation_keys[0].value);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(key(i, j), frame->transform(i, j), 1e-4f) << a.frame_name;
        // Only frames turned well away from the axes count. A near-identity bind matrix looks the
        // same under either key convention, so at least one strongly turned frame is required for
        // the check to mean anything.
        checked += std::fabs(frame->transform(0, 2)) > 0.5f;
    }
    EXPECT_GT(checked, 0) << "no constant track with a turned bind matrix to tell the key convention by";
}

#ifdef WOBBLETO_HAVE_ASSIMP
// Gathers the names of all nodes below this one, skipping nodes without a name.
void collect_nodes(const aiNode* node, std::set<std::string>* names) {
    if (node->mName.length > 0) names->insert(node->mName.C_Str());
    for (unsigned i = 0; i < node->mNumChildren; ++i) collect_nodes(node->mChildren[i], names);
}

TEST(CharacterFile, AssimpReadsTheSameCharacter) {
    const XFileCharacter& file = written_character();
    Assimp::Importer importer;
    // Flags of 0 ask for no post-processing, so the scene shows the file as written.
    const aiScene* scene = importer.ReadFile(media_path(kCharacterFileName), 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();

    std::set<std::string> nodes, frames;
    collect_nodes(scene->mRootNode, &nodes);
    for (const SkeletonFrame& f : file.frames)
        if (!f.name.empty()) frames.insert(f.name);
    // The named Assimp nodes must be exactly the named frames; unnamed frames are left out on both
    // sides.
    EXPECT_EQ(nodes, frames);

    ASSERT_EQ(scene->mNumMeshes, 1u);
    const aiMesh* mesh = scene->mMeshes[0];
    EXPECT_EQ(mesh->mNumFaces, file.faces.size());
    EXPECT_EQ(mesh->mNumBones, file.bones.size());
    std::set<std::string> bones, file_bones;
    for (unsigned b = 0; b < mesh->mNumBones; ++b) bones.insert(mesh->mBones[b]->mName.C_Str());
    for (const XSkinWeightsData& b : file.bones) file_bones.insert(b.bone_name);
    EXPECT_EQ(bones, file_bones);

    ASSERT_EQ(scene->mNumAnimations, 1u);
    const aiAnimation* anim = scene->mAnimations[0];
    ASSERT_EQ(anim->mNumChannels, file.sets[0].animations.size());
    EXPECT_STREQ(anim->mChannels[kRootMotionAnimation]->mNodeName.C_Str(), "Pelvis");
    EXPECT_DOUBLE_EQ(anim->mTicksPerSecond, file.ticks_per_second);
    const std::vector<XQuaternionKey>& rotation = file.sets[0].animations[kRootMotionAnimation].rotation_keys;
    ASSERT_FALSE(rotation.empty());
    // Assimp's duration in ticks must equal the time of the last root rotation key.
    EXPECT_DOUBLE_EQ(anim->mDuration, rotation.back().time);

    // Rotation keys mean to Assimp what they mean to the writer: a frame whose keys hold
    // its own bind matrix gets back the node's own rotation (whatever axes Assimp uses).
    std::function<const aiNode*(const aiNode*, const char*)> find = [&](const aiNode* n, const char* name) -> const aiNode* {
        if (std::string(n->mName.C_Str()) == name) return n;
        for (unsigned i = 0; i < n->mNumChildren; ++i)
            if (const aiNode* found = find(n->mChildren[i], name)) return found;
        return nullptr;
    };
    int checked = 0;
    for (unsigned c = 0; c < anim->mNumChannels; ++c) {
        const aiNodeAnim* ch = anim->mChannels[c];
        if (ch->mNumRotationKeys != 2) continue;  // a constant track: the bind pose
        const aiNode* node = find(scene->mRootNode, ch->mNodeName.C_Str());
        ASSERT_NE(node, nullptr);
        // The same bind-pose check as the program reader's, made on Assimp's matrices.
        aiMatrix3x3 key = ch->mRotationKeys[0].mValue.GetMatrix(), bind(node->mTransformation);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(key[i][j], bind[i][j], 1e-4f) << ch->mNodeName.C_Str();
        // Sums the upper off-diagonal terms; more than 0.5 marks a bind matrix turned enough to
        // tell the conventions apart.
        float off_diagonal = std::fabs(bind[0][1]) + std::fabs(bind[0][2]) + std::fabs(bind[1][2]);
        checked += off_diagonal > 0.5f;
    }
    EXPECT_GT(checked, 0) << "no constant track with a turned bind matrix to tell the key convention by";
}
#endif

}  // namespace

// The generator's mesh detail: fewer faces, the same skeleton and skin bones, and a mesh
// that still keeps the contract, at every detail the generator accepts.
TEST(CharacterModel, MeshDetailChangesOnlyTheDensity) {
    const CharacterModel full = build_character_model(1.0f);
    const CharacterModel light = build_character_model(kDefaultMeshDetail);
    const CharacterModel coarse = build_character_model(0.05f);
    // Integer arithmetic: with 10000 full faces, the default detail must stay below 6000.
    EXPECT_LT(light.mesh.faces.size(), full.mesh.faces.size() * 6 / 10);
    EXPECT_LT(coarse.mesh.faces.size(), light.mesh.faces.size());
    // Where two bones blend (elbows, knees, neck, waist) the lighter mesh keeps its density,
    // or the joints fold when they bend.
    auto blended_pairs = [](const CharacterModel& m) {
        std::map<std::pair<int, int>, int> count;
        for (const MeshVertex& v : m.mesh.vertices)
            for (size_t i = 0; i < v.influences.size(); ++i)
                for (size_t j = i + 1; j < v.influences.size(); ++j)
                    if (v.influences[i].second > 0.25f && v.influences[j].second > 0.25f)
                        ++count[std::minmax(v.influences[i].first, v.influences[j].first)];
        return count;
    };
    const auto full_blends = blended_pairs(full), light_blends = blended_pairs(light);
    EXPECT_GE(full_blends.size(), 6u);
    for (const auto& [pair, n] : full_blends) {
        const auto it = light_blends.find(pair);
        // A pair missing from the lighter mesh counts as 0. At least 90 % of the full mesh's count
        // must remain, rounded down (25 becomes 22).
        EXPECT_GE(it == light_blends.end() ? 0 : it->second, n * 9 / 10) << pair.first << " / " << pair.second;
    }
    // Every detail keeps the same bone frames, passes the rig contract, and uses only face indices
    // that point at existing vertices.
    for (const CharacterModel* m : {&full, &light, &coarse}) {
        EXPECT_EQ(m->bone_frames, full.bone_frames);
        EXPECT_TRUE(check_rig_contract(describe_model_rig(*m)).empty());
        for (const auto& f : m->mesh.faces)
            for (std::uint32_t i : f) ASSERT_LT(i, m->mesh.vertices.size());
    }
}

// The generator's read-back goes through the program's reader; what that reader would
// only take after a repair, or what is not one triangle mesh, stops the generator.
TEST(CharacterReadBack, RefusesFilesTheGeneratorWouldNotWrite) {
    // Builds a minimal text .X file: one root frame holding a four-vertex square mesh, with the
    // face list and the normal face list spliced in.
    auto file = [](const std::string& faces, const std::string& normals) {
        return "xof 0303txt 0032\nFrame Root {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
               " Mesh Body {\n  4; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;0;;\n  " +
               faces + "\n  MeshNormals {\n   4; 0;0;1;, 0;0;1;, 0;0;1;, 0;0;1;;\n   " + normals +
               "\n  }\n }\n}\n";
    };
    // Two triangles, 0-1-2 and 1-3-2, covering the square.
    const std::string triangles = "2; 3;0,1,2;, 3;1,3,2;;";
    XFileCharacter character;
    std::string error;
    // A well-formed file reads back with its two faces and four normals, and the mesh hangs on the
    // root frame named Root.
    ASSERT_TRUE(read_character_text(file(triangles, triangles), &character, &error)) << error;
    EXPECT_EQ(character.faces.size(), 2u);
    EXPECT_EQ(character.normals.size(), 4u);
    EXPECT_EQ(character.frames[character.root].name, "Root");
    EXPECT_EQ(character.mesh_frame, character.root);

    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"a quad", file("1; 4;0,1,3,2;;", "1; 4;0,1,3,2;;"), "not a triangle"},
        {"normals on other corners", file(triangles, "2; 3;0,1,2;, 3;1,2,3;;"), "normals do not match"},
        {"normals the reader drops", file(triangles, "1; 3;0,1,2;;"), "repaired"},
        {"a bone weighting a missing vertex",
         "xof 0303txt 0032\nFrame Root {\n Mesh Body {\n  3; 0;0;0;, 1;0;0;, 0;1;0;;\n  1; 3;0,1,2;;\n"
         "  SkinWeights { \"Root\"; 1; 7; 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n }\n}\n",
         "repaired"},
        {"no frames", "xof 0303txt 0032\n", "no frames"},
        {"not a .X file", "hello", ""},
    };
    // The character is reused across cases; only the error text is cleared before each read.
    for (const auto& c : cases) {
        error.clear();
        EXPECT_FALSE(read_character_text(c.text, &character, &error)) << c.what;
        // For the last case the fragment is empty, so find always succeeds and only the non-empty
        // check below applies.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}
