/*
 * Drives update_behaviour through the global App_State with a recording mesh in place of the real
 * model, so each test can see which segment IDs start, on which frame, whether forced and with
 * which transition. The Runtime fixture points App_State at its own mesh, behaviour and sequencer
 * in SetUp and clears those pointers in TearDown, so the global never outlives them. Segments are
 * pushed straight into behavior.segments, and frame() bumps the mesh's frame counter before each
 * update so every recorded start carries the frame it happened in. Some tests call the sequencer
 * or the behaviour alone to look at one step of the frame in isolation.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/state_exchange.h"
#include "behaviour/mix_control_sequencer.h"
#include "behaviour/wob_behavior.h"
#include "model/character_mesh.h"

namespace {

// One PlaySegment call as the mesh saw it; result is 1 for an accepted start and 0 for a refused
// one, so refusals stay in the record next to the starts that followed them.
struct Start {
    int frame;
    std::int32_t id;
    int force;
    double transition;
    int result;
};

// Records every start; refuses the unforced starts it is told to, as a busy cross-fade does.
class RecordingMesh final : public CCharacterMesh {
public:
    // Refusal depends only on how many calls came before this one (starts.size()), and a forced
    // start is never refused. A null segment fails the test and returns 0 without being recorded.
    // Only an accepted start replaces current_segment, so after a refusal it still points at the
    // previous segment.
    int PlaySegment(int set_index, Segment_data* segment, int force, double transition) override {
        EXPECT_EQ(set_index, 0);
        EXPECT_NE(segment, nullptr);
        if (!segment) return 0;
        int result = (!force && refuse_unforced(static_cast<int>(starts.size()))) ? 0 : 1;
        starts.push_back({frame, segment->segment_id, force, transition, result});
        if (result) current_segment = segment;
        return result;
    }
    // Any call here fails the test.
    int PlayClip(int, double, double, int, Segment_data*) override {
        ADD_FAILURE() << "the behaviour plays segments only";
        return 0;
    }
    // Accepted starts only, in call order; a refused start followed by its retry appears once.
    std::vector<std::int32_t> started_ids() const {
        std::vector<std::int32_t> ids;
        for (const Start& s : starts)
            if (s.result) ids.push_back(s.id);
        return ids;
    }

    // Set by the fixture's frame() before each update; it stays 0 until the first frame().
    int frame = 0;
    std::vector<Start> starts;
    // Takes the zero-based index of the call. The default never refuses; tests assign captureless
    // lambdas, which convert to this function pointer.
    bool (*refuse_unforced)(int call) = [](int) { return false; };
};

// The accepted IDs of playlist 0 in order; tests append a final 10 for the playlist beginning
// again.
const std::vector<std::int32_t> kFirstPlaylist = {10, 9, 20, 10, 10, 9, 4, 9, 9, 9, 10, 10, 8, 7};

class Runtime : public testing::Test {
protected:
    // App_State is global, so update_behaviour reaches the fixture's members only through these
    // pointers. The eye at z = -1000 looks at the origin, the character stands at z = -30, and
    // screen position 500,400 lies inside the 1024x768 screen, so the character counts as on
    // screen; alpha 255 is fully shown.
    void SetUp() override {
        App_State.mesh = &mesh;
        App_State.behavior = &behavior;
        App_State.mixer = &mixer;
        App_State.ragdoll = nullptr;
        App_State.screen_width = 1024;
        App_State.screen_height = 768;
        App_State.eye_position = D3DXVECTOR3(0, 0, -1000);
        D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&App_State.view_matrix, &App_State.eye_position, &at, &up);
        App_State.character_position = D3DXVECTOR3(0, 0, -30);
        App_State.character_screen_position = D3DXVECTOR2(500, 400);
        App_State.character_alpha = 255.0f;
    }
    // Clearing the pointers keeps later code from reaching this fixture's destroyed members
    // through the global state.
    void TearDown() override {
        App_State.mesh = nullptr;
        App_State.behavior = nullptr;
        App_State.mixer = nullptr;
    }

    // behavior.segments owns the segment; the returned pointer stays valid while the behaviour
    // holds it. The expectations here fit a play length of end minus start minus transition_out:
    // start 1, end 3, out 0.5 gives 1.5 s.
    Segment_data* add_segment(std::int32_t id, double start, double end, double transition_out) {
        auto s = std::make_unique<Segment_data>();
        s->segment_id = id;
        s->start_time = start;
        s->end_time = end;
        s->transition_out_time = transition_out;
        behavior.segments.push_back(std::move(s));
        return behavior.segments.back().get();
    }
    // IDs 2 to 24, each playing 1 s.
    void add_segments_2_to_24() {
        // ID 7, for example, runs from 14 to 15.5 with 0.5 s out, which is 1 s of play; the ranges
        // of different IDs never overlap.
        for (std::int32_t id = 2; id <= 24; ++id) add_segment(id, id * 2.0, id * 2.0 + 1.5, 0.5);
    }
    // One frame update in the frame loop's order.
    void frame(double dt) {
        // Incremented first, so starts made by the first update are tagged frame 1.
        ++mesh.frame;
        App_State.frame_time = dt;
        update_behaviour(App_State);
    }
    // Stops at n accepted starts or after 100000 frames, so a behaviour that never starts anything
    // ends the loop and the test fails on its comparison instead of hanging.
    void run_until_starts(std::size_t n, double dt = 0.016) {
        for (int i = 0; i < 100000 && mesh.started_ids().size() < n; ++i) frame(dt);
    }

    RecordingMesh mesh;
    wob_behavior behavior;
    Mix_Control_Sequencer mixer;
};

TEST_F(Runtime, FirstPlaylistPlaysInOrderThenBeginsAgain) {
    add_segments_2_to_24();
    // Fifteen accepted starts: the fourteen entries of playlist 0 and its first entry once more.
    run_until_starts(15);
    std::vector<std::int32_t> want = kFirstPlaylist;
    want.push_back(10);
    EXPECT_EQ(mesh.started_ids(), want);
    for (const Start& s : mesh.starts) {
        EXPECT_EQ(s.force, 0);
        // 0.408 is the transition of every ordinary unforced start here; forced starts in the
        // other tests use 0.33.
        EXPECT_DOUBLE_EQ(s.transition, 0.408);
    }
    EXPECT_EQ(mesh.starts.front().frame, 1);  // nothing plays at first, so the first frame starts one
    EXPECT_EQ(mixer.playlist, 0);
}

TEST_F(Runtime, SegmentIsLeftAfterItsPlayLength) {
    // Only ID 10 exists: every other entry of the playlist is passed over, never started.
    add_segment(10, 1.0, 3.0, 0.5);
    const double dt = 0.125;  // exact in binary, so 12 frames are exactly 1.5 s
    frame(dt);
    ASSERT_EQ(mesh.starts.size(), 1u);
    EXPECT_DOUBLE_EQ(behavior.play_length, 1.5);
    // Twelve frames after the start, with exactly 1.5 s behind it, the segment is still current;
    // only the thirteenth, at 1.625 s, moves on.
    for (int i = 0; i < 12; ++i) frame(dt);
    EXPECT_EQ(mesh.starts.size(), 1u) << "left before 1.5 s";
    frame(dt);
    ASSERT_EQ(mesh.starts.size(), 2u) << "not left after 1.5 s";
    // The only existing ID comes round again, since every missing entry is passed over.
    EXPECT_EQ(mesh.starts[1].id, 10);
}

TEST_F(Runtime, PendingRequestStartsForcedInTheNextFrameAndNothingElse) {
    add_segments_2_to_24();
    Segment_data* wanted = add_segment(30, 10.0, 14.0, 1.0);
    run_until_starts(3);
    behavior.request_segment_by_id(30);
    behavior.segment_time = 100.0;  // the current segment is over too, yet must wait
    std::size_t before = mesh.starts.size();
    frame(0.016);
    // Exactly one start this frame: the pending request takes the place of the playlist's own next
    // start.
    ASSERT_EQ(mesh.starts.size(), before + 1);
    EXPECT_EQ(mesh.starts.back().id, 30);
    EXPECT_EQ(mesh.starts.back().force, 1);
    EXPECT_DOUBLE_EQ(mesh.starts.back().transition, 0.33);
    EXPECT_DOUBLE_EQ(behavior.play_length, wanted->play_length());
    // Taking the request resets the segment clock and leaves pending_delay negative, which marks
    // no request pending.
    EXPECT_EQ(behavior.segment_time, 0.0);
    EXPECT_LT(behavior.pending_delay, 0.0);
    // An ID without a segment asks nothing.
    behavior.request_segment_by_id(999);
    EXPECT_LT(behavior.pending_delay, 0.0);
}

TEST_F(Runtime, RefusedStartIsRequestedForcedSoNoEntryIsSkipped) {
    add_segments_2_to_24();
    // Refuses unforced calls with index 1, 4, 7 and so on; retries are forced and never refused.
    mesh.refuse_unforced = [](int call) { return call % 3 == 1; };
    run_until_starts(15);
    std::vector<std::int32_t> want = kFirstPlaylist;
    want.push_back(10);
    EXPECT_EQ(mesh.started_ids(), want);
    int refusals = 0;
    // Every refusal must be followed, on the very next frame, by a forced retry of the same ID
    // with transition 0.33, while the accepted list still matches playlist 0 in full.
    for (std::size_t i = 0; i < mesh.starts.size(); ++i) {
        if (mesh.starts[i].result) continue;
        ++refusals;
        ASSERT_LT(i + 1, mesh.starts.size());
        const Start& retry = mesh.starts[i + 1];
        EXPECT_EQ(retry.frame, mesh.starts[i].frame + 1);
        EXPECT_EQ(retry.id, mesh.starts[i].id);
        EXPECT_EQ(retry.force, 1);
        EXPECT_DOUBLE_EQ(retry.transition, 0.33);
    }
    // A lower bound showing the refusal pattern was met several times during the run.
    EXPECT_GE(refusals, 4);
}

TEST_F(Runtime, LeavingTheScreenStartsTheNextPlaylistAndFadesBackIn) {
    add_segments_2_to_24();
    run_until_starts(2);
    // x = -1 lies left of the screen, so the character counts as gone.
    App_State.character_screen_position = D3DXVECTOR2(-1, 400);
    std::size_t before = mesh.starts.size();
    ++mesh.frame;
    App_State.frame_time = 0.016;
    // The sequencer alone, without the behaviour, so its effect on App_State is seen before the
    // behaviour reacts.
    update_sequencer(App_State, mixer);
    EXPECT_EQ(mixer.playlist, 1);
    EXPECT_EQ(App_State.character_alpha, 0.0f);
    // The restart spot is the point on the plane z = -30 under pixel (921.6, 614.4), 90% across
    // and 80% down the screen.
    D3DXVECTOR3 start = unproject_to_plane(App_State, 0.9f * 1024, 0.8f * 768, -30);
    EXPECT_NEAR(App_State.character_position.x, start.x, 1e-3);
    EXPECT_NEAR(App_State.character_position.y, start.y, 1e-3);
    EXPECT_EQ(App_State.character_position.z, -30.0f);
    // Hands the behaviour the frame input as the sequencer left it; the first start recorded after
    // this must be the new playlist's 8.
    behavior.update(behaviour_frame_input(App_State));
    // The scene step puts the character back on screen from its new position.
    App_State.character_screen_position = D3DXVECTOR2(921.6f, 614.4f);
    frame(0.016);
    // Playlist 1 begins with 8, forced, before any unforced start.
    ASSERT_GT(mesh.starts.size(), before);
    EXPECT_EQ(mesh.starts[before].id, 8);
    EXPECT_EQ(mesh.starts[before].force, 1);
    EXPECT_DOUBLE_EQ(mesh.starts[before].transition, 0.33);

    double faded = 0.016;  // the frame above already faded
    float last = App_State.character_alpha;
    // Alpha must rise on every frame until it reaches 255; the 5 s cap ends the loop if it never
    // gets there.
    while (App_State.character_alpha < 255.0f && faded < 5.0) {
        frame(0.016);
        faded += 0.016;
        EXPECT_GT(App_State.character_alpha, last);
        last = App_State.character_alpha;
    }
    EXPECT_EQ(App_State.character_alpha, 255.0f);
    // 255 / 180 is about 1.42 s, so the fade runs at 180 alpha per second.
    EXPECT_NEAR(faded, 255.0 / 180.0, 0.02);
    EXPECT_EQ(mixer.fading_in, 0);
    EXPECT_EQ(mixer.playlist, 1);  // back on screen: no further playlist
}

TEST_F(Runtime, PlaylistSevenWrapsToZero) {
    add_segments_2_to_24();
    // Starting from the last playlist partway through checks that both the playlist and the
    // position reset.
    mixer.playlist = 7;
    mixer.position = 5;
    BehaviourFrameOutput out;
    mixer.start_next_playlist(behaviour_frame_input(App_State), out);
    EXPECT_EQ(mixer.playlist, 0);
    // Position 1, not 0: entry 0, ID 10, is already handed over as the pending segment with no
    // delay.
    EXPECT_EQ(mixer.position, 1);
    ASSERT_NE(behavior.pending_segment, nullptr);
    EXPECT_EQ(behavior.pending_segment->segment_id, 10);
    EXPECT_EQ(behavior.pending_delay, 0.0);
}

// Between its fades the sequencer leaves the alpha to the window's own fade, and the
// position to the walk: its answer holds only what it changed.
TEST_F(Runtime, SequencerAnswersOnlyWhatItChanged) {
    add_segments_2_to_24();
    BehaviourFrameOutput quiet;
    // On screen and not fading, so both optionals stay empty and App_State keeps its own alpha and
    // position.
    mixer.update(behaviour_frame_input(App_State), quiet);
    EXPECT_FALSE(quiet.character_alpha.has_value());
    EXPECT_FALSE(quiet.character_position.has_value());

    App_State.character_screen_position = D3DXVECTOR2(-1, 400);  // gone: the next playlist
    BehaviourFrameOutput restart;
    mixer.update(behaviour_frame_input(App_State), restart);
    // Leaving the screen fills both: alpha 0 to begin the fade, and the restart position.
    ASSERT_TRUE(restart.character_alpha.has_value());
    EXPECT_EQ(*restart.character_alpha, 0.0f);
    ASSERT_TRUE(restart.character_position.has_value());
    const D3DXVECTOR3 start = unproject_to_plane(App_State, 0.9f * 1024, 0.8f * 768, -30);
    EXPECT_NEAR(restart.character_position->x, start.x, 1e-3);
    EXPECT_NEAR(restart.character_position->y, start.y, 1e-3);
}

TEST_F(Runtime, FadeInTakesTheSettingsRate) {
    // The fade should take 255 / rate seconds at either rate, for example 255 / 360, about 0.71 s.
    for (float rate : {default_behaviour_settings().fade_rate, 360.0f}) {
        SCOPED_TRACE(rate);
        // A fresh sequencer per rate, so nothing of the previous fade carries over; it is not the
        // one App_State points at, so update_sequencer is given it explicitly.
        Mix_Control_Sequencer sequencer;
        sequencer.settings.fade_rate = rate;
        BehaviourFrameOutput out;
        sequencer.start_next_playlist(behaviour_frame_input(App_State), out);
        // A step of 0.004 s keeps the measured time within 0.005 s of 255 / rate.
        App_State.frame_time = 0.004;
        double faded = 0.0;
        while (sequencer.fading_in && faded < 5.0) {
            update_sequencer(App_State, sequencer);
            faded += 0.004;
        }
        // The fade stops at exactly 255, never above it.
        EXPECT_EQ(App_State.character_alpha, 255.0f);
        EXPECT_NEAR(faded, 255.0 / rate, 0.005);
    }
}

TEST_F(Runtime, WithoutSegmentsTheLastPoseHolds) {
    // With no segments at all nothing is ever started.
    for (int i = 0; i < 200; ++i) frame(0.016);
    EXPECT_TRUE(mesh.starts.empty());
    // Segments for no ID of the playlist behave the same.
    add_segment(99, 0.0, 1.0, 0.5);
    for (int i = 0; i < 200; ++i) frame(0.016);
    EXPECT_TRUE(mesh.starts.empty());
}

}  // namespace
