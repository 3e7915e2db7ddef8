// The player's life on the character thread, driven through the main thread's commands on
// OpenAL Soft's null device, in a working directory with a "Sound" folder. The tray commands only ask for the
// appearance sound; spamming them while threads start and end must never touch a player
// that is gone (run under the sanitizers too).
#include <gtest/gtest.h>

#include <sstream>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/character_thread.h"
#include "app/character_windows.h"
#include "app/commands.h"
#include "framework/system/timer.h"
#include "physics/wobbleto_ragdoll.h"
#include "sound/sound_effects.h"
#include "tests/sound/sound_folder.h"
#include "tests/support/manual_clock.h"

namespace {

bool wait_for(const std::function<bool()>& condition, double seconds = 5.0) {
    double end = timer_absolute_time() + seconds;
    while (timer_absolute_time() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

class SoundLifecycle : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(chdir(folder_.path().c_str()), 0); }
    void TearDown() override { ASSERT_EQ(chdir("/"), 0); }

private:
    SoundFolder folder_{"lifecycle"};
};

// Windows that note at each presented frame whether the player and the running flag were
// there; their waits move the clock.
class NotingWindows : public CharacterWindows {
public:
    NotingWindows(App_State_Record& s, ManualClock& clock, int frames) : s_(s), clock_(clock), frames_(frames) {}
    struct Seen {
        bool player = false, running = false;
    };
    std::vector<Seen> seen;
    bool create(App_State_Record&) override {
        if (frames_ == 0) s_.stop_character = 1;
        return true;
    }
    bool dispatch_pending(App_State_Record&) override { return true; }
    void wait_for_events(double timeout) override { clock_.now += timeout; }
    void place(App_State_Record&) override {}
    void render(App_State_Record&) override {}
    void present(App_State_Record& s) override {
        seen.push_back({s.sound != nullptr, s.character_running == 1});
        if (static_cast<int>(seen.size()) >= frames_) s.stop_character = 1;
    }
    void destroy(App_State_Record&) override {}

private:
    App_State_Record& s_;
    ManualClock& clock_;
    int frames_;
};

// The first frame is drawn before the audio device is opened; the player and the running
// flag come right after it. A request left from an earlier run is not played.
TEST_F(SoundLifecycle, PlayerComesAfterTheFirstFrame) {
    for (int frames : {0, 1, 4}) {
        SCOPED_TRACE(frames);
        App_State_Record s;
        ManualClock clock;
        NotingWindows windows(s, clock, frames);
        bool player_after_first = false;
        s.appearance_sound_request = 1;  // left from a run before: not played by this one
        run_character(s, windows, clock);
        ASSERT_EQ(static_cast<int>(windows.seen.size()), frames);
        for (size_t i = 0; i < windows.seen.size(); ++i) {
            EXPECT_EQ(windows.seen[i].player, i > 0) << i;
            EXPECT_EQ(windows.seen[i].running, i > 0) << i;
            player_after_first = player_after_first || windows.seen[i].player;
        }
        EXPECT_EQ(player_after_first, frames > 1);
        EXPECT_EQ(s.sound, nullptr);
        EXPECT_EQ(s.character_running, 0);
        EXPECT_EQ(s.appearance_sound_request, 0);
    }
}

TEST_F(SoundLifecycle, PlayerLivesForOneRunAndPlaysRequests) {
    App_State_Record s;
    handle_command(s, kStartCharacter);
    ASSERT_TRUE(wait_for([&] { return s.character_running == 1; }));
    // The player exists from before the running flag; its set-up loaded every slot.
    SoundEffects* sound = s.sound;
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->SetUpResult(), S_OK);
    // The request word is taken by the thread's next frame.
    handle_command(s, kToggleUserInterface);
    EXPECT_EQ(s.ui_hidden, 1);
    EXPECT_TRUE(wait_for([&] { return s.appearance_sound_request == 0; }));
    handle_command(s, kStopCharacter);
    ASSERT_TRUE(wait_for([&] { return s.character_running == 0 && !s.character_loop_active; }));
    EXPECT_EQ(s.sound, nullptr);
    // With the character off the command changes flags only: no request waits for a later run.
    handle_command(s, kToggleUserInterface);
    EXPECT_EQ(s.appearance_sound_request, 0);
    EXPECT_EQ(s.ui_hidden, 1);
    EXPECT_FALSE(handle_command(s, kExit));
}

TEST_F(SoundLifecycle, OnOffSpam) {
    App_State_Record s;
    // The ragdoll outlives every run: each run hands it the player and takes it back.
    s.ragdoll = new Wobbleto_Ragdoll(nullptr, nullptr);
    for (int i = 0; i < 60; ++i) {
        handle_command(s, kToggleCharacter);
        handle_command(s, kToggleUserInterface);
        if (i % 4 == 0) handle_command(s, kStartCharacter);
        if (i % 7 == 0) handle_command(s, kStopCharacter);
        if (i % 9 == 0) {
            ASSERT_TRUE(wait_for([&] { return s.character_running == 1 || !s.character_loop_active; }));
        }
    }
    handle_command(s, kStartCharacter);
    ASSERT_TRUE(wait_for([&] { return s.character_running == 1; }));
    EXPECT_NE(s.sound, nullptr);
    ASSERT_FALSE(handle_command(s, kExit));
    EXPECT_EQ(s.sound, nullptr);
    EXPECT_EQ(s.ragdoll, nullptr);  // Exit deletes it after the thread has ended
}

TEST(SoundLifecycleMedia, MissingSoundFolderKeepsTheCharacterRunning) {
    const auto empty = std::filesystem::temp_directory_path() / ("wob_no_sound_" + std::to_string(getpid()));
    std::filesystem::create_directories(empty);
    ASSERT_EQ(chdir(empty.c_str()), 0);
    App_State_Record s;
    testing::internal::CaptureStderr();
    handle_command(s, kStartCharacter);
    ASSERT_TRUE(wait_for([&] { return s.character_running == 1; }));
    ASSERT_NE(s.sound, nullptr);
    EXPECT_TRUE(FAILED(s.sound->SetUpResult()));
    handle_command(s, kToggleUserInterface);
    handle_command(s, kToggleUserInterface);
    EXPECT_TRUE(wait_for([&] { return s.appearance_sound_request == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(s.character_running, 1);
    EXPECT_FALSE(handle_command(s, kExit));
    const std::string err = testing::internal::GetCapturedStderr();
    // One line of the sound's: the missing folder, or no device at all when none opens (the
    // overlay's images, missing here too, have lines of their own).
    std::istringstream lines(err);
    int sound_lines = 0;
    for (std::string line; std::getline(lines, line);) sound_lines += line.rfind("Overlay image", 0) != 0;
    EXPECT_EQ(sound_lines, 1) << err;
    EXPECT_NE(err.find("silent"), std::string::npos) << err;
    ASSERT_EQ(chdir("/"), 0);
    std::filesystem::remove_all(empty);
}

}  // namespace
