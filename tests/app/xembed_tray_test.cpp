// The program's tray icon in trayer (an XEmbed host) on Xvfb: docking, the menu's ticks and
// grey states, each item, the double click, the About box, the host restarting and
// starting late, the exits, and a start that prints nothing but our own lines.
// Screenshots stay in the build tree to look at.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/system/help_page.h"
#include "tests/app/tray_menu_driver.h"
#include "tests/support/child_process.h"
#include "tests/support/screenshot.h"
#include "tests/support/xvfb_session.h"

namespace {

const std::string kShots = WOBBLETO_TEST_OUTPUT_DIR;

int count_lines(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// Processes whose command line names the folder (the bracket keeps the shell out).
std::string processes_naming(const std::string& folder) {
    return command_output("pgrep -a -f '[" + folder.substr(0, 1) + "]" + folder.substr(1) + "'");
}

// Lines the program did not write itself: toolkit warnings and the like.
std::string foreign_lines(const std::string& output) {
    std::istringstream in(output);
    std::string line, foreign;
    while (std::getline(in, line))
        if (!line.empty() && line.rfind("Wobbleto: ", 0) != 0 && line.rfind("No compositor runs: ", 0) != 0)
            foreign += line + "\n";
    return foreign;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(XEmbedTray, MenuItemsDoubleClickAboutHostRestartAndExit) {
    XvfbSession x("1024x768x24");
    ASSERT_TRUE(x.ok());
    const std::string work = make_work_folder("items");
    Trayer trayer;
    ChildProcess program = start_program(work);

    WindowBox icon;
    ASSERT_TRUE(wait_until([&] { return (icon = docked_icon()).found(); }, 30)) << program.output();
    // The icon shows the character's face: many pixels unlike the panel, red among them.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        const std::string png = kShots + "/tray_docked.png";
        Screenshot px = take_screenshot(png).crop(icon.x, icon.y, icon.width, icon.height);
        ASSERT_GT(px.width, 0);
        const unsigned char* panel = px.pixel(0, 0);
        int drawn = 0, red = 0;
        for (int y = 0; y < px.height; ++y)
            for (int xx = 0; xx < px.width; ++xx) {
                const unsigned char* p = px.pixel(xx, y);
                drawn += std::abs(p[0] - panel[0]) + std::abs(p[1] - panel[1]) + std::abs(p[2] - panel[2]) > 60;
                red += p[0] > 150 && p[1] < 110 && p[2] < 110;
            }
        EXPECT_GT(drawn, px.width * px.height / 4);
        EXPECT_GT(red, 10);
        keep_enlarged_crop(png, {0, icon.x - 100, icon.y - 2, icon.width + 100, icon.height + 4}, 2, 4,
                           kShots + "/tray_docked_x4.png");
    }

    ASSERT_TRUE(wait_until(character_shown, 15));
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));  // the fade-in ends

    // Running: both ticked, the interface item choosable. Esc closes the menu.
    WindowBox menu = popup_menu_at(icon);
    ASSERT_TRUE(menu.found());
    const MenuLook on = look_at_menu(menu, kShots + "/tray_menu_on.png");
    keep_enlarged_crop(kShots + "/tray_menu_on.png", menu, 4, 2, kShots + "/tray_menu_on_x2.png");
    XvfbSession::run("xdotool key Escape");
    EXPECT_TRUE(wait_until([] { return !open_menu().found(); }, 5));

    // "Wobbleto ON" by keyboard: the character fades out and its window goes.
    menu = popup_menu_at(icon);
    ASSERT_TRUE(menu.found());
    XvfbSession::run("xdotool key Down Return");
    EXPECT_TRUE(wait_until([] { return !character_shown(); }, 8));

    // Off: no tick on "Wobbleto ON", "User Interface" greyed.
    menu = popup_menu_at(icon);
    ASSERT_TRUE(menu.found());
    const MenuLook off = look_at_menu(menu, kShots + "/tray_menu_off.png");
    keep_enlarged_crop(kShots + "/tray_menu_off.png", menu, 4, 2, kShots + "/tray_menu_off_x2.png");
    // A click outside closes it.
    XvfbSession::run("xdotool mousemove 300 300 click 1");
    EXPECT_TRUE(wait_until([] { return !open_menu().found(); }, 5));

    // A tick adds its mark to the box's outline.
    EXPECT_GT(on.tick_ink[0], off.tick_ink[0] + 20) << on.tick_ink[0] << " vs " << off.tick_ink[0];
    EXPECT_GT(on.tick_ink[1], off.tick_ink[1] + 20) << on.tick_ink[1] << " vs " << off.tick_ink[1];
    // Greyed text is lighter than the enabled "Exit" beside it; enabled it is as dark.
    EXPECT_GT(off.darkest_label[1], off.darkest_label[3] + 40);
    EXPECT_LT(on.darkest_label[1], on.darkest_label[3] + 20);

    // A double click runs the default item: the character comes back.
    XvfbSession::run("xdotool mousemove " + std::to_string(icon.x + icon.width / 2) + " " +
                     std::to_string(icon.y + icon.height / 2) + " click --repeat 2 --delay 80 1");
    EXPECT_TRUE(wait_until(character_shown, 8));
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));

    // "User Interface" by a click: the interface fades, its tick goes, the character stays.
    menu = popup_menu_at(icon);
    ASSERT_TRUE(menu.found());
    click_row(menu, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    menu = popup_menu_at(icon);
    ASSERT_TRUE(menu.found());
    const MenuLook ui_hidden = look_at_menu(menu, kShots + "/tray_menu_ui_hidden.png");
    EXPECT_GT(ui_hidden.tick_ink[0], ui_hidden.tick_ink[1] + 20);
    EXPECT_LT(ui_hidden.darkest_label[1], ui_hidden.darkest_label[3] + 20);  // still choosable
    XvfbSession::run("xdotool key Escape");
    EXPECT_TRUE(character_shown());

    // About, twice: one box. Both its pictures open the installed help page; Esc closes it.
    for (int i = 0; i < 2; ++i) {
        menu = popup_menu_at(icon);
        ASSERT_TRUE(menu.found());
        click_row(menu, 2);
        ASSERT_TRUE(wait_until([] { return !viewable_top_levels("\"About VonziWorks\"").empty(); }, 10));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::vector<WindowBox> about = viewable_top_levels("\"About VonziWorks\"");
    ASSERT_EQ(about.size(), 1u);
    {
        const std::string png = kShots + "/tray_about.png";
        Screenshot px = take_screenshot(png).crop(about[0].x, about[0].y, about[0].width, about[0].height);
        ASSERT_GT(px.width, 0);
        keep_enlarged_crop(png, about[0], 2, 1, kShots + "/tray_about_crop.png");
        // The picture fills the left; the icon is the red face right of it.
        long sx = 0, sy = 0, n = 0;
        for (int y = 0; y < px.height; ++y)
            for (int xx = px.width / 2; xx < px.width; ++xx) {
                const unsigned char* p = px.pixel(xx, y);
                if (p[0] > 150 && p[1] < 110 && p[2] < 110) sx += xx, sy += y, ++n;
            }
        ASSERT_GT(n, 50);
        XvfbSession::run("xdotool mousemove " + std::to_string(about[0].x + 60) + " " +
                         std::to_string(about[0].y + 30) + " click 1");
        XvfbSession::run("xdotool mousemove " + std::to_string(about[0].x + sx / n) + " " +
                         std::to_string(about[0].y + sy / n) + " click 1");
    }
    EXPECT_TRUE(wait_until(
        [&] {
            std::ifstream in(work + "/opened.txt");
            std::string all((std::istreambuf_iterator<char>(in)), {});
            return count_lines(all, help_page_url(std::filesystem::canonical(WOBBLETO_MEDIA_DIR).string())) == 2 && count_lines(all, "SigBlk") == 2;
        },
        5));
    {
        // The browser starts with no signals blocked (the program blocks its exit signals).
        std::ifstream in(work + "/opened.txt");
        std::string all((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(count_lines(all, "SigBlk:\t0000000000000000"), 2) << all;
    }
    XvfbSession::run("xdotool windowfocus " + std::to_string(about[0].id) + " key Escape");
    EXPECT_TRUE(wait_until([] { return viewable_top_levels("\"About VonziWorks\"").empty(); }, 5));

    // The host restarts: the icon docks again.
    trayer.stop();
    EXPECT_TRUE(wait_until([] { return !find_window("(\"panel\" \"trayer\")").found(); }, 5));
    trayer.start();
    ASSERT_TRUE(wait_until([&] { return (icon = docked_icon()).found(); }, 15));

    // Exit, with the About box open: the program ends with code 0.
    menu = popup_menu_at(icon);
    ASSERT_TRUE(menu.found());
    click_row(menu, 2);
    ASSERT_TRUE(wait_until([] { return !viewable_top_levels("\"About VonziWorks\"").empty(); }, 10));
    menu = popup_menu_at(icon);
    ASSERT_TRUE(menu.found());
    click_row(menu, 3);
    EXPECT_EQ(program.wait_exit(15), 0) << program.output();
    EXPECT_EQ(count_lines(program.output(), "no notification area"), 0);
    // Nothing it started (a bus, an accessibility bus) outlives it.
    EXPECT_EQ(processes_naming(work), "");
}

TEST(XEmbedTray, HostStartingLateDocksTheIconAndSigtermWithAboutOpenEndsCleanly) {
    XvfbSession x("1024x768x24");
    ASSERT_TRUE(x.ok());
    const std::string work = make_work_folder("late");
    ChildProcess program = start_program(work);
    // No host: the program says so once and runs on.
    EXPECT_TRUE(wait_until([&] { return program.output().find("no notification area") != std::string::npos; }, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(count_lines(program.output(), "no notification area"), 1);
    Trayer trayer;
    WindowBox icon;
    ASSERT_TRUE(wait_until([&] { return (icon = docked_icon()).found(); }, 30));
    WindowBox menu = popup_menu_at(icon);
    ASSERT_TRUE(menu.found());
    click_row(menu, 2);
    EXPECT_TRUE(wait_until([] { return !viewable_top_levels("\"About VonziWorks\"").empty(); }, 10));
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait_exit(15), 0) << program.output();
    EXPECT_EQ(processes_naming(work), "");
}

// A normal start says nothing but our own lines, whether a tray runs before the program
// (the icon docks at once), with a compositor too, or not at all.
TEST(XEmbedTray, StartPrintsOnlyOurOwnLines) {
    struct Case {
        const char* name;
        bool tray, compositor;
    };
    for (const Case& c : {Case{"tray first", true, false}, Case{"tray first, xcompmgr", true, true},
                          Case{"no tray", false, false}}) {
        SCOPED_TRACE(c.name);
        XvfbSession x("1024x768x24");
        ASSERT_TRUE(x.ok());
        if (c.compositor) ASSERT_TRUE(x.start({"xcompmgr"}));
        std::unique_ptr<Trayer> trayer;
        if (c.tray) {
            trayer = std::make_unique<Trayer>();
            ASSERT_TRUE(wait_until([] { return find_window("(\"panel\" \"trayer\")").found(); }, 10));
        }
        const std::string work = make_work_folder("quiet");
        ChildProcess program = start_program(work);
        if (c.tray) {
            EXPECT_TRUE(wait_until([] { return docked_icon().found(); }, 30)) << program.output();
        } else {
            EXPECT_TRUE(program.wait_for_output("no notification area", 15)) << program.output();
        }
        EXPECT_TRUE(wait_until(character_shown, 15));
        // The fade-in, the sound player and the menu's first refresh are over by then.
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        EXPECT_EQ(program.stop(15), 0);
        EXPECT_EQ(foreign_lines(program.output()), "") << program.output();
    }
}

// SIGTERM while the tray menu closes, or right after: Exit runs every time (the grace
// period's forced end would say "still running") and the program ends within a second.
TEST(XEmbedTray, SigtermRightAfterTheMenuClosesEndsEveryTime) {
    XvfbSession x("1024x768x24");
    ASSERT_TRUE(x.ok());
    Trayer trayer;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string work = make_work_folder("menu_term");
        ChildProcess program = start_program(work);
        WindowBox icon;
        ASSERT_TRUE(wait_until([&] { return (icon = docked_icon()).found(); }, 30)) << program.output();
        ASSERT_TRUE(wait_until(character_shown, 15));
        ASSERT_TRUE(popup_menu_at(icon).found());
        XvfbSession::run("xdotool key Escape");
        // Odd rounds: the signal comes while the menu is still going away.
        if (round % 2 == 0) {
            EXPECT_TRUE(wait_until([] { return !open_menu().found(); }, 5));
        }
        const auto asked = std::chrono::steady_clock::now();
        program.signal(SIGTERM);
        const int code = program.wait_exit(5);
        const double took = seconds_since(asked);
        EXPECT_EQ(code, 0) << program.output();
        EXPECT_LT(took, 1.0);
        EXPECT_EQ(count_lines(program.output(), "still running"), 0) << program.output();
        EXPECT_EQ(foreign_lines(program.output()), "") << program.output();
    }
}

}  // namespace
