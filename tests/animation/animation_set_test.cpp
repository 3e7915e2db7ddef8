// Keyframed and compressed animation sets against a set with known keys.
#include <gtest/gtest.h>

#include <memory>

#include "framework/animation_set_compressed.h"
#include "framework/animation_set_keyframed.h"
#include "tests/animation/dense_clip.h"
#include "tests/animation/two_bone_set.h"

namespace {

// Animation sets end with Release rather than delete, so each smart pointer drops the one
// reference the test holds.
struct SetDeleter {
    void operator()(ID3DXAnimationSet* s) const { s->Release(); }
};
template <typename T>
using SetPtr = std::unique_ptr<T, SetDeleter>;

TEST(KeyframedSet, SamplesKeysAndBetweenKeys) {
    // The cases below expect two_bone_set to last 2 s and hold two animations, A and B, with B
    // found by name.
    SetPtr<ID3DXKeyframedAnimationSet> set(new ID3DXKeyframedAnimationSet(two_bone_set()));
    EXPECT_DOUBLE_EQ(set->GetPeriod(), 2.0);
    EXPECT_EQ(set->GetNumAnimations(), 2u);
    // Starting at 9 shows that the lookup really wrote the index.
    unsigned index = 9;
    ASSERT_EQ(set->GetAnimationIndexByName("B", &index), S_OK);
    EXPECT_EQ(index, 1u);

    struct Case {
        double position;
        D3DXVECTOR3 a_translation;
        float a_degrees, b_degrees, b_scale;
    };
    // Between keys the expected values are linear: at 0.5 s A's translation is halfway from (0, 0,
    // 0) to (10, 0, 0), and its rotation a quarter of the way to 90 degrees.
    const Case cases[] = {
        {0.0, {0, 0, 0}, 0, 10, 1},       // first key
        {0.5, {5, 0, 0}, 22.5f, 15, 1.5f},  // between keys
        {1.0, {10, 0, 0}, 45, 20, 2},     // a key of A only; B halfway the short way round
        {1.5, {10, 10, 0}, 67.5f, 25, 2.5f},
        {2.0, {10, 20, 0}, 90, 30, 3},    // last key
        {-1.0, {0, 0, 0}, 0, 10, 1},      // before the first key: held
        {7.0, {10, 20, 0}, 90, 30, 3},    // after the last key: held
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        D3DXVECTOR3 s, t;
        D3DXQUATERNION r;
        ASSERT_EQ(set->GetSRT(c.position, 0, &s, &r, &t), S_OK);
        EXPECT_NEAR(t.x, c.a_translation.x, 1e-4);
        EXPECT_NEAR(t.y, c.a_translation.y, 1e-4);
        // Rotations are compared by their distance, within 1e-3, rather than component by
        // component.
        EXPECT_NEAR(rotation_distance(r, rotation_y(c.a_degrees)), 0.0f, 1e-3);
        ASSERT_EQ(set->GetSRT(c.position, 1, &s, &r, &t), S_OK);
        EXPECT_NEAR(rotation_distance(r, rotation_y(c.b_degrees)), 0.0f, 1e-3);
        EXPECT_NEAR(s.y, c.b_scale, 1e-4);
        // B's translation is expected to hold y at 2 throughout.
        EXPECT_NEAR(t.y, 2.0f, 1e-6);
    }
    // With only two animations, index 2 is refused even when the outputs are null.
    EXPECT_EQ(set->GetSRT(0.0, 2, nullptr, nullptr, nullptr), E_INVALIDARG);
}

TEST(KeyframedSet, PeriodicPositionByPlaybackType) {
    struct Case {
        D3DXPLAYBACK_TYPE type;
        double position, expected;
    };
    // With a 2 s period, looping wraps 2.5 to 0.5 and -0.5 to 1.5, and once clamps to 0 .. 2.
    // Ping-pong runs backward on odd passes, so 2.5 gives 1.5 and 4.5 gives 0.5.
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
    // One key per track leaves the set no duration, so every position maps to 0.
    for (auto& a : still.animations) a.translation_keys.resize(1), a.rotation_keys.resize(1), a.scale_keys.resize(1);
    SetPtr<ID3DXKeyframedAnimationSet> set(new ID3DXKeyframedAnimationSet(still));
    EXPECT_EQ(set->GetPeriodicPosition(3.0), 0.0);
}

TEST(KeyframedSet, UnsortedAndBrokenKeysAreTamed) {
    XAnimationSetData data = two_bone_set();
    auto& keys = data.animations[0].translation_keys;
    // The first and third translation keys are swapped and a key at NaN is added; the expected
    // values need the keys sorted and the NaN key dropped.
    std::swap(keys[0], keys[2]);
    keys.push_back({std::nan(""), {99, 99, 99}});
    data.ticks_per_second = -5;  // unusable: the file's default rate
    SetPtr<ID3DXKeyframedAnimationSet> set(new ID3DXKeyframedAnimationSet(data));
    D3DXVECTOR3 t;
    // At 4800 ticks a second, the key at tick 100 falls at 100/4800 s, where A's translation is
    // expected at (10, 0, 0).
    set->GetSRT(100.0 / 4800.0, 0, nullptr, nullptr, &t);
    EXPECT_NEAR(t.x, 10.0f, 1e-4);
    EXPECT_NEAR(t.y, 0.0f, 1e-4);
}

TEST(CompressedSet, StaysWithinTheStatedToleranceAndSavesMemory) {
    SetPtr<ID3DXKeyframedAnimationSet> keyed(new ID3DXKeyframedAnimationSet(dense_clip(12, 20.0)));
    std::unique_ptr<CompressedAnimationData> data;
    ASSERT_EQ(keyed->Compress(D3DXCOMPRESS_DEFAULT, 0.5f, &data), S_OK);
    ID3DXCompressedAnimationSet* raw = nullptr;
    ASSERT_EQ(D3DXCreateCompressedAnimationSet(keyed->GetName(), keyed->GetSourceTicksPerSecond(),
                                               keyed->GetPlaybackType(), data.get(), 0, nullptr, &raw),
              S_OK);
    SetPtr<ID3DXCompressedAnimationSet> packed(raw);
    EXPECT_DOUBLE_EQ(packed->GetPeriod(), keyed->GetPeriod());
    // The compressed set keeps the keyed set's name.
    EXPECT_STREQ(packed->GetName(), "Dense");

    const CompressionTolerance tol = compression_tolerance(*keyed, 0.5f);
    // A positive translation tolerance keeps the bound below from being trivially zero.
    EXPECT_GT(tol.translation, 0.0f);
    float worst_rotation = 0, worst_translation = 0, worst_scale = 0;
    for (unsigned a = 0; a < keyed->GetNumAnimations(); ++a) {
        const char* name = nullptr;
        packed->GetAnimationNameByIndex(a, &name);
        // Names must come through compression in order: bone0, bone1 and so on.
        ASSERT_STREQ(name, ("bone" + std::to_string(a)).c_str());
        for (double p = 0; p <= keyed->GetPeriod(); p += 1.0 / 97.0) {  // between keys too
            D3DXVECTOR3 s0, t0, s1, t1;
            D3DXQUATERNION r0, r1;
            keyed->GetSRT(p, a, &s0, &r0, &t0);
            packed->GetSRT(p, a, &s1, &r1, &t1);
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
    // The packed set must take less than a third of the keyed set's memory.
    EXPECT_LT(packed->GetMemorySize() * 3, keyed->GetMemorySize());
}

TEST(CompressedSet, CallbackKeysAreFoundAheadOfAPosition) {
    SetPtr<ID3DXKeyframedAnimationSet> keyed(new ID3DXKeyframedAnimationSet(two_bone_set()));
    std::unique_ptr<CompressedAnimationData> data;
    ASSERT_EQ(keyed->Compress(D3DXCOMPRESS_DEFAULT, 0.5f, &data), S_OK);
    int first = 1, second = 2;
    const double p = keyed->GetPeriod() * keyed->GetSourceTicksPerSecond();  // 200 ticks
    // The keys are given out of time order: the second at tick 200, the first at 0.6502 x 200 =
    // 130.04, stored as a float.
    D3DXKEY_CALLBACK keys[2] = {{static_cast<float>(p), &second}, {static_cast<float>(p * 0.6502), &first}};
    ID3DXCompressedAnimationSet* raw = nullptr;
    ASSERT_EQ(D3DXCreateCompressedAnimationSet("Clip", 100.0, D3DXPLAY_LOOP, data.get(), 2, keys, &raw), S_OK);
    SetPtr<ID3DXCompressedAnimationSet> set(raw);
    ASSERT_EQ(set->GetNumCallbackKeys(), 2u);

    struct Case {
        double from;
        unsigned flags;
        double at;
        int* data;
    };
    // k is about 1.3004 s, read back from the stored float so that it matches what the set holds.
    const double k = keys[1].Time / 100.0;  // seconds of the first key, as stored
    // From 0 the first key is found at k, and from k it is found again unless excluded, when the
    // key at 2.0 follows. From 2.0 excluded, the search wraps to the next loop. Position 5.5 lies
    // at 1.5 of its pass, past k, so the key at 6.0 comes next.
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
        // ASSERT stops at a failing call, since at and found would then mean nothing.
        ASSERT_EQ(set->GetCallback(c.from, c.flags, &at, &found), S_OK) << c.from;
        EXPECT_NEAR(at, c.at, 1e-9) << c.from;
        EXPECT_EQ(found, c.data) << c.from;
    }
}

}  // namespace
