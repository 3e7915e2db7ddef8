// Fade requests from the menu meeting the fades that run: whatever the order, a fade
// ends, the character is seen or stopped, and nothing stays half-done.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/app_state.h"
#include "app/character_alpha.h"
#include "app/character_thread.h"
#include "app/character_windows.h"
#include "app/commands.h"
#include "app/frame_timing.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// The fade's part of the frame loop on a fresh record, with the commands of the menu.
class Fades : public ::testing::Test {
protected:
    void SetUp() override {
        windows_ = make_headless_character_windows();
        start();
    }

    // The sound player and the overlay that the set-up made go again.
    void TearDown() override {
        if (s.character_running) tear_down_character(s, *windows_);
    }

    // The thread's set-up, with no thread: the fields it leaves are what matter here.
    void start() {
        if (s.character_running) tear_down_character(s, *windows_);
        s.stop_character = 0;
        s.character_running = 0;
        ASSERT_TRUE(set_up_character(s, *windows_));
        s.frame_time = kFrame;
    }
    void run(double seconds) {
        for (double t = 0; t < seconds && !s.stop_character; t += kFrame) {
            fade_step(s, false);
            update_character_alpha(s);
        }
    }
    // Running steady: faded in, nothing pending.
    void steady() {
        run(2.5);
        ASSERT_EQ(s.fade_in, 0);
        ASSERT_EQ(s.fade_level, 1.0f);
    }
    void command(int c) { handle_command(s, c); }

    App_State_Record s;
    std::unique_ptr<CharacterWindows> windows_;
};

// "Wobbleto ON" in the middle of the start's fade-in: the character fades out and stops.
TEST_F(Fades, SwitchedOffDuringTheStartFadeItStops) {
    run(0.6);
    ASSERT_EQ(s.fade_in, 1);
    command(kToggleCharacter);
    run(3.0);
    EXPECT_EQ(s.stop_character, 1);
    EXPECT_EQ(s.fade_level, 0.0f);
    EXPECT_EQ(s.character_alpha, 0.0f);
}

// "User Interface" twice in quick succession: the interface comes back, nothing is held.
TEST_F(Fades, InterfaceHiddenAndShownAgainQuicklyEndsShown) {
    steady();
    for (double gap : {0.3, 0.9, 1.3}) {
        SCOPED_TRACE(gap);
        command(kToggleUserInterface);
        run(gap);
        command(kToggleUserInterface);
        run(3.0);
        EXPECT_EQ(s.fade_in, 0);
        EXPECT_EQ(s.fade_out, 0);
        EXPECT_EQ(s.hold_opaque, 0);
        EXPECT_EQ(s.ui_hidden, 0);
        EXPECT_EQ(s.fade_level, 1.0f);
        EXPECT_EQ(s.character_alpha, 255.0f);
        EXPECT_EQ(s.stop_character, 0);
    }
}

// Stopped half-way through a fade-out, then started again: the new run fades in.
TEST_F(Fades, RestartAfterAStopDuringAFadeOutFadesIn) {
    steady();
    command(kToggleCharacter);
    run(0.5);
    ASSERT_EQ(s.fade_out, 1);
    s.stop_character = 1;  // Exit or the walk-off's stop
    start();
    run(2.0);
    EXPECT_EQ(s.fade_out, 0);
    EXPECT_EQ(s.fade_in, 0);
    EXPECT_EQ(s.fade_level, 1.0f);
    EXPECT_EQ(s.character_alpha, 255.0f);
}

// With the interface hidden the character shows opaque at fade level 0; "Wobbleto ON"
// fades it out from there and stops it.
TEST_F(Fades, SwitchedOffWithTheInterfaceHiddenItFadesAndStops) {
    steady();
    command(kToggleUserInterface);
    run(2.0);
    ASSERT_EQ(s.ui_hidden, 1);
    ASSERT_EQ(s.fade_level, 0.0f);
    ASSERT_EQ(s.character_alpha, 255.0f);
    command(kToggleCharacter);
    run(kFrame);
    EXPECT_GT(s.character_alpha, 240.0f);  // no jump to 0
    float previous = s.character_alpha;
    bool falling = true;
    for (int f = 0; f < 200 && !s.stop_character; ++f) {
        run(kFrame);
        falling = falling && s.character_alpha <= previous;
        previous = s.character_alpha;
    }
    EXPECT_TRUE(falling);
    EXPECT_EQ(s.stop_character, 1);
    EXPECT_EQ(s.character_alpha, 0.0f);
}

// With the interface hidden and no fade running, the alpha is the sequencer's: its fade
// after a rest shows as a fade, not a pop.
TEST_F(Fades, HiddenInterfaceLeavesTheRestFadeAlone) {
    steady();
    command(kToggleUserInterface);
    run(2.0);
    for (float alpha : {200.0f, 120.0f, 30.0f}) {
        s.character_alpha = alpha;  // as the sequencer's fade-out writes it
        run(kFrame);
        EXPECT_EQ(s.character_alpha, alpha);
    }
}

}  // namespace
