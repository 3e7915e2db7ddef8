// Clip playback on the character model: starting and refusing clips, root motion,
// the screen test and the walk-off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/state_exchange.h"
#include "model/segment_data.h"
#include "framework/animation/animation_set_compressed.h"
#include "tests/model/character_rig.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr float kStep = kSpeed * kFrame;  // root motion of one frame at full speed

void expect_vec(const D3DXVECTOR3& v, float x, float y, float z, float tol = 1e-3f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

TEST(ClipPlayback, StartsCrossFadeAndSwapTheCurrentTrack) {
    CharacterRig rig;
    Segment_data walk, rise;
    walk.start_time = 2.0;
    walk.transition_out_time = 0.5;
    rise.start_time = 12.0;
    rise.transition_out_time = 0.9;

    // Idle tracks: nothing to refuse.
    EXPECT_EQ(rig.mesh.PlaySegment(0, &walk, 0, 0.3), 1);
    EXPECT_DOUBLE_EQ(rig.mesh.transition_time, 0.3);  // no current segment: the given time
    EXPECT_EQ(rig.mesh.current_track, 1u);
    EXPECT_EQ(rig.mesh.current_segment, &walk);
    EXPECT_TRUE(rig.desc(1).Enable);
    EXPECT_DOUBLE_EQ(rig.desc(1).Position, 2.0);
    for (int i = 0; i < 30; ++i) rig.frame();  // 0.5 s: the fade is over
    EXPECT_FALSE(rig.desc(0).Enable);
    EXPECT_NEAR(rig.desc(1).Weight, 1.0f, 1e-6);

    // One track playing: the next segment cross-fades over the time of the one it leaves.
    EXPECT_EQ(rig.mesh.PlaySegment(0, &rise, 0, 0.3), 1);
    EXPECT_DOUBLE_EQ(rig.mesh.transition_time, 0.5);
    EXPECT_EQ(rig.mesh.current_track, 0u);
    rig.frame();
    EXPECT_TRUE(rig.desc(0).Enable && rig.desc(1).Enable);
    EXPECT_NEAR(rig.desc(0).Weight + rig.desc(1).Weight, 1.0f, 1e-5);

    // A cross-fade runs: refused, the outgoing track fades out over 0.8 s, the time is
    // still taken from the segment being left.
    EXPECT_EQ(rig.mesh.PlaySegment(0, &walk, 0, 0.3), 0);
    EXPECT_DOUBLE_EQ(rig.mesh.transition_time, 0.9);
    EXPECT_EQ(rig.mesh.current_track, 0u);
    EXPECT_EQ(rig.mesh.current_segment, &rise);
    const double refused_at = rig.mesh.anim_time;
    while (rig.mesh.anim_time < refused_at + 0.8 - 1e-9) {
        EXPECT_TRUE(rig.desc(1).Enable);
        rig.frame();
    }
    EXPECT_FALSE(rig.desc(1).Enable);
    EXPECT_NEAR(rig.desc(1).Weight, 0.0f, 1e-6);
    EXPECT_NEAR(rig.desc(1).Speed, 0.0f, 1e-6);

    // Forced: starts at once whatever runs, with the given time.
    EXPECT_EQ(rig.mesh.PlaySegment(0, &walk, 0, 0.3), 1);
    EXPECT_EQ(rig.mesh.current_track, 1u);
    EXPECT_EQ(rig.mesh.PlaySegment(0, &rise, 1, 0.25), 1);
    EXPECT_DOUBLE_EQ(rig.mesh.transition_time, 0.25);
    EXPECT_EQ(rig.mesh.current_track, 0u);
    EXPECT_EQ(rig.mesh.current_segment, &rise);
    EXPECT_DOUBLE_EQ(rig.desc(0).Position, 12.0);
}

TEST(ClipPlayback, PlayClipRefusesWithAShortFade) {
    CharacterRig rig;
    Segment_data s;
    EXPECT_EQ(rig.mesh.PlayClip(0, 1.0, 0.5, 0, nullptr), 1);
    EXPECT_EQ(rig.mesh.PlayClip(0, 4.0, 0.5, 0, &s), 1);  // only one track was on
    EXPECT_EQ(rig.mesh.current_segment, &s);
    rig.frame();
    EXPECT_EQ(rig.mesh.PlayClip(0, 7.0, 0.6, 0, nullptr), 0);
    EXPECT_DOUBLE_EQ(rig.mesh.transition_time, 0.6);
    EXPECT_EQ(rig.mesh.current_segment, &s);
    const double refused_at = rig.mesh.anim_time;
    rig.frame(0.1);
    EXPECT_TRUE(rig.desc(1).Enable);
    rig.frame(refused_at + 0.2 - rig.mesh.anim_time);
    EXPECT_FALSE(rig.desc(1).Enable);
    EXPECT_TRUE(rig.desc(0).Enable);
    EXPECT_EQ(rig.mesh.PlayClip(0, 7.0, 0.6, 1, nullptr), 1);
    EXPECT_EQ(rig.mesh.current_segment, nullptr);
}

TEST(ClipPlayback, TrackPeriodAndPosition) {
    CharacterRig rig;
    EXPECT_DOUBLE_EQ(rig.mesh.TrackPeriod(0), 30.0);  // the factory's set waits on track 0
    EXPECT_EQ(rig.mesh.TrackPeriod(1), 0.0);
    EXPECT_EQ(rig.mesh.TrackPosition(1), 0.0);  // no set: no place in a period
    rig.mesh.PlayClip(0, 29.5, 0.0, 1, nullptr);
    for (int i = 0; i < 60; ++i) rig.frame();
    EXPECT_NEAR(rig.mesh.TrackPosition(1), 0.5, 1e-6);
    EXPECT_NEAR(rig.desc(1).Position, 30.5, 1e-6);
    EXPECT_NEAR(rig.mesh.anim_time, 1.0, 1e-9);
}

TEST(RootMotion, ConstantSpeedGivesConstantMotionPerFrame) {
    struct Case {
        float root_yaw_degrees;
        D3DXVECTOR3 per_frame;
    };
    // Animation space -x; the root's rotation turns it (a direction transform only).
    const Case cases[] = {{0, {-kStep, 0, 0}}, {90, {0, 0, kStep}}, {180, {kStep, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root_yaw_degrees);
        CharacterRig rig;
        D3DXMatrixRotationY(&rig.root_frame.TransformationMatrix, c.root_yaw_degrees * D3DX_PI / 180);
        rig.root_frame.TransformationMatrix._41 = 300;  // a translation must not leak in
        rig.mesh.PlayClip(0, 1.0, 0.0, 1, nullptr);
        rig.frame();
        expect_vec(rig.mesh.root_motion, 0, 0, 0);  // the frame of the switch
        for (int i = 0; i < 120; ++i) {
            rig.frame();
            expect_vec(rig.mesh.root_motion, c.per_frame.x, c.per_frame.y, c.per_frame.z, 1e-3f);
        }
    }
}

TEST(RootMotion, TrackSwitchBlendsWithoutAJump) {
    CharacterRig rig;
    rig.mesh.PlayClip(0, 2.0, 0.0, 1, nullptr);  // walking along -x
    for (int i = 0; i < 10; ++i) rig.frame();
    expect_vec(rig.mesh.root_motion, -kStep, 0, 0);

    const double T = 0.5;
    rig.mesh.PlayClip(0, 12.0, T, 1, nullptr);  // rising along +y, from another place of the clip
    App_State.character_view_position.y = 500;    // far from the top of the screen
    double elapsed = 0;
    for (int i = 0; i < 45; ++i) {
        const D3DXTRACK_DESC new_before = rig.desc(0), old_before = rig.desc(1);
        rig.frame();
        App_State.character_view_position.y = 500;
        elapsed += kFrame;
        const D3DXTRACK_DESC new_after = rig.desc(0), old_after = rig.desc(1);
        // Each track's own displacement over the frame (from the clip's straight lines).
        D3DXVECTOR3 d_new(0, i == 0 ? 0.0f : float((new_after.Position - new_before.Position) * kSpeed), 0);
        D3DXVECTOR3 d_old = old_after.Enable
                                ? D3DXVECTOR3(-float((old_after.Position - old_before.Position) * kSpeed), 0, 0)
                                : D3DXVECTOR3(0, 0, 0);
        if (elapsed < T - 1e-9) {
            float f = float(elapsed / T);
            D3DXVECTOR3 expected = d_new * f + d_old * (1 - f);
            expect_vec(rig.mesh.root_motion, expected.x, expected.y, expected.z, 2e-4f);
        } else {
            expect_vec(rig.mesh.root_motion, d_new.x, d_new.y, d_new.z, 2e-4f);
        }
        // Never more than a full step: no jump from the distant place of the new clip.
        EXPECT_LE(D3DXVec3Length(&rig.mesh.root_motion), kStep * 1.001f);
    }
    expect_vec(rig.mesh.root_motion, 0, kStep, 0, 2e-4f);  // the new clip at full speed
}

TEST(RootMotion, TrackStoppedByARefusalMidBlendDoesNotThrowTheCharacter) {
    CharacterRig rig;
    rig.mesh.PlayClip(0, 2.0, 0.0, 1, nullptr);
    for (int i = 0; i < 5; ++i) rig.frame();
    rig.mesh.PlayClip(0, 12.0, 1.0, 0, nullptr);
    rig.frame();
    ASSERT_EQ(rig.mesh.PlayClip(0, 5.0, 1.0, 0, nullptr), 0);  // the walk stops in 0.2 s, the blend runs 1 s
    App_State.character_view_position.y = 500;
    for (int i = 0; i < 60; ++i) {
        rig.frame();
        App_State.character_view_position.y = 500;
        EXPECT_LE(D3DXVec3Length(&rig.mesh.root_motion), kStep * 1.001f) << "frame " << i;
    }
    EXPECT_FALSE(rig.desc(1).Enable);
}

TEST(RootMotion, WrapAroundGivesTheJumpBackOfTheLoop) {
    CharacterRig rig;
    rig.mesh.PlayClip(0, 30.0 - 2.5 * kFrame, 0.0, 1, nullptr);
    App_State.character_position.z = 100;  // room for the jump in depth
    rig.frame();
    rig.frame();
    rig.frame();  // crosses the end of the period
    // From (-100, 105, 100 - z) back to (0, 5, 0) plus half a frame of walking.
    EXPECT_NEAR(rig.mesh.root_motion.x, 100 - kStep / 2, 0.05);
    EXPECT_NEAR(rig.mesh.root_motion.z, -100 + kStep / 2, 0.05);
}

TEST(RootMotion, DepthIsClamped) {
    struct Case {
        float start_z, yaw_degrees;  // yaw 180 turns the clip's +z into -z
        float clamped_z;
        bool clamps;
    };
    const Case cases[] = {{199.95f, 0, 200, true}, {150, 0, 0, false}, {-29.95f, 180, -30, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start_z);
        CharacterRig rig;
        D3DXMatrixRotationY(&rig.root_frame.TransformationMatrix, c.yaw_degrees * D3DX_PI / 180);
        App_State.character_position.z = c.start_z;
        rig.mesh.PlayClip(0, 22.0, 0.0, 1, nullptr);
        rig.frame();
        rig.frame();
        if (c.clamps) {
            EXPECT_EQ(App_State.character_position.z, c.clamped_z);
            EXPECT_EQ(rig.mesh.root_motion.z, 0.0f);
        } else {
            EXPECT_EQ(App_State.character_position.z, c.start_z);
            EXPECT_NEAR(rig.mesh.root_motion.z, kStep, 1e-3);
        }
    }
}

TEST(RootMotion, RulesNearTheTopApplyOnlyInsideTheScreenMargins) {
    struct Case {
        float x, y;
        bool inside;
    };
    // 1024 x 768. The character rises (root motion up) with its view position near the top.
    const Case cases[] = {
        {500, 100, true},    {30, 100, true},    {994, 100, true},  // inside the side margins
        {20, 100, false},    {1004, 100, false},                     // outside them
        {500, 740, true},    {500, 748, false},                      // bottom margin (up 1.7 px a frame)
        {500, -400, true},                                           // far above the top: no bound
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        CharacterRig rig;
        rig.mesh.PlayClip(0, 12.0, 0.0, 1, nullptr);
        rig.frame();
        place_at_pixel(c.x, c.y);
        App_State.character_view_position.y = 100;  // top-of-screen rule armed
        update_character(App_State, rig.mesh, kFrame);
        EXPECT_NEAR(rig.mesh.root_motion.y, c.inside ? 0.0f : kStep, 1e-3);
    }
}

// Runs the walk-off on a desktop of the given width; frames until it ends (0: never).
int walk_off_frames(int width, int height, int segment_id, int mode) {
    CharacterRig rig;
    use_desktop(width, height);
    place_at_pixel(width * 0.5f, height * 0.6f);
    App_State.character_mode = mode;
    Segment_data leap;
    leap.segment_id = segment_id;
    leap.start_time = 10.0;
    rig.mesh.PlaySegment(0, &leap, 1, 0.0);
    for (int i = 1; i <= 3000; ++i) {
        rig.frame(kFrame, true);
        if (i > 2 && rig.mesh.root_motion.y > 0) {
            EXPECT_NEAR(rig.mesh.root_motion.y, kStep * 8, 1e-3) << "walk-off climbs eight times faster";
        }
        if (App_State.stop_character) {
            EXPECT_EQ(App_State.character_mode, 3);
            EXPECT_EQ(App_State.leaving, 0);
            EXPECT_GT(App_State.character_position.y, 70.0f);
            return i;
        }
    }
    return 0;
}

TEST(WalkOff, CompletesOnNarrowAndWideDesktops) {
    EXPECT_GT(walk_off_frames(1024, 768, 23, 4), 0);
    EXPECT_GT(walk_off_frames(1920, 1080, 23, 4), 0);
    EXPECT_GT(walk_off_frames(1280, 1024, 23, 4), 0);
}

TEST(WalkOff, OtherSegmentsAndModesStayBelowTheTop) {
    struct Case {
        int segment_id, mode;
    };
    for (const Case c : {Case{22, 4}, Case{23, 2}}) {
        SCOPED_TRACE(testing::Message() << "segment " << c.segment_id << " mode " << c.mode);
        CharacterRig rig;
        place_at_pixel(512, 400);
        App_State.character_mode = c.mode;
        Segment_data rise;
        rise.segment_id = c.segment_id;
        rise.start_time = 10.0;
        rig.mesh.PlaySegment(0, &rise, 1, 0.0);
        for (int i = 0; i < 600; ++i) rig.frame(kFrame, true);
        EXPECT_FALSE(App_State.stop_character);
        EXPECT_EQ(App_State.character_mode, c.mode);
        EXPECT_LT(App_State.character_view_position.y, 180.0f);
        EXPECT_GT(App_State.character_view_position.y, 178.0f);  // held at the top
    }
}

// The model tells that the walk-off is done; ending the run is the frame code's, so the
// state is left as it was. Height and lift are the playback settings'.
TEST(WalkOff, TheEndIsReportedNotWritten) {
    struct Case {
        bool leaving;
        int segment_id;
        float height;       // world units
        float done_height;  // setting
        float lift;         // setting
        bool completes;
    };
    const PlaybackSettings d = default_playback_settings();
    const Case cases[] = {
        {true, 23, 80, d.walk_off_done_height, d.walk_off_lift, true},
        {true, 23, 60, d.walk_off_done_height, d.walk_off_lift, false},
        {true, 23, 60, 50, 2, true},
        {false, 23, 80, d.walk_off_done_height, d.walk_off_lift, false},
        {true, 22, 80, d.walk_off_done_height, d.walk_off_lift, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.leaving << " " << c.segment_id << " " << c.height << " " << c.done_height);
        CharacterRig rig;  // mode 1, not stopping, leaving
        rig.mesh.playback.walk_off_done_height = c.done_height;
        rig.mesh.playback.walk_off_lift = c.lift;
        Segment_data leap;
        leap.segment_id = c.segment_id;
        leap.start_time = 10.0;  // the clip rises from here
        rig.mesh.PlaySegment(0, &leap, 1, 0.0);

        CharacterFrameInput in;
        in.frame_time = kFrame;
        D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&in.camera.view_matrix, &in.camera.eye_position, &at, &up);
        in.character_position = D3DXVECTOR3(0, c.height, 0);  // above the top, mid-width
        in.view_position_y = 500;
        in.leaving = c.leaving;
        bool completed = false;
        float rise = 0;
        for (int i = 0; i < 4; ++i) {
            const CharacterFrameOutput out = rig.mesh.Update(in);
            completed = completed || out.walk_off_complete;
            rise = std::max(rise, rig.mesh.root_motion.y);
            EXPECT_EQ(out.character_position, in.character_position);
        }
        EXPECT_EQ(completed, c.completes);
        if (c.completes) EXPECT_NEAR(rise, kStep * c.lift, 1e-3);
        EXPECT_EQ(App_State.character_mode, 1);
        EXPECT_EQ(App_State.stop_character, 0);
        EXPECT_EQ(App_State.leaving, 1);
    }
}

TEST(ModelUpdate, ThirdUpdateCopiesThePoseAndTheTopBoneLosesItsTranslation) {
    CharacterRig rig;
    D3DXMATRIX marker;
    D3DXMatrixRotationX(&marker, 0.5f);
    rig.root_frame.pose_local = marker;
    rig.mesh.PlayClip(0, 1.0, 0.0, 1, nullptr);
    rig.frame();
    rig.frame();
    EXPECT_EQ(rig.root_frame.pose_local, marker);
    rig.frame();
    EXPECT_EQ(rig.root_frame.pose_local, rig.root_frame.TransformationMatrix);
    for (const D3DXMATRIX* m : {&rig.top_bone.TransformationMatrix, &rig.top_bone.pose_local}) {
        EXPECT_EQ(m->_41, 0.0f);
        EXPECT_EQ(m->_42, 0.0f);
        EXPECT_EQ(m->_43, 0.0f);
        EXPECT_EQ(m->_44, 1.0f);
    }
    EXPECT_NEAR(rig.mesh.anim_time, 3 * kFrame, 1e-12);
}

TEST(ModelUpdate, EmptyModelUpdatesQuietly) {
    reset_playback_state();
    CCharacterMesh mesh;
    App_State.frame_time = kFrame;
    update_character(App_State, mesh, kFrame);
    EXPECT_EQ(mesh.PlayClip(0, 1.0, 0.3, 0, nullptr), 1);
    EXPECT_EQ(mesh.TrackPeriod(0), 0.0);
    EXPECT_EQ(mesh.TrackPosition(0), 0.0);
    EXPECT_EQ(mesh.root_motion, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(compress_first_animation_set(mesh), S_FALSE);
}

TEST(FirstSetCompression, ReplacesSetZeroWithTheClipsCallbackKeys) {
    XAnimationSetData other = walking_clip();
    other.name = "Other";
    CharacterRig rig;
    rig.mesh.controller->Release();
    rig.mesh.controller = create_animation_controller({walking_clip(), other}, [&](const std::string& n) {
        return n == "bone30" ? &rig.top_bone.TransformationMatrix : nullptr;
    });
    ASSERT_EQ(compress_first_animation_set(rig.mesh), S_OK);

    ID3DXAnimationController* c = rig.mesh.controller;
    ASSERT_EQ(c->GetNumAnimationSets(), 2u);
    ID3DXAnimationSet *first = nullptr, *second = nullptr, *on_track = nullptr;
    c->GetAnimationSet(0, &first);
    c->GetAnimationSet(1, &second);
    c->GetTrackAnimationSet(0, &on_track);
    auto* compressed = dynamic_cast<ID3DXCompressedAnimationSet*>(first);
    ASSERT_NE(compressed, nullptr);
    EXPECT_EQ(on_track, first);
    EXPECT_STREQ(first->GetName(), "Wob");
    EXPECT_STREQ(second->GetName(), "Other");
    EXPECT_DOUBLE_EQ(first->GetPeriod(), 30.0);
    EXPECT_EQ(first->GetSourceTicksPerSecond(), kTicks);
    ASSERT_EQ(compressed->GetNumCallbackKeys(), 2u);
    D3DXKEY_CALLBACK keys[2];
    compressed->GetCallbackKeys(keys);
    EXPECT_FLOAT_EQ(keys[0].Time, float(30 * kTicks * 0.6502));
    EXPECT_FLOAT_EQ(keys[1].Time, float(30 * kTicks));
    EXPECT_EQ(keys[0].pCallbackData, &rig.mesh.callback_data);
    EXPECT_EQ(keys[1].pCallbackData, &rig.mesh.callback_data);
    // The compressed clip still walks.
    rig.mesh.PlayClip(0, 1.0, 0.0, 1, nullptr);
    rig.frame();
    rig.frame();
    expect_vec(rig.mesh.root_motion, -kStep, 0, 0, 2e-3f);
    for (ID3DXAnimationSet* s : {first, second, on_track}) s->Release();
}

}  // namespace
