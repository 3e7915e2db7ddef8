/*
 * Drives update_sequencer frame by frame with a stub ragdoll, through the global App_State that
 * the sequencer reads. The ragdoll starts released and settled, so the character fades out; the
 * ragdoll is then placed back at its start, and the next playlist fades in until alpha returns to
 * 255.
 */
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/state_exchange.h"
#include "behaviour/mix_control_sequencer.h"
#include "behaviour/wob_behavior.h"
#include "physics/wobbleto_ragdoll.h"

namespace {

// A ragdoll that has come to rest once released, and counts its re-placements.
class SettledRagdoll final : public Wobbleto_Ragdoll {
public:
    SettledRagdoll() : Wobbleto_Ragdoll(nullptr) {}
    // The stub keeps asking for a fade-out for as long as it stays released.
    int FadeOutRequest() override { return released; }
    void PlaceCharacterAtStart() override { ++placed; }
    int placed = 0;
};

TEST(SequencerWithRagdoll, SettledRagdollFadesOutThenTheNextPlaylistFadesIn) {
    SettledRagdoll ragdoll;
    wob_behavior behavior;
    Mix_Control_Sequencer mixer;
    App_State.ragdoll = &ragdoll;
    App_State.behavior = &behavior;
    App_State.mixer = &mixer;
    App_State.screen_width = 1024;
    App_State.screen_height = 768;
    App_State.character_screen_position = D3DXVECTOR2(500, 400);
    App_State.character_alpha = 255.0f;
    App_State.frame_time = 0.016;

    // Non-zero weight and timer, so the checks below show that the reset cleared them.
    ragdoll.released = 1;
    ragdoll.physics_weight = 1.0f;
    ragdoll.rest_timer = 3.5f;
    double faded = 0.0;
    float last = App_State.character_alpha;
    while (ragdoll.released && faded < 5.0) {
        update_sequencer(App_State, mixer);
        faded += 0.016;
        if (ragdoll.released) {
            EXPECT_LT(App_State.character_alpha, last);
            last = App_State.character_alpha;
        }
    }
    // 255 / 180 is about 1.42 s, some 89 frames of 0.016 s.
    EXPECT_NEAR(faded, 255.0 / 180.0, 0.02);
    EXPECT_EQ(ragdoll.placed, 1);
    EXPECT_EQ(ragdoll.physics_weight, 0.0f);
    EXPECT_EQ(ragdoll.rest_timer, 0.0f);
    EXPECT_EQ(mixer.playlist, 1);
    EXPECT_EQ(mixer.fading_in, 1);
    EXPECT_LT(App_State.character_alpha, 5.0f);

    while (mixer.fading_in && faded < 10.0) {
        update_sequencer(App_State, mixer);
        faded += 0.016;
    }
    EXPECT_EQ(App_State.character_alpha, 255.0f);
    EXPECT_EQ(ragdoll.placed, 1);

    // These point at locals that die on return, so they must not outlive the test.
    App_State.ragdoll = nullptr;
    App_State.behavior = nullptr;
    App_State.mixer = nullptr;
}

}  // namespace
