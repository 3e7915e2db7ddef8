// The controller over the two-bone set: track mixing, keyed events and the factory.
#include <gtest/gtest.h>

#include <map>

#include "framework/animation/animation_controller.h"
#include "tests/framework/animation/two_bone_set.h"

namespace {

// Owns three named frame matrices and a controller built over the two-bone set. The lookup lambda
// captures this, so a Rig must not be copied or moved; std::map keeps element addresses stable, so
// the pointers handed out stay valid while entries are added.
struct Rig {
    std::map<std::string, D3DXMATRIX> frames;
    ID3DXAnimationController* controller = nullptr;
    ID3DXAnimationSet* set = nullptr;

    Rig() {
        // A starts at y = 7 and B at y = 2; Unanimated has no animation in the set and keeps its
        // identity matrix.
        D3DXMatrixTranslation(&frames["A"], 0, 7, 0);
        D3DXMatrixTranslation(&frames["B"], 0, 2, 0);
        D3DXMatrixIdentity(&frames["Unanimated"]);
        // Names the caller does not hold get nullptr from the lookup.
        controller = create_animation_controller({two_bone_set()}, [this](const std::string& name) {
            auto it = frames.find(name);
            return it == frames.end() ? nullptr : &it->second;
        });
        // GetAnimationSet adds a reference, released in the destructor before the controller
        // itself.
        controller->GetAnimationSet(0, &set);
    }
    ~Rig() {
        set->Release();
        controller->Release();
    }
    // Both tracks hold the set, frozen (speed 0) at the given positions.
    void two_tracks(double p0, float w0, double p1, float w1) {
        // Only tracks 0 and 1 exist; SetTrackEnable(2, ...) is rejected in a later test.
        for (unsigned k = 0; k < 2; ++k) {
            controller->SetTrackAnimationSet(k, set);
            controller->SetTrackEnable(k, 1);
            controller->SetTrackSpeed(k, 0.0f);
        }
        controller->SetTrackPosition(0, p0);
        controller->SetTrackWeight(0, w0);
        controller->SetTrackPosition(1, p1);
        controller->SetTrackWeight(1, w1);
    }
    // _41 is the x translation of A's matrix, which the set moves from 0 at 0 s to 10 at 1 s.
    float ax() { return frames["A"]._41; }
    D3DXTRACK_DESC desc(unsigned track) {
        D3DXTRACK_DESC d;
        controller->GetTrackDesc(track, &d);
        return d;
    }
    // Moves the controller's clock to absolute time t from wherever it stands; an earlier t would
    // pass a negative step.
    void advance_to(double t) { controller->AdvanceTime(t - controller->GetTime(), nullptr); }
};

TEST(AnimationController, FactoryLeavesTracksIdleWithTheFirstSetOnTrackZero) {
    Rig rig;
    ASSERT_NE(rig.controller, nullptr);
    EXPECT_EQ(rig.controller->GetNumAnimationSets(), 1u);
    ID3DXAnimationSet* on_track = nullptr;
    rig.controller->GetTrackAnimationSet(0, &on_track);
    EXPECT_EQ(on_track, rig.set);
    // GetTrackAnimationSet added a reference, released here.
    on_track->Release();
    // Both tracks start disabled, which is why the AdvanceTime below leaves A at y = 7.
    EXPECT_FALSE(rig.desc(0).Enable);
    EXPECT_FALSE(rig.desc(1).Enable);
    // Nothing plays: the frames keep their matrices.
    rig.controller->AdvanceTime(0.5, nullptr);
    EXPECT_EQ(rig.frames["A"]._42, 7.0f);
    // An empty list of sets yields no controller.
    EXPECT_EQ(create_animation_controller({}, nullptr), nullptr);
}

TEST(AnimationController, ChannelsWithoutKeysHoldTheFramesOwnValue) {
    XAnimationSetData data = two_bone_set();
    data.animations[1].translation_keys.clear();  // B: rotation and scale only
    D3DXMATRIX b;
    D3DXMatrixTranslation(&b, 4, 5, 6);
    ID3DXAnimationController* c =
        create_animation_controller({data}, [&](const std::string& n) { return n == "B" ? &b : nullptr; });
    // After 1 s B's keys give scale 2 and 20 degrees, while x and z stay at the frame's own 4 and
    // 6 because its translation keys are gone.
    c->SetTrackEnable(0, 1);
    c->AdvanceTime(1.0, nullptr);
    EXPECT_NEAR(b._41, 4.0f, 1e-5);
    EXPECT_NEAR(b._43, 6.0f, 1e-5);
    EXPECT_NEAR(b._11, 2.0f * std::cos(20 * D3DX_PI / 180), 1e-4);  // scale 2, 20 degrees about y
    c->Release();
}

TEST(AnimationController, MixesTracksByWeight) {
    struct Case {
        float w0, w1;
        float expected_x;
    };
    // Track 0 at 0 s gives x = 0, track 1 at 1 s gives x = 10. Weights are normalised.
    const Case cases[] = {{1, 0, 0}, {0, 1, 10}, {0.25f, 0.75f, 7.5f}, {1, 3, 7.5f}, {0.5f, 0.5f, 5}, {0, 0, 5}};
    // {1, 3} normalises to 0.25 and 0.75, giving 0.75 × 10 = 7.5; {0, 0} gives the plain average 5
    // rather than a division by zero.
    for (const Case& c : cases) {
        Rig rig;
        rig.two_tracks(0.0, c.w0, 1.0, c.w1);
        // A zero step still writes the frozen tracks into the frames.
        rig.controller->AdvanceTime(0.0, nullptr);
        EXPECT_NEAR(rig.ax(), c.expected_x, 1e-4) << c.w0 << " / " << c.w1;
    }
    // Rotation mixes along the arc: 10 and 20 degrees of B at equal weight give 15.
    Rig rig;
    rig.two_tracks(0.0, 1, 1.0, 1);
    rig.controller->AdvanceTime(0.0, nullptr);
    D3DXVECTOR3 s, t;
    D3DXQUATERNION r;
    D3DXMatrixDecompose(&s, &r, &t, &rig.frames["B"]);
    EXPECT_NEAR(rotation_distance(r, rotation_y(15)), 0.0f, 1e-3);
    // Scale is mixed as well: 1 at 0 s and 2 at 1 s give 1.5.
    EXPECT_NEAR(s.x, 1.5f, 1e-4);
}

TEST(AnimationController, KeyedWeightMovesOverItsDuration) {
    struct Case {
        D3DXTRANSITION_TYPE transition;
        double at;
        float weight;
    };
    // Keyed from 0.2 to 1.0, starting at 1 s, over 2 s.
    const Case cases[] = {
        {D3DXTRANSITION_LINEAR, 0.5, 0.2f},          {D3DXTRANSITION_LINEAR, 1.0, 0.2f},
        {D3DXTRANSITION_LINEAR, 1.5, 0.4f},          {D3DXTRANSITION_LINEAR, 2.0, 0.6f},
        {D3DXTRANSITION_LINEAR, 3.0, 1.0f},          {D3DXTRANSITION_LINEAR, 5.0, 1.0f},
        {D3DXTRANSITION_EASEINEASEOUT, 1.0, 0.2f},   {D3DXTRANSITION_EASEINEASEOUT, 1.5, 0.325f},
        {D3DXTRANSITION_EASEINEASEOUT, 2.0, 0.6f},   {D3DXTRANSITION_EASEINEASEOUT, 2.5, 0.875f},
        {D3DXTRANSITION_EASEINEASEOUT, 3.0, 1.0f},
    };
    // Linear at 1.5 s is a quarter of the way: 0.2 + 0.8 × 0.25 = 0.4. Ease-in-ease-out follows
    // 3u² − 2u³, which at u = 0.25 is 0.15625, so 0.2 + 0.8 × 0.15625 = 0.325. The event counts
    // until its end at 3 s and is then removed.
    for (const Case& c : cases) {
        Rig rig;
        rig.controller->SetTrackWeight(0, 0.2f);
        ASSERT_NE(rig.controller->KeyTrackWeight(0, 1.0f, 1.0, 2.0, c.transition), 0u);
        rig.advance_to(c.at);
        EXPECT_NEAR(rig.desc(0).Weight, c.weight, 1e-5) << c.transition << " at " << c.at;
        EXPECT_EQ(rig.controller->GetNumTrackEvents(0), c.at >= 3.0 ? 0u : 1u);
    }
    // The same path whether reached in one step or many.
    Rig rig;
    rig.controller->SetTrackWeight(0, 0.2f);
    rig.controller->KeyTrackWeight(0, 1.0f, 1.0, 2.0, D3DXTRANSITION_EASEINEASEOUT);
    // Twenty-five steps of 0.1 s reach 2.5 s, where the ease gives 0.875; 1e-4 allows for the
    // summed steps.
    for (int i = 0; i < 25; ++i) rig.controller->AdvanceTime(0.1, nullptr);
    EXPECT_NEAR(rig.desc(0).Weight, 0.875f, 1e-4);
}

TEST(AnimationController, KeyedDisableStopsTheTrackAndItsOutput) {
    Rig rig;
    rig.controller->SetTrackEnable(0, 1);
    rig.controller->KeyTrackEnable(0, 0, 0.5);
    rig.advance_to(0.4);
    EXPECT_TRUE(rig.desc(0).Enable);
    // At 0.4 s A is 0.4 of the way from 0 to 10.
    EXPECT_NEAR(rig.ax(), 4.0f, 1e-4);
    rig.advance_to(0.5);
    EXPECT_FALSE(rig.desc(0).Enable);
    const double position = rig.desc(0).Position;
    const float x = rig.ax();
    rig.advance_to(1.5);
    // Once disabled the track neither advances its position nor changes the frame.
    EXPECT_EQ(rig.desc(0).Position, position);
    EXPECT_EQ(rig.ax(), x);
}

TEST(AnimationController, SpeedMovesThePositionAndZeroFreezes) {
    struct Case {
        float speed;
        double after, position;
    };
    // Each case runs its time in four equal steps from position 0.25: speed 2 for 0.25 s adds 0.5,
    // speed −1 for 0.5 s ends at −0.25, and speed 0 stays put.
    const Case cases[] = {{0.0f, 1.0, 0.25}, {1.0f, 0.5, 0.75}, {2.0f, 0.25, 0.75}, {-1.0f, 0.5, -0.25}};
    for (const Case& c : cases) {
        Rig rig;
        rig.controller->SetTrackEnable(0, 1);
        rig.controller->SetTrackPosition(0, 0.25);
        rig.controller->SetTrackSpeed(0, c.speed);
        for (int i = 0; i < 4; ++i) rig.controller->AdvanceTime(c.after / 4, nullptr);
        EXPECT_NEAR(rig.desc(0).Position, c.position, 1e-9) << c.speed;
        // A loop shows the wrapped position: x at 1.75 s (from -0.25) is 10.
        D3DXVECTOR3 t;
        // The set's own sample at the wrapped position is what the frame must show.
        rig.set->GetSRT(rig.set->GetPeriodicPosition(c.position), 0, nullptr, nullptr, &t);
        EXPECT_NEAR(rig.ax(), t.x, 1e-4);
    }
    // A keyed speed ramp 0 -> 1 over 1 s covers half a second of the clip.
    Rig rig;
    rig.controller->SetTrackEnable(0, 1);
    rig.controller->SetTrackSpeed(0, 0.0f);
    rig.controller->KeyTrackSpeed(0, 1.0f, 0.0, 1.0, D3DXTRANSITION_LINEAR);
    for (int i = 0; i < 10; ++i) rig.controller->AdvanceTime(0.1, nullptr);
    EXPECT_NEAR(rig.desc(0).Position, 0.5, 1e-6);
}

TEST(AnimationController, UnkeyAllLeavesValuesWhereTheyAre) {
    Rig rig;
    rig.controller->SetTrackWeight(1, 1.0f);
    rig.controller->KeyTrackWeight(1, 0.0f, 0.0, 1.0, D3DXTRANSITION_LINEAR);
    rig.controller->KeyTrackEnable(1, 1, 2.0);
    rig.advance_to(0.25);
    // Removing the events freezes the weight at the 0.75 the ramp had reached and drops the enable
    // keyed for 2 s, so track 1, never enabled, stays disabled.
    ASSERT_EQ(rig.controller->UnkeyAllTrackEvents(1), S_OK);
    EXPECT_EQ(rig.controller->GetNumTrackEvents(1), 0u);
    rig.advance_to(3.0);
    EXPECT_NEAR(rig.desc(1).Weight, 0.75f, 1e-6);
    EXPECT_FALSE(rig.desc(1).Enable);
}

TEST(AnimationController, SetsAndTracksKeepTheirReferences) {
    Rig rig;
    ASSERT_EQ(rig.controller->UnregisterAnimationSet(rig.set), S_OK);
    EXPECT_EQ(rig.controller->GetNumAnimationSets(), 0u);
    // A second unregister of the same set fails.
    EXPECT_NE(rig.controller->UnregisterAnimationSet(rig.set), S_OK);
    // Still on track 0 and still held by the rig: playing it is safe.
    rig.controller->SetTrackEnable(0, 1);
    rig.controller->AdvanceTime(1.0, nullptr);
    // With no sets registered the track still plays: x = 10 at 1 s.
    EXPECT_NEAR(rig.ax(), 10.0f, 1e-4);
    ASSERT_EQ(rig.controller->RegisterAnimationSet(rig.set), S_OK);
    // Registering the same set twice is rejected.
    EXPECT_NE(rig.controller->RegisterAnimationSet(rig.set), S_OK);
    ID3DXAnimationSet* by_name = nullptr;
    ASSERT_EQ(rig.controller->GetAnimationSetByName("Clip", &by_name), S_OK);
    EXPECT_EQ(by_name, rig.set);
    by_name->Release();
    // Track 2 is beyond the two tracks; keying track 5 returns 0 as its event handle.
    EXPECT_EQ(rig.controller->SetTrackEnable(2, 1), E_INVALIDARG);
    EXPECT_EQ(rig.controller->KeyTrackWeight(5, 1, 0, 1, D3DXTRANSITION_LINEAR), 0u);
}

}  // namespace
