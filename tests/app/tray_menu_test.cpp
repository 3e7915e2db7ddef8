// The tray's decisions without a display: menu 130's ticks and grey states, the balloon's
// one timer against a fake clock and its text's lines, and commands from other threads
// waking the main loop.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/balloon_schedule.h"
#include "framework/system/timer.h"
#include "app/command_queue.h"
#include "app/commands.h"
#include "app/settings_exchange.h"
#include "app/settings_keeper.h"
#include "app/tray_menu.h"
#include "app/tray_window.h"
#include "framework/system/autostart.h"
#include "framework/system/install_dir.h"
#include "framework/shell/main_loop.h"

namespace {

TEST(TrayMenu, TicksAndGreyFollowTheCharacter) {
    struct Case {
        int running, ui_hidden, slow_mode;
        bool on_ticked, ui_ticked, ui_enabled;
    };
    const Case cases[] = {
        {0, 0, 0, false, false, false},  // off: no tick, interface greyed
        {0, 1, 0, false, false, false},
        {1, 0, 0, true, true, true},     // on: both ticked
        {1, 1, 0, true, false, true},    // interface hidden: no tick, still choosable
        {1, 0, 1, true, true, false},    // slow mode: the interface is gone for good
    };
    for (const Case& c : cases) {
        App_State_Record s;
        s.character_running = c.running;
        s.ui_hidden = c.ui_hidden;
        s.slow_mode = c.slow_mode;
        const std::vector<TrayMenuEntry> e = tray_menu_entries(s);
        ASSERT_EQ(e.size(), 6u);
        SCOPED_TRACE(testing::Message() << c.running << c.ui_hidden << c.slow_mode);
        EXPECT_EQ(e[0].checked, c.on_ticked);
        EXPECT_EQ(e[1].checked, c.ui_ticked);
        EXPECT_EQ(e[1].enabled, c.ui_enabled);
        EXPECT_TRUE(e[0].enabled && e[2].enabled && e[3].enabled);
        EXPECT_FALSE(e[2].checkable || e[3].checkable || e[2].checked || e[3].checked);
    }
}

TEST(TrayMenu, OrderCommandsAndDefault) {
    const std::vector<TrayMenuEntry> e = tray_menu_entries(App_State_Record{});
    // Menu 130's own items first, then the kept settings' switches.
    const int commands[] = {kToggleCharacter, kToggleUserInterface, kAbout, kExit, kToggleSound, kToggleStartAtLogin};
    const char* labels[] = {"Wobbleto ON", "User Interface", "About VonziWorks", "Exit", "Sound", "Start at login"};
    ASSERT_EQ(e.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(e[i].command, commands[i]);
        EXPECT_STREQ(e[i].label, labels[i]);
        EXPECT_EQ(e[i].is_default, i == 0);
    }
}

TEST(TrayMenu, SoundAndStartAtLoginTicksFollowTheirState) {
    for (int sound_on : {0, 1})
        for (int login : {0, 1}) {
            App_State_Record s;
            s.sound_on = sound_on;
            s.start_at_login = login;
            for (int running : {0, 1}) {
                s.character_running = running;
                const std::vector<TrayMenuEntry> e = tray_menu_entries(s);
                ASSERT_EQ(e.size(), 6u);
                EXPECT_TRUE(e[4].checkable && e[5].checkable);
                EXPECT_EQ(e[4].checked, sound_on == 1);
                EXPECT_EQ(e[5].checked, login == 1);
                // Both can be switched while the character is off too.
                EXPECT_TRUE(e[4].enabled && e[5].enabled);
            }
        }
}

// "Sound" silences the player and keeps the volume the slider set; the keeper follows.
TEST(TrayCommands, SoundMutesWithoutLosingTheVolume) {
    App_State_Record s;
    SettingsKeeper keeper("", nullptr);
    s.settings = &keeper;
    s.master_volume = -800;
    ASSERT_EQ(effective_master_volume(s), -800);
    handle_command(s, kToggleSound);
    EXPECT_EQ(s.sound_on, 0);
    EXPECT_EQ(effective_master_volume(s), -10000);
    EXPECT_EQ(s.master_volume, -800);
    EXPECT_FALSE(keeper.Current().sound_on);
    handle_command(s, kToggleSound);
    EXPECT_EQ(effective_master_volume(s), -800);
    EXPECT_TRUE(keeper.Current().sound_on);
}

// "Start at login" is the autostart entry's switch: off writes an entry switched off, which
// a later start leaves so; on writes a fresh one.
TEST(TrayCommands, StartAtLoginWritesOrSwitchesOffTheAutostartEntry) {
    char tmpl[] = "/tmp/wobbleto-login-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    const std::string entry = dir + "/config/autostart/Wobbleto.desktop";
    const auto entry_text = [&entry] {
        std::ifstream in(entry);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };

    App_State_Record s;
    s.start_at_login = 0;  // no entry yet
    handle_command(s, kToggleStartAtLogin);
    EXPECT_EQ(s.start_at_login, 1);
    EXPECT_TRUE(autostart_switched_on());
    EXPECT_NE(entry_text().find("X-GNOME-Autostart-enabled=true"), std::string::npos) << entry_text();

    handle_command(s, kToggleStartAtLogin);
    EXPECT_EQ(s.start_at_login, 0);
    EXPECT_FALSE(autostart_switched_on());
    EXPECT_NE(entry_text().find("\nHidden=true\n"), std::string::npos) << entry_text();
    // The next start registers itself as always, and leaves the user's choice.
    EXPECT_TRUE(register_autostart(executable_path()));
    EXPECT_FALSE(autostart_switched_on());

    handle_command(s, kToggleStartAtLogin);
    EXPECT_EQ(s.start_at_login, 1);
    EXPECT_TRUE(autostart_switched_on());
    EXPECT_EQ(entry_text().find("Hidden"), std::string::npos) << entry_text();

    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    std::system(("rm -rf '" + dir + "'").c_str());
}

struct FakeClock {
    double now = 100.0;
};

TEST(Balloon, OnceAtOrAfterTheDelayEvenWhenTheTimerIsLate) {
    struct Case {
        std::vector<double> check_times;  // seconds after start at which the timer fires
        int shown_at_check;               // index of the check that shows it, -1 for none
    };
    const Case cases[] = {
        {{1499.0, 1499.9}, -1},            // early wake-ups never show it
        {{1500.0, 1500.0, 1600.0}, 0},     // exactly on time, once
        {{1499.2, 1500.3, 1501.0}, 1},     // a second look after an early wake-up
        {{1537.0, 1538.0, 9000.0}, 0},     // late (a suspended machine): still once
    };
    for (const Case& c : cases) {
        FakeClock clock;
        const double start = clock.now;
        int pops = 0, shown_at = -1;
        BalloonTimer timer([&clock] { return clock.now; }, [&pops] { ++pops; });
        timer.Start();
        // One timeout for the whole delay, not a tick a second.
        EXPECT_EQ(timer.PendingWait(), 1500u);
        for (size_t i = 0; i < c.check_times.size(); ++i) {
            clock.now = start + c.check_times[i];
            const int before = pops;
            timer.Check();
            if (pops != before && shown_at < 0) shown_at = static_cast<int>(i);
            if (pops == 0) {
                // Early: it waits again for the rest of the delay, at least one second.
                EXPECT_GE(timer.PendingWait(), 1u);
                EXPECT_LE(timer.PendingWait(), 2u);
            } else {
                EXPECT_EQ(timer.PendingWait(), 0u);
            }
        }
        EXPECT_EQ(shown_at, c.shown_at_check);
        EXPECT_EQ(pops, c.shown_at_check >= 0 ? 1 : 0);
    }
}

TEST(Balloon, WaitsForTheRestOfTheDelay) {
    BalloonSchedule b;
    b.start = 10;
    EXPECT_EQ(balloon_seconds_to_wait(b, 10), 1500u);
    EXPECT_EQ(balloon_seconds_to_wait(b, 1010.5), 500u);
    EXPECT_EQ(balloon_seconds_to_wait(b, 1509.5), 1u);
    EXPECT_EQ(balloon_seconds_to_wait(b, 4000), 1u);
    EXPECT_TRUE(balloon_take_due(b, 4000));
    EXPECT_EQ(balloon_seconds_to_wait(b, 4000), 0u);
}

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The balloon's lines: the described words in their order, no line a lone word (a
// notification or our window would show it stranded), every line short enough that
// neither breaks it again (notification servers fit about 40 characters), each but the
// last ending with one blank as described, all inside the 256 characters the tray keeps.
TEST(Balloon, TextKeepsTheDescribedWordsInLinesOfSeveralWords) {
    const std::string described =
        "Built in zero gravity at the orbiting VonziWorks space factory, Vonzi Rovazar Toys are the creation of "
        "the mysterious Professor Q. VonziWorks robots are hard at work building the greatest 3D interactive "
        "characters, creatures, vehicles.";
    const std::string text = kBalloonText;
    EXPECT_EQ(words_of(text), words_of(described));
    EXPECT_LE(text.size(), 256u);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 2u);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        SCOPED_TRACE("line " + std::to_string(i) + ": \"" + line + "\"");
        EXPECT_GE(words_of(line).size(), 2u);
        EXPECT_LE(line.size(), 40u);
        const bool last = i + 1 == lines.size();
        EXPECT_EQ(line.back() == ' ', !last);
        EXPECT_EQ(line.find("  "), std::string::npos);
        EXPECT_NE(line.front(), ' ');
    }
}

bool wait_for(const std::function<bool()>& condition, double seconds) {
    const double end = timer_absolute_time() + seconds;
    while (timer_absolute_time() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// Menu choices made while the start's fade-in still runs: the new fade replaces it instead
// of both holding the level still, and switching off works with the interface hidden.
TEST(TrayCommands, ChoicesDuringAFadeAndWithTheInterfaceHidden) {
    App_State_Record s;
    ASSERT_TRUE(handle_command(s, kStartCharacter));
    ASSERT_TRUE(wait_for([&] { return s.character_running == 1; }, 5));
    ASSERT_EQ(s.fade_in, 1);
    handle_command(s, kToggleUserInterface);  // hide, during the fade-in
    ASSERT_TRUE(wait_for([&] { return !s.fade_in && !s.fade_out; }, 5)) << s.fade_in << s.fade_out;
    EXPECT_EQ(s.ui_hidden, 1);
    EXPECT_EQ(s.character_running, 1);
    handle_command(s, kToggleUserInterface);  // show again
    ASSERT_TRUE(wait_for([&] { return s.ui_hidden == 0; }, 5));
    EXPECT_EQ(s.fade_level, 1.0f);

    handle_command(s, kToggleUserInterface);  // hide, then switch the character off
    ASSERT_TRUE(wait_for([&] { return !s.fade_out; }, 5));
    handle_command(s, kToggleCharacter);
    EXPECT_TRUE(wait_for([&] { return s.character_running == 0; }, 6));

    handle_command(s, kToggleCharacter);  // on, and at once off again during the fade-in
    ASSERT_TRUE(wait_for([&] { return s.character_running == 1; }, 5));
    handle_command(s, kToggleCharacter);
    EXPECT_TRUE(wait_for([&] { return s.character_running == 0; }, 6));
    EXPECT_FALSE(handle_command(s, kExit));
}

// The main loop sleeps until a command arrives from another thread, runs them in order,
// and ends at the one that says so.
TEST(MainLoop, CommandsFromOtherThreadsWakeItInOrder) {
    CommandQueue queue;
    ASSERT_GE(queue.wake_fd(), 0);
    std::vector<int> seen;
    main_loop_watch_readable(queue.wake_fd(), [&] {
        queue.acknowledge_wake();
        while (auto c = queue.try_take()) {
            seen.push_back(*c);
            if (*c == kExit) main_loop_quit();
        }
    });
    std::thread poster([&queue] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (int c : {kNoOperation, kAnimateTrayIcon, kStopCharacter}) queue.post(c);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        queue.post(kExit);
    });
    // A watchdog so a loop that never wakes fails instead of hanging the suite.
    bool timed_out = false;
    const LoopSourceId watchdog = main_loop_add_timeout_ms(5000, [&timed_out] {
        timed_out = true;
        main_loop_quit();
        return false;
    });
    main_loop_run();
    poster.join();
    main_loop_remove(watchdog);
    EXPECT_FALSE(timed_out);
    EXPECT_EQ(seen, (std::vector<int>{kNoOperation, kAnimateTrayIcon, kStopCharacter, kExit}));
}

}  // namespace
