// Keyframed and compressed animation sets against a set with known keys.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework/animation/animation_set_compressed.h"
#include "framework/animation/animation_set_keyframed.h"
#include "tests/framework/animation/dense_clip.h"
#include "tests/framework/animation/two_bone_set.h"

namespace {

// Releases through Release instead of delete, so the unique_ptr gives up the set's reference.
struct SetDeleter {
    void operator()(ID3DXAnimationSet* s) const { s->Release(); }
};
template <typename T>
using SetPtr = std::unique_ptr<T, SetDeleter>;

TEST(KeyframedSet, SamplesKeysAndBetweenKeys) {
    SetPtr<ID3DXKeyframedAnimationSet> set(new ID3DXKeyframedAnimationSet(two_bone_set()));
    EXPECT_DOUBLE_EQ(set->GetPeriod(), 2.0);
    EXPECT_EQ(set->GetNumAnimations(), 2u);
    // 9 is no valid index, so reading 1 shows the call wrote it.
    unsigned index = 9;
    ASSERT_EQ(set->GetAnimationIndexByName("B", &index), S_OK);
    EXPECT_EQ(index, 1u);

    struct Case {
        double position;
        D3DXVECTOR3 a_translation;
        float a_degrees, b_degrees, b_scale;
    };
    const Case cases[] = {
        {0.0, {0, 0, 0}, 0, 10, 1},       // first key
        {0.5, {5, 0, 0}, 22.5f, 15, 1.5f},  // between keys
        {1.0, {10, 0, 0}, 45, 20, 2},     // a key of A only; B halfway the short way round
        {1.5, {10, 10, 0}, 67.5f, 25, 2.5f},
        {2.0, {10, 20, 0}, 90, 30, 3},    // last key
        {-1.0, {0, 0, 0}, 0, 10, 1},      // before the first key: held
        {7.0, {10, 20, 0}, 90, 30, 3},    // after the last key: held
    };
    // Each position is sampled for A (index 0) and B (index 1), with rotations compared by their
    // distance from a rotation about y.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        D3DXVECTOR3 s, t;
        D3DXQUATERNION r;
        ASSERT_EQ(set->GetSRT(c.position, 0, &s, &r, &t), S_OK);
        EXPECT_NEAR(t.x, c.a_translation.x, 1e-4);
        EXPECT_NEAR(t.y, c.a_translation.y, 1e-4);
        EXPECT_NEAR(rotation_distance(r, rotation_y(c.a_degrees)), 0.0f, 1e-3);
        ASSERT_EQ(set->GetSRT(c.position, 1, &s, &r, &t), S_OK);
        EXPECT_NEAR(rotation_distance(r, rotation_y(c.b_degrees)), 0.0f, 1e-3);
        EXPECT_NEAR(s.y, c.b_scale, 1e-4);
        EXPECT_NEAR(t.y, 2.0f, 1e-6);
    }
    // Index 2 is past the set's two animations.
    EXPECT_EQ(set->GetSRT(0.0, 2, nullptr, nullptr, nullptr), E_INVALIDARG);
}

TEST(KeyframedSet, PeriodicPositionByPlaybackType) {
    struct Case {
        D3DXPLAYBACK_TYPE type;
        double position, expected;
    };
    // The period is 2 s. Looping maps 2.5 to 0.5 and −0.5 to 1.5; once clamps to [0, 2]; ping-pong
    // runs back from 2, so 2.5 gives 1.5, and 4.5, a full 4 s forward-and-back later, gives 0.5.
    const Case cases[] = {
        {D3DXPLAY_LOOP, 0.5, 0.5},     {D3DXPLAY_LOOP, 2.5, 0.5},     {D3DXPLAY_LOOP, 4.0, 0.0},
        {D3DXPLAY_LOOP, -0.5, 1.5},    {D3DXPLAY_ONCE, 2.5, 2.0},     {D3DXPLAY_ONCE, 1.25, 1.25},
        {D3DXPLAY_ONCE, -1.0, 0.0},    {D3DXPLAY_PINGPONG, 2.5, 1.5}, {D3DXPLAY_PINGPONG, 4.5, 0.5},
    };
    for (const Case& c : cases) {
        SetPtr<ID3DXKeyframedAnimationSet> set(new ID3DXKeyframedAnimationSet(two_bone_set(), c.type));
        EXPECT_NEAR(set->GetPeriodicPosition(c.position), c.expected, 1e-12) << c.type << " at " << c.position;
    }
    // A set without time has nothing to wrap.
    XAnimationSetData still = two_bone_set();
    // One key per channel leaves the set with a period of 0.
    for (auto& a : still.animations) a.translation_keys.resize(1), a.rotation_keys.resize(1), a.scale_keys.resize(1);
    SetPtr<ID3DXKeyframedAnimationSet> set(new ID3DXKeyframedAnimationSet(still));
    EXPECT_EQ(set->GetPeriodicPosition(3.0), 0.0);
}

TEST(KeyframedSet, UnsortedAndBrokenKeysAreTamed) {
    XAnimationSetData data = two_bone_set();
    auto& keys = data.animations[0].translation_keys;
    // Keys out of time order must be sorted by the set.
    std::swap(keys[0], keys[2]);
    // A key at NaN time must not reach the samples.
    keys.push_back({std::nan(""), {99, 99, 99}});
    data.ticks_per_second = -5;  // unusable: the file's default rate
    SetPtr<ID3DXKeyframedAnimationSet> set(new ID3DXKeyframedAnimationSet(data));
    D3DXVECTOR3 t;
    // At 4800 ticks per second, 100 / 4800 s is tick 100, A's key with x = 10 and y = 0.
    set->GetSRT(100.0 / 4800.0, 0, nullptr, nullptr, &t);
    EXPECT_NEAR(t.x, 10.0f, 1e-4);
    EXPECT_NEAR(t.y, 0.0f, 1e-4);
}

TEST(CompressedSet, StaysWithinTheStatedToleranceAndSavesMemory) {
    SetPtr<ID3DXKeyframedAnimationSet> keyed(new ID3DXKeyframedAnimationSet(dense_clip(12, 20.0)));
    std::unique_ptr<CompressedAnimationData> data;
    // Lossiness 0.5, the same value the tolerance below is computed for.
    ASSERT_EQ(keyed->Compress(D3DXCOMPRESS_DEFAULT, 0.5f, &data), S_OK);
    ID3DXCompressedAnimationSet* raw = nullptr;
    // No callback keys and no key array.
    ASSERT_EQ(D3DXCreateCompressedAnimationSet(keyed->GetName(), keyed->GetSourceTicksPerSecond(),
                                               keyed->GetPlaybackType(), data.get(), 0, nullptr, &raw),
              S_OK);
    SetPtr<ID3DXCompressedAnimationSet> packed(raw);
    EXPECT_DOUBLE_EQ(packed->GetPeriod(), keyed->GetPeriod());
    EXPECT_STREQ(packed->GetName(), "Dense");

    // The per-channel error bounds the packing must keep for this set at lossiness 0.5.
    const CompressionTolerance tol = compression_tolerance(*keyed, 0.5f);
    EXPECT_GT(tol.translation, 0.0f);
    float worst_rotation = 0, worst_translation = 0, worst_scale = 0;
    for (unsigned a = 0; a < keyed->GetNumAnimations(); ++a) {
        const char* name = nullptr;
        packed->GetAnimationNameByIndex(a, &name);
        ASSERT_STREQ(name, ("bone" + std::to_string(a)).c_str());
        for (double p = 0; p <= keyed->GetPeriod(); p += 1.0 / 97.0) {  // between keys too
            D3DXVECTOR3 s0, t0, s1, t1;
            D3DXQUATERNION r0, r1;
            keyed->GetSRT(p, a, &s0, &r0, &t0);
            packed->GetSRT(p, a, &s1, &r1, &t1);
            // Worst error over all animations and sample positions, channel by channel: vector
            // length for translation and scale, rotation_distance for rotation.
            D3DXVECTOR3 dt = t1 - t0, ds = s1 - s0;
            worst_translation = std::max(worst_translation, D3DXVec3Length(&dt));
            worst_scale = std::max(worst_scale, D3DXVec3Length(&ds));
            worst_rotation = std::max(worst_rotation, rotation_distance(r0, r1));
        }
    }
    // Room only for float rounding of the sampling itself.
    EXPECT_LE(worst_rotation, tol.rotation_radians + 2e-5f);
    EXPECT_LE(worst_translation, tol.translation + 1e-5f);
    EXPECT_LE(worst_scale, tol.scale + 1e-6f);
    EXPECT_GT(worst_rotation, 0.0f);  // the clip was really thinned out
    // The packed set must take less than a third of the keyframed set's memory.
    EXPECT_LT(packed->GetMemorySize() * 3, keyed->GetMemorySize());
}

// The keys a packing kept, with the values they were packed to, as a set marked reduced
// within `marked` (negative: unmarked). A one-key channel is written at both ends of its
// source channel, as the character generator writes it.
XAnimationSetData kept_keys(const CompressedAnimationData& packed, const XAnimationSetData& source, float marked) {
    XAnimationSetData set;
    set.name = source.name;
    set.ticks_per_second = source.ticks_per_second;
    for (std::size_t a = 0; a < packed.animations.size(); ++a) {
        const CompressedAnimation& p = packed.animations[a];
        const XAnimationData& from = source.animations[a];
        XAnimationData out;
        out.frame_name = p.name;
        out.keys_reduced_within = marked;
        // Copies each kept key with its packed value. A channel left with one key gets a second
        // key of the same value at the source channel's last time, unless the source ends at or
        // before that key.
        auto copy = [](const PackedChannel& ch, double last_time, auto* keys, auto make) {
            for (std::size_t i = 0; i < ch.key_count(); ++i) {
                float v[4];
                ch.value(i, v);
                keys->push_back({ch.time(i), make(v)});
            }
            if (keys->size() == 1 && last_time > keys->front().time) keys->push_back({last_time, keys->front().value});
        };
        auto vector = [](const float* v) { return D3DXVECTOR3(v[0], v[1], v[2]); };
        copy(p.scale, from.scale_keys.back().time, &out.scale_keys, vector);
        copy(p.rotation, from.rotation_keys.back().time, &out.rotation_keys,
             [](const float* v) { return D3DXQUATERNION(v[0], v[1], v[2], v[3]); });
        copy(p.translation, from.translation_keys.back().time, &out.translation_keys, vector);
        set.animations.push_back(out);
    }
    return set;
}

// Compress failing is recorded as a test failure; callers that need the result assert it is not
// null.
std::unique_ptr<CompressedAnimationData> pack(const XAnimationSetData& data, float lossiness) {
    std::unique_ptr<CompressedAnimationData> out;
    SetPtr<ID3DXKeyframedAnimationSet> keyed(new ID3DXKeyframedAnimationSet(data));
    EXPECT_EQ(keyed->Compress(D3DXCOMPRESS_DEFAULT, lossiness, &out), S_OK);
    return out;
}

// Where two packings differ, key by key and bit for bit; empty when they are the same.
std::string packing_difference(const CompressedAnimationData& a, const CompressedAnimationData& b) {
    // Clips of different length or animation count differ outright.
    if (a.end_ticks != b.end_ticks || a.animations.size() != b.animations.size()) return "different clips";
    for (std::size_t i = 0; i < a.animations.size(); ++i) {
        const CompressedAnimation &x = a.animations[i], &y = b.animations[i];
        const PackedChannel* channels[][2] = {{&x.scale, &y.scale}, {&x.rotation, &y.rotation},
                                              {&x.translation, &y.translation}};
        for (const auto& c : channels) {
            // The message gives b's key count first, then a's.
            if (c[0]->key_count() != c[1]->key_count())
                return x.name + ": " + std::to_string(c[1]->key_count()) + " keys, not " +
                       std::to_string(c[0]->key_count());
            for (std::size_t k = 0; k < c[0]->key_count(); ++k) {
                float u[4] = {}, v[4] = {};
                c[0]->value(k, u);
                c[1]->value(k, v);
                const float tu = c[0]->time(k), tv = c[1]->time(k);
                // memcmp compares bit patterns, so 0 against −0, or two different NaNs, count as a
                // difference where == would not.
                if (std::memcmp(&tu, &tv, sizeof tu) != 0 || std::memcmp(u, v, sizeof u) != 0)
                    return x.name + ": key " + std::to_string(k) + " differs";
            }
        }
    }
    return {};
}

// Total rotation keys over all animations, the measure a second reduction must shrink.
std::size_t rotation_keys(const CompressedAnimationData& data) {
    std::size_t n = 0;
    for (const CompressedAnimation& a : data.animations) n += a.rotation.key_count();
    return n;
}

// Keys that a packing kept, read back marked with its lossiness (as the character file
// holds them), pack into exactly that packing again; reduced a second time they would lose
// keys whose reason lay between them. A marker that does not cover the packing's
// lossiness changes nothing.
TEST(CompressedSet, KeysMarkedReducedArePackedAsTheyAre) {
    const XAnimationSetData dense = dense_clip(6, 20.0);
    const std::unique_ptr<CompressedAnimationData> reference = pack(dense, 0.5f);
    ASSERT_NE(reference, nullptr);

    struct Case {
        const char* what;
        float marked, packed_with;
        bool as_they_are;
    };
    // A marker at or below the lossiness used covers it and the keys pass through unchanged; a
    // coarser marker, or none, means reducing them again, which must give the same as reducing the
    // unmarked keys.
    const Case cases[] = {
        {"reduced with the lossiness it is packed with", 0.5f, 0.5f, true},
        {"reduced more finely than it is packed", 0.25f, 0.5f, true},
        {"reduced more coarsely than it is packed", 0.5f, 0.25f, false},
        {"unmarked", -1.0f, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CompressedAnimationData> packed = pack(kept_keys(*reference, dense, c.marked), c.packed_with);
        ASSERT_NE(packed, nullptr);
        if (c.as_they_are) {
            EXPECT_EQ(packing_difference(*reference, *packed), "");
        } else {
            // Reference for the cases that reduce again: the same kept keys, unmarked.
            const std::unique_ptr<CompressedAnimationData> unmarked = pack(kept_keys(*reference, dense, -1.0f), c.packed_with);
            EXPECT_EQ(packing_difference(*unmarked, *packed), "");
        }
    }
    EXPECT_LT(rotation_keys(*pack(kept_keys(*reference, dense, -1.0f), 0.5f)), rotation_keys(*reference))
        << "reducing the kept keys again should lose some";

    // A marked file that holds every sampled key keeps every one.
    XAnimationSetData marked_dense = dense;
    // Every source key marked as already reduced at 0.5.
    for (XAnimationData& a : marked_dense.animations) a.keys_reduced_within = 0.5f;
    const std::unique_ptr<CompressedAnimationData> all = pack(marked_dense, 0.5f);
    for (std::size_t a = 0; a < dense.animations.size(); ++a) {
        EXPECT_EQ(all->animations[a].rotation.key_count(), dense.animations[a].rotation_keys.size());
        EXPECT_EQ(all->animations[a].scale.key_count(), 1u) << "a channel of one value keeps one key";
    }
}

TEST(CompressedSet, CallbackKeysAreFoundAheadOfAPosition) {
    SetPtr<ID3DXKeyframedAnimationSet> keyed(new ID3DXKeyframedAnimationSet(two_bone_set()));
    std::unique_ptr<CompressedAnimationData> data;
    ASSERT_EQ(keyed->Compress(D3DXCOMPRESS_DEFAULT, 0.5f, &data), S_OK);
    int first = 1, second = 2;
    const double p = keyed->GetPeriod() * keyed->GetSourceTicksPerSecond();  // 200 ticks
    // The 200-tick key comes first, then one at 0.6502 of it, about 130 ticks; the search must
    // still find them in time order.
    D3DXKEY_CALLBACK keys[2] = {{static_cast<float>(p), &second}, {static_cast<float>(p * 0.6502), &first}};
    ID3DXCompressedAnimationSet* raw = nullptr;
    // At 100 ticks per second the keys lie at 2 s and about 1.3 s of a looping 2 s clip.
    ASSERT_EQ(D3DXCreateCompressedAnimationSet("Clip", 100.0, D3DXPLAY_LOOP, data.get(), 2, keys, &raw), S_OK);
    SetPtr<ID3DXCompressedAnimationSet> set(raw);
    ASSERT_EQ(set->GetNumCallbackKeys(), 2u);

    struct Case {
        double from;
        unsigned flags;
        double at;
        int* data;
    };
    // Read back from the float key, so comparisons use the stored time rather than exactly 1.3004.
    const double k = keys[1].Time / 100.0;  // seconds of the first key, as stored
    // Without the flag a key exactly at the start position is found; with it the search moves on,
    // past the period into the next loop. From 5.5, position 1.5 of the third pass, the next key
    // is that pass's 2 s key at 6.0.
    const Case cases[] = {
        {0.0, 0, k, &first},
        {k, 0, k, &first},
        {k, D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION, 2.0, &second},
        {2.0, D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION, 2.0 + k, &first},  // the next pass of the loop
        {5.5, 0, 6.0, &second},
    };
    for (const Case& c : cases) {
        double at = -1;
        void* found = nullptr;
        ASSERT_EQ(set->GetCallback(c.from, c.flags, &at, &found), S_OK) << c.from;
        EXPECT_NEAR(at, c.at, 1e-9) << c.from;
        EXPECT_EQ(found, c.data) << c.from;
    }
}

}  // namespace
