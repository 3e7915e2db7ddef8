// The runtime on the generated behaviour file and the real model: the first playlist
// plays in order, whatever starts the model refuses on the way.
#include <gtest/gtest.h>

#include <vector>

#include "app/app_state.h"
#include "app/state_exchange.h"
#include "behaviour/mix_control_sequencer.h"
#include "behaviour/wob_behavior.h"
#include "framework/render/null_render_device.h"
#include "model/character_mesh.h"

namespace {

// The real model, noting the segments it accepted.
class NotingMesh final : public CCharacterMesh {
public:
    int PlaySegment(int set_index, Segment_data* segment, int force, double transition) override {
        int started = CCharacterMesh::PlaySegment(set_index, segment, force, transition);
        if (started) started_ids.push_back(segment->segment_id);
        refused += !started;
        return started;
    }
    std::vector<std::int32_t> started_ids;
    int refused = 0;
};

TEST(BehaviourWithGeneratedMedia, FirstPlaylistPlaysInOrderThenBeginsAgain) {
    NullRenderDevice device;
    NotingMesh mesh;
    ASSERT_TRUE(SUCCEEDED(load_character(App_State, &device, mesh, WOBBLETO_MEDIA_DIR "/Wob_Idles.X")));
    wob_behavior behavior;
    testing::internal::CaptureStderr();
    behavior.load_file(WOBBLETO_MEDIA_DIR "/walk_test.xml");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Every ID the playlists use has a segment that plays for a while.
    for (std::int32_t id = 2; id <= 24; ++id) {
        Segment_data* s = behavior.find_segment(id);
        ASSERT_NE(s, nullptr) << "ID " << id;
        EXPECT_GT(s->play_length(), 0.0) << "ID " << id;
    }

    Mix_Control_Sequencer mixer;
    App_State.mesh = &mesh;
    App_State.behavior = &behavior;
    App_State.mixer = &mixer;
    App_State.ragdoll = nullptr;
    App_State.frame_time = 0.016;
    for (int frame = 0; frame < 200000 && mesh.started_ids.size() < 15; ++frame) {
        App_State.character_screen_position = D3DXVECTOR2(500, 400);  // the character stays on screen
        update_behaviour(App_State);
        update_character(App_State, mesh, App_State.frame_time);
    }
    const std::vector<std::int32_t> want = {10, 9, 20, 10, 10, 9, 4, 9, 9, 9, 10, 10, 8, 7, 10};
    EXPECT_EQ(mesh.started_ids, want);
    EXPECT_EQ(mixer.playlist, 0);
    App_State.mesh = nullptr;
    App_State.behavior = nullptr;
    App_State.mixer = nullptr;
}

}  // namespace
