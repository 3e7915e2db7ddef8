// The character thread driven through the main thread's commands, headless.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/app_state.h"
#include "app/character_thread.h"
#include "app/character_windows.h"
#include "app/commands.h"
#include "framework/system/timer.h"
#include "tests/support/manual_clock.h"

namespace {

// Polls the condition about every millisecond until it holds or the timer passes the deadline,
// then checks once more, so a condition that turns true during the last sleep still counts; false
// means it held at no check within the time.
bool wait_for(const std::function<bool()>& condition, double seconds = 5.0) {
    double end = timer_absolute_time() + seconds;
    while (timer_absolute_time() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// Each of the 100 cycles must end fully stopped before the next begins. On cycles 0, 3, 6 … 99 (34
// of them) a start follows the stop at once, so a restart issued while the old thread winds down
// is exercised many times.
TEST(Lifecycle, StartStopRestartManyTimes) {
    App_State_Record s;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(handle_command(s, kStartCharacter));
        // Streaming i into the failure message names the failing cycle.
        ASSERT_TRUE(wait_for([&] { return s.character_running == 1; })) << i;
        ASSERT_EQ(s.character_mode, 6);
        // A second start while it runs changes nothing.
        ASSERT_TRUE(handle_command(s, kStartCharacterAtStartup));
        ASSERT_TRUE(handle_command(s, kStopCharacter));
        if (i % 3 == 0) {
            // Restart at once: it must wait for the stopping thread, not be lost.
            ASSERT_TRUE(handle_command(s, kStartCharacter));
            ASSERT_TRUE(wait_for([&] { return s.character_running == 1; })) << i;
            ASSERT_TRUE(handle_command(s, kStopCharacter));
        }
        // Both flags are awaited because character_running can read 0 before the loop has left;
        // starting the next cycle earlier would race the old thread.
        ASSERT_TRUE(wait_for([&] { return s.character_running == 0 && !s.character_loop_active; })) << i;
    }
    // kExit is the one command these tests expect to answer false, and afterwards the thread must
    // no longer be joinable.
    ASSERT_FALSE(handle_command(s, kExit));
    EXPECT_FALSE(s.character_thread.joinable());
}

TEST(Lifecycle, WalkOffRunRestartsInItsMode) {
    App_State_Record s;
    handle_command(s, kStartCharacter);
    ASSERT_TRUE(wait_for([&] { return s.character_running == 1; }));
    // The walk-off command sets mode 4 and leaving at once, on the calling thread, and the
    // character then runs again in that mode; the restart command likewise switches to mode 5.
    handle_command(s, kWalkOffRun);
    EXPECT_EQ(s.character_mode, 4);
    EXPECT_EQ(s.leaving, 1);
    ASSERT_TRUE(wait_for([&] { return s.character_running == 1; }));
    handle_command(s, kRestartMode5);
    EXPECT_EQ(s.character_mode, 5);
    ASSERT_TRUE(wait_for([&] { return s.character_running == 1; }));
    EXPECT_FALSE(handle_command(s, kExit));
}

TEST(Lifecycle, ToggleFadesOutThenStopsAndStartsAgain) {
    App_State_Record s;
    handle_command(s, kToggleCharacter);
    ASSERT_TRUE(wait_for([&] { return s.character_running == 1; }));
    handle_command(s, kToggleCharacter);  // running: fade out, the thread ends itself
    // The second toggle lets the thread end itself after its fade, and the fade-out flag must be
    // cleared when it does.
    ASSERT_TRUE(wait_for([&] { return s.character_running == 0; }, 5.0));
    EXPECT_EQ(s.fade_out, 0);
    handle_command(s, kToggleCharacter);  // off: a new thread with a fade-in
    ASSERT_TRUE(wait_for([&] { return s.character_running == 1; }));
    EXPECT_EQ(s.fade_in, 1);
    // Let it run a little: a fresh run must not stop itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Still 1 after 100 ms shows that the stop left by the earlier fade-out did not carry into the
    // new run.
    EXPECT_EQ(s.character_running, 1);
    EXPECT_FALSE(handle_command(s, kExit));
}

TEST(Lifecycle, UserInterfaceToggleKeepsCharacterRunning) {
    App_State_Record s;
    handle_command(s, kStartCharacter);
    // Waiting for fade_in to clear starts the hide from a fully faded-in character.
    ASSERT_TRUE(wait_for([&] { return s.character_running == 1 && s.fade_in == 0; }, 5.0));
    handle_command(s, kToggleUserInterface);
    EXPECT_EQ(s.ui_hidden, 1);
    EXPECT_EQ(s.hold_opaque, 1);
    // Hiding the interface fades out, but with hold_opaque set the character thread keeps running
    // through that fade.
    ASSERT_TRUE(wait_for([&] { return s.fade_out == 0; }, 5.0));
    EXPECT_EQ(s.character_running, 1);
    handle_command(s, kToggleUserInterface);
    ASSERT_TRUE(wait_for([&] { return s.fade_in == 0; }, 5.0));
    EXPECT_EQ(s.ui_hidden, 0);
    EXPECT_EQ(s.character_running, 1);
    EXPECT_FALSE(handle_command(s, kExit));
}

TEST(Lifecycle, ExitWhileOffAndDuringFade) {
    {
        App_State_Record s;
        EXPECT_FALSE(handle_command(s, kExit));  // nothing runs: returns at once
    }
    {
        App_State_Record s;
        handle_command(s, kStartCharacter);
        ASSERT_TRUE(wait_for([&] { return s.character_running == 1; }));
        // The exit below therefore lands during the fade-in and must still stop and release the
        // thread.
        EXPECT_EQ(s.fade_in, 1);  // still fading in
        EXPECT_FALSE(handle_command(s, kExit));
        EXPECT_EQ(s.character_running, 0);
        EXPECT_FALSE(s.character_thread.joinable());
    }
}

// Headless windows driven by a ManualClock: every wait advances the clock by its timeout and adds
// it to waited, and once the clock passes 101.0 the wait sets stop_character, which ends
// run_character. Both clock and state must be set before the loop runs.
class CountingWindows : public CharacterWindows {
public:
    ManualClock* clock = nullptr;
    int frames = 0;
    double waited = 0;
    App_State_Record* state = nullptr;
    bool create(App_State_Record&) override { return true; }
    bool dispatch_pending(App_State_Record&) override { return true; }
    void wait_for_events(double timeout) override {
        waited += timeout;
        clock->now += timeout;
        if (clock->now > 101.0) state->stop_character = 1;
    }
    void place(App_State_Record&) override {}
    void render(App_State_Record&) override { ++frames; }
    void present(App_State_Record&) override {}
    void destroy(App_State_Record&) override {}
};

// run_character runs on the test thread and returns only once it sees stop_character; the test
// also expects it to clear that flag and character_running on the way out.
TEST(Lifecycle, LoopSleepsBetweenFramesAndRunsAboutSixtyPerSecond) {
    App_State_Record s;
    ManualClock clock;
    CountingWindows windows;
    windows.clock = &clock;
    windows.state = &s;
    run_character(s, windows, clock);
    // One simulated second: about 62 gated frames, and the loop slept all the time between them.
    EXPECT_GE(windows.frames, 60);
    EXPECT_LE(windows.frames, 63);
    // A total wait near 1.0 shows the loop spent the simulated second inside wait_for_events
    // rather than spinning between frames.
    EXPECT_NEAR(windows.waited, 1.0, 0.02);
    EXPECT_EQ(s.character_running, 0);
    EXPECT_EQ(s.stop_character, 0);
}

}  // namespace
