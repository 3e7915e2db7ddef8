// Root motion of the generated character, loaded and played as the program does, against
// what the generator meant: the translation it gave the root-motion bone over time.
#include <gtest/gtest.h>

#include "app/state_exchange.h"
#include "model/segment_data.h"
#include "framework/animation/animation_set_compressed.h"
#include "framework/formats/xfile/xfile_document.h"
#include "framework/formats/xfile/xfile_reader.h"
#include "model/clip_lossiness.h"
#include "tests/model/character_rig.h"
#include "tests/model/model_fixture.h"
#include "tools/gen_character/clip_key_reduction.h"
#include "tools/gen_character/life_clip.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kTicks = 4800.0;  // the file's ticks a second

class RealCharacter : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_EQ(load_character(App_State, &device, mesh, WOBBLETO_MEDIA_DIR "/Wob_Idles.X"), S_OK);
        ASSERT_NE(mesh.controller, nullptr);
        reset_playback_state();
        use_desktop(1920, 1080);
        App_State.character_mode = 1;
        App_State.stop_character = 0;
        place_at_pixel(960, 600);  // mid-desktop: no margin or top rule reaches it
    }
    // The translation the generator gave the bone of the root-motion animation.
    D3DXVECTOR3 intended(double t) {
        const std::vector<D3DXMATRIX> locals = pose_locals(skeleton, clip.pose_at(t));
        const D3DXMATRIX& m = locals.at(bone);
        return {m._41, m._42, m._43};
    }
    const Skeleton skeleton = build_skeleton();
    const LifeClip clip = build_life_clip(skeleton);
    int bone = -1;
};

TEST_F(RealCharacter, WalkSegmentsMoveAsTheGeneratorMeant) {
    ID3DXAnimationSet* set = nullptr;
    ASSERT_EQ(mesh.controller->GetAnimationSet(0, &set), S_OK);
    const char* name = nullptr;
    ASSERT_EQ(set->GetAnimationNameByIndex(kRootMotionAnimation, &name), S_OK);
    for (int i = 0; i < kFrameCount; ++i)
        if (skeleton.frame(i).name == name) bone = i;
    set->Release();
    ASSERT_GE(bone, 0) << name;

    // Stated tolerance: a frame's root motion within 0.01 units of the generator's
    // (a walk covers about 0.2 units a frame), the whole segment within 0.05 units.
    for (int id : {15, 8, 19}) {
        const ClipSegment* seg = find_clip_segment(clip, id);
        ASSERT_NE(seg, nullptr);
        SCOPED_TRACE(seg->name);
        Segment_data walk;
        walk.segment_id = id;
        walk.start_time = seg->start;
        mesh.PlaySegment(0, &walk, 1, 0.0);
        App_State.frame_time = kFrame;
        update_character(App_State, mesh, kFrame);  // the frame of the switch moves nothing
        D3DXVECTOR3 total(0, 0, 0), expected_total(0, 0, 0), worst(0, 0, 0);
        double worst_length = 0;
        for (double played = kFrame; played < seg->end - seg->transition_out - seg->start; played += kFrame) {
            D3DXTRACK_DESC before;
            mesh.controller->GetTrackDesc(mesh.current_track, &before);
            update_character(App_State, mesh, kFrame);
            D3DXTRACK_DESC after;
            mesh.controller->GetTrackDesc(mesh.current_track, &after);
            D3DXVECTOR3 step = intended(after.Position) - intended(before.Position), expected;
            D3DXVec3TransformNormal(&expected, &step, &mesh.root->TransformationMatrix);
            D3DXVECTOR3 error = mesh.root_motion - expected;
            if (D3DXVec3Length(&error) > worst_length) worst_length = D3DXVec3Length(&error), worst = error;
            total += mesh.root_motion;
            expected_total += expected;
        }
        EXPECT_LT(worst_length, 0.01) << "worst frame off by " << worst.x << ", " << worst.y << ", " << worst.z;
        D3DXVECTOR3 drift = total - expected_total;
        EXPECT_LT(D3DXVec3Length(&drift), 0.05) << "travelled " << total.x << " of " << expected_total.x;
        EXPECT_LT(total.x, -3.0f) << "a walk goes left";
    }
}

// The file holds the keys reduced at build time; the loader must play exactly the clip it
// would have packed from every sampled key (the file as it was before), at every time.
TEST_F(RealCharacter, PlaysTheClipPackedFromEverySampledKey) {
    XFileDocument doc;
    std::string error;
    ASSERT_TRUE(read_x_file(WOBBLETO_MEDIA_DIR "/Wob_Idles.X", &doc, &error)) << error;
    ASSERT_EQ(doc.animation_sets.size(), 1u);
    for (const XAnimationData& a : doc.animation_sets[0].animations)
        EXPECT_EQ(a.keys_reduced_within, kClipLossiness) << a.frame_name << ": not reduced at build time";

    std::unique_ptr<CompressedAnimationData> data = packed_sampled_clip(kClipLossiness, &error);
    ASSERT_NE(data, nullptr) << error;
    ID3DXCompressedAnimationSet* reference = nullptr;
    ASSERT_EQ(D3DXCreateCompressedAnimationSet("Reference", kTicks, D3DXPLAY_LOOP, data.get(), 0, nullptr,
                                               &reference),
              S_OK);
    ID3DXAnimationSet* loaded = nullptr;
    ASSERT_EQ(mesh.controller->GetAnimationSet(0, &loaded), S_OK);
    EXPECT_NE(dynamic_cast<ID3DXCompressedAnimationSet*>(loaded), nullptr);
    EXPECT_EQ(loaded->GetPeriod(), reference->GetPeriod());
    ASSERT_EQ(loaded->GetNumAnimations(), reference->GetNumAnimations());

    // Every sampled key's time and the midpoints between them (keys are 160 ticks apart),
    // and a little past the end.
    const double ticks = reference->GetPeriod() * kTicks;
    std::size_t samples = 0, differing = 0;
    for (unsigned a = 0; a < reference->GetNumAnimations(); ++a) {
        const char *name = nullptr, *reference_name = nullptr;
        loaded->GetAnimationNameByIndex(a, &name);
        reference->GetAnimationNameByIndex(a, &reference_name);
        ASSERT_STREQ(name, reference_name);
        for (double tick = 0; tick <= ticks + 200; tick += 80) {
            const double position = tick / kTicks;
            D3DXVECTOR3 s0, t0, s1, t1;
            D3DXQUATERNION r0, r1;
            reference->GetSRT(position, a, &s0, &r0, &t0);
            loaded->GetSRT(position, a, &s1, &r1, &t1);
            ++samples;
            if (s0 == s1 && t0 == t1 && r0.x == r1.x && r0.y == r1.y && r0.z == r1.z && r0.w == r1.w) continue;
            if (++differing <= 5)
                ADD_FAILURE() << name << " at tick " << tick << ": rotation " << r1.x << " " << r1.y << " " << r1.z
                              << " " << r1.w << " instead of " << r0.x << " " << r0.y << " " << r0.z << " " << r0.w
                              << ", translation " << t1.x << " " << t1.y << " " << t1.z << " instead of " << t0.x
                              << " " << t0.y << " " << t0.z;
        }
    }
    EXPECT_EQ(differing, 0u) << "of " << samples << " samples";
    EXPECT_GT(samples, 100000u);
    loaded->Release();
    reference->Release();
}

}  // namespace
