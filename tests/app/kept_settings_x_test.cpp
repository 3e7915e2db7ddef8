// The kept settings with the real program on Xvfb, trayer hosting its icon, driven by xdotool:
// the sliders, the panel, "toys in" and a dragged plank, the menu's "Sound"; switched off and
// on from the tray, then Exit and a new start: everything is where it was, and the file says
// so. "Start at login" switches the autostart entry off and on again.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/app/tray_menu_driver.h"

namespace {

const std::string kShots = WOBBLETO_TEST_OUTPUT_DIR;

std::string read_file(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// An overlay window by its class ("GDI_009"); the panel's is GDI_INTERFACE.
WindowBox widget(const std::string& name) {
    const std::vector<WindowBox> shown = viewable_top_levels("(\"" + name + "\" ");
    return shown.empty() ? WindowBox{} : shown[0];
}

// A drag in small steps, as a hand does: the overlay follows the pointer frame by frame.
void drag(int x, int y, int dx, int dy) {
    XvfbSession::run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    for (int i = 1; i <= 10; ++i) {
        XvfbSession::run("xdotool mousemove " + std::to_string(x + dx * i / 10) + " " + std::to_string(y + dy * i / 10));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    XvfbSession::run("xdotool mouseup 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

struct Places {
    WindowBox panel, gravity, volume, plank, disc;
};

Places look_at_places() {
    return {widget("GDI_INTERFACE"), widget("GDI_022"), widget("GDI_023"), widget("GDI_009"), widget("GDI_004")};
}

void expect_same_place(const WindowBox& a, const WindowBox& b, const char* what) {
    EXPECT_TRUE(b.found()) << what;
    EXPECT_EQ(a.x, b.x) << what;
    EXPECT_EQ(a.y, b.y) << what;
}

void expect_same_places(const Places& a, const Places& b) {
    expect_same_place(a.panel, b.panel, "panel");
    expect_same_place(a.gravity, b.gravity, "gravity handle");
    expect_same_place(a.volume, b.volume, "volume handle");
    expect_same_place(a.plank, b.plank, "dragged plank");
    expect_same_place(a.disc, b.disc, "disc");
}

// Up and faded in: the icon docked, the panel's handles shown.
WindowBox wait_for_start(ChildProcess& program) {
    WindowBox icon;
    EXPECT_TRUE(wait_until([&] { return (icon = docked_icon()).found(); }, 30)) << program.output();
    EXPECT_TRUE(wait_until([] { return widget("GDI_023").found() && character_shown(); }, 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // the fade-in ends
    return icon;
}

int count_in(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

std::string kept_values(const std::string& file) {
    std::istringstream in(read_file(file));
    std::string line, values;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') values += line + "\n";
    return values;
}

TEST(KeptSettingsOnXvfb, EverythingIsWhereItWasAfterSwitchingOffAndOnAndAfterARestart) {
    XvfbSession x("1280x800x24");
    ASSERT_TRUE(x.ok());
    ASSERT_TRUE(x.start({"xcompmgr"}));
    Trayer trayer;
    const std::string work = make_work_folder("kept");
    const std::string file = work + "/config/wobbleto/settings.ini";
    ChildProcess program = start_program(work);
    WindowBox icon = wait_for_start(program);
    ASSERT_TRUE(icon.found());
    const Places first = look_at_places();
    ASSERT_TRUE(first.panel.found() && first.volume.found() && first.gravity.found());
    EXPECT_EQ(first.panel.x, 1280 - 190);  // the usual place on a first start

    // Volume down, gravity to a quarter of the track (upwards), the panel to the left.
    drag(first.volume.x + 9, first.volume.y + 12, -30, 0);
    drag(first.gravity.x + 9, first.gravity.y + 12, -63, 0);
    drag(first.panel.x + 95, first.panel.y + 70, -400, 50);
    // Toys in: they come below the panel's new place.
    const WindowBox toys_in = widget("GDI_019");
    ASSERT_TRUE(toys_in.found());
    XvfbSession::run("xdotool mousemove " + std::to_string(toys_in.x + 13) + " " + std::to_string(toys_in.y + 13) +
                     " click 1");
    ASSERT_TRUE(wait_until([] { return widget("GDI_012").found(); }, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const WindowBox panel = widget("GDI_INTERFACE");
    const WindowBox plank = widget("GDI_009");
    ASSERT_TRUE(plank.found());
    EXPECT_GT(plank.y, panel.y + panel.height / 2);
    drag(plank.x + plank.width / 2, plank.y + plank.height / 2, -450, -250);
    const Places set = look_at_places();
    EXPECT_EQ(set.plank.x, plank.x - 450);
    take_screenshot(kShots + "/kept_settings_set.png");

    // "Sound" off, by the menu.
    WindowBox menu = popup_menu_at(icon);
    ASSERT_TRUE(menu.found());
    const MenuLook ticks = look_at_menu(menu, kShots + "/kept_settings_menu.png");
    EXPECT_GT(ticks.tick_ink[4], 20);  // sound on
    click_row(menu, 4);
    // Written a moment after the change.
    EXPECT_TRUE(wait_until([&] { return kept_values(file).find("sound = off\n") != std::string::npos; }, 5))
        << kept_values(file);

    // Off and on again from the tray.
    menu = popup_menu_at(icon);
    ASSERT_TRUE(menu.found());
    click_row(menu, 0);
    ASSERT_TRUE(wait_until([] { return !character_shown(); }, 10));
    XvfbSession::run("xdotool mousemove " + std::to_string(icon.x + icon.width / 2) + " " +
                     std::to_string(icon.y + icon.height / 2) + " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(wait_until(character_shown, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    expect_same_places(set, look_at_places());

    // Exit, and the file holds every value.
    menu = popup_menu_at(icon);
    ASSERT_TRUE(menu.found());
    click_row(menu, 3);
    EXPECT_EQ(program.wait_exit(15), 0) << program.output();
    const std::string kept = kept_values(file);
    EXPECT_NE(kept.find("volume = -3"), std::string::npos) << kept;  // about -3900 after 30 pixels
    EXPECT_NE(kept.find("sound = off\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("gravity = -4.50\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("panel = " + std::to_string(set.panel.x) + "," + std::to_string(set.panel.y) + "\n"),
              std::string::npos)
        << kept;
    EXPECT_NE(kept.find("toys = on\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("toy_7 = " + std::to_string(set.plank.x) + "," + std::to_string(set.plank.y) + "\n"),
              std::string::npos)
        << kept;

    // A new start: all of it again, the toys out, "Sound" unticked.
    ChildProcess again = start_program(work);
    icon = wait_for_start(again);
    ASSERT_TRUE(icon.found());
    expect_same_places(set, look_at_places());
    take_screenshot(kShots + "/kept_settings_restart.png");
    menu = popup_menu_at(icon);
    ASSERT_TRUE(menu.found());
    const MenuLook muted = look_at_menu(menu, kShots + "/kept_settings_menu_restart.png");
    EXPECT_LT(muted.tick_ink[4] + 20, muted.tick_ink[5]) << muted.tick_ink[4] << " " << muted.tick_ink[5];

    // "Start at login" off: the entry stays, switched off; on again: a fresh one.
    const std::string entry = work + "/config/autostart/Wobbleto.desktop";
    ASSERT_EQ(read_file(entry).find("Hidden=true"), std::string::npos);
    click_row(menu, 5);
    EXPECT_TRUE(wait_until([&] { return read_file(entry).find("\nHidden=true\n") != std::string::npos; }, 5));
    menu = popup_menu_at(icon);
    ASSERT_TRUE(menu.found());
    const MenuLook login_off = look_at_menu(menu, kShots + "/kept_settings_menu_login_off.png");
    EXPECT_LT(login_off.tick_ink[5] + 20, login_off.tick_ink[0]);
    click_row(menu, 5);
    EXPECT_TRUE(wait_until([&] { return read_file(entry).find("Hidden") == std::string::npos; }, 5));
    EXPECT_EQ(again.stop(15), 0) << again.output();
}

// A broken file is named once, the program runs on the defaults, and the next change
// replaces the file with a good one.
TEST(KeptSettingsOnXvfb, ABrokenFileIsNamedOnceAndRewrittenByTheNextChange) {
    XvfbSession x("1280x800x24");
    ASSERT_TRUE(x.ok());
    Trayer trayer;
    const std::string work = make_work_folder("broken");
    ASSERT_EQ(run_command("mkdir -p '" + work + "/config/wobbleto' && head -c 2000 /dev/urandom > '" + work +
                          "/config/wobbleto/settings.ini' && printf '\\0' >> '" + work + "/config/wobbleto/settings.ini'"),
              0);
    ChildProcess program = start_program(work);
    const WindowBox icon = wait_for_start(program);
    ASSERT_TRUE(icon.found());
    EXPECT_EQ(widget("GDI_INTERFACE").x, 1280 - 190);
    const std::string said = program.output();
    EXPECT_EQ(count_in(said, "settings file"), 1) << said;
    const WindowBox volume = widget("GDI_023");
    drag(volume.x + 9, volume.y + 12, 20, 0);
    const std::string file = work + "/config/wobbleto/settings.ini";
    EXPECT_TRUE(wait_until([&] { return kept_values(file).find("volume = ") == 0; }, 5)) << read_file(file);
    EXPECT_EQ(program.stop(15), 0);
    EXPECT_EQ(count_in(program.output(), "settings file"), 1) << program.output();
}

}  // namespace
