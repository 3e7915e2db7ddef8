// The glue between the shared state and the model and behaviour records: what is read,
// and that answers are applied only where they say so.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/state_exchange.h"

namespace {

TEST(StateExchange, OnlyTheWalkOffModeIsLeaving) {
    struct Case {
        int mode;
        bool leaving;
    };
    for (const Case c : {Case{3, false}, Case{4, true}, Case{5, false}, Case{6, false}}) {
        App_State_Record s;
        s.character_mode = c.mode;
        EXPECT_EQ(character_frame_input(s, 0.016).leaving, c.leaving) << "mode " << c.mode;
    }
}

TEST(StateExchange, ModelInputCarriesTheFrameAndTheDesktop) {
    App_State_Record s;
    s.screen_width = 1920;
    s.screen_height = 1080;
    s.character_position = D3DXVECTOR3(1, 2, 3);
    s.character_view_position = D3DXVECTOR3(10, 20, 0);
    const CharacterFrameInput in = character_frame_input(s, 0.05);
    EXPECT_EQ(in.frame_time, 0.05);
    EXPECT_EQ(in.camera.screen_width, 1920);
    EXPECT_EQ(in.screen_height, 1080);
    EXPECT_EQ(in.character_position, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(in.view_position_y, 20.0f);
}

TEST(StateExchange, FinishedWalkOffEndsTheRunAndNothingElseDoes) {
    struct Case {
        bool complete;
        int mode, stop, leaving;  // afterwards
    };
    for (const Case c : {Case{true, 3, 1, 0}, Case{false, 4, 0, 1}}) {
        App_State_Record s;
        s.character_mode = 4;
        s.leaving = 1;
        CharacterFrameOutput out;
        out.character_position = D3DXVECTOR3(5, 6, 200);
        out.walk_off_complete = c.complete;
        apply_character_frame_output(s, out);
        EXPECT_EQ(s.character_mode, c.mode);
        EXPECT_EQ(s.stop_character, c.stop);
        EXPECT_EQ(s.leaving, c.leaving);
        EXPECT_EQ(s.character_position, D3DXVECTOR3(5, 6, 200));
    }
}

// Between the sequencer's fades the window fade owns character_alpha; an empty answer must
// not overwrite it (nor the position the ragdoll or the walk gave).
TEST(StateExchange, BehaviourAnswerWritesOnlyWhatItHolds) {
    App_State_Record s;
    s.character_alpha = 77.0f;
    s.character_position = D3DXVECTOR3(1, 2, 3);
    apply_behaviour_frame_output(s, BehaviourFrameOutput{});
    EXPECT_EQ(s.character_alpha, 77.0f);
    EXPECT_EQ(s.character_position, D3DXVECTOR3(1, 2, 3));

    BehaviourFrameOutput out;
    out.character_alpha = 0.0f;
    out.character_position = D3DXVECTOR3(4, 5, -30);
    apply_behaviour_frame_output(s, out);
    EXPECT_EQ(s.character_alpha, 0.0f);
    EXPECT_EQ(s.character_position, D3DXVECTOR3(4, 5, -30));
}

}  // namespace
