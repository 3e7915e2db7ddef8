// Driving the program's tray icon in trayer (an XEmbed host) on Xvfb: the host, the program
// with a private runtime and configuration folder, the docked icon, and the menu's rows (what
// is ticked and greyed, a click on one). Each test target defines WOBBLETO_PROGRAM.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/screenshot.h"
#include "tests/support/xvfb_session.h"

// The menu's items: menu 130's four, then "Sound" and "Start at login".
constexpr int kTrayMenuRows = 6;

class Trayer {
public:
    Trayer() { start(); }
    void start() {
        process_ = ChildProcess({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width",
                                 "120", "--height", "28"});
    }
    void stop() { process_.stop(); }

private:
    ChildProcess process_;
};

// The program, started with a private runtime and configuration folder, its output to a file.
inline ChildProcess start_program(const std::string& work) {
    const char* path = std::getenv("PATH");
    return ChildProcess({WOBBLETO_PROGRAM},
                        {{"XDG_RUNTIME_DIR=" + work + "/run", "XDG_CONFIG_HOME=" + work + "/config",
                          // No session bus: nothing may start one behind our back.
                          "DBUS_SESSION_BUS_ADDRESS", "PATH=" + work + "/bin:" + (path ? path : "/usr/bin:/bin")},
                         work + "/stderr.txt"});
}

inline std::string make_work_folder(const std::string& name) {
    char tmpl[] = "/tmp/wobbleto_tray_XXXXXX";
    std::string work = mkdtemp(tmpl);
    mkdir((work + "/run").c_str(), 0700);
    mkdir((work + "/bin").c_str(), 0755);
    // xdg-open stand-in: writes the address it was asked to open.
    std::ofstream opener(work + "/bin/xdg-open");
    // Builtins only: a child of the shell would see the shell's own blocking around its fork.
    opener << "#!/bin/sh\nwhile read -r line; do case $line in SigBlk*) mask=$line;; esac; done < /proc/$$/status\n"
           << "printf '%s\\n%s\\n' \"$1\" \"$mask\" >> " << work << "/opened.txt\n";
    opener.close();
    chmod((work + "/bin/xdg-open").c_str(), 0755);
    (void)name;
    return work;
}

// The docked icon: the window of class Wobbleto_Tray inside trayer's panel.
inline WindowBox docked_icon() {
    WindowBox panel = find_window("(\"panel\" \"trayer\")");
    if (!panel.found()) return {};
    WindowBox icon = find_window("Wobbleto_Tray", panel.id);
    return icon.found() && window_viewable(icon.id) && icon.width > 1 ? icon : WindowBox{};
}

inline bool character_shown() { return !viewable_top_levels("(\"Wobbleto\" \"Wobbleto\")").empty(); }

// GTK's popup menu: a viewable top-level of the program's class as tall as its items.
inline WindowBox open_menu() {
    for (const WindowBox& w : viewable_top_levels("(\"Wobbleto_Alpha\" \"Wobbleto\")"))
        if (w.height > 60 && w.height < 300 && w.width > 80 && w.width < 400) return w;
    return {};
}

struct MenuLook {
    int tick_ink[kTrayMenuRows] = {};// dark pixels in each row's tick column
    int darkest_label[kTrayMenuRows] = {};// darkest pixel of each row's text
};

// Rows share the height between the menu's padding; the tick column is the left quarter.
inline MenuLook look_at_menu(const WindowBox& menu, const std::string& png) {
    MenuLook look;
    // Until two looks agree: a busy machine may still be drawing it.
    Screenshot px = take_screenshot(png).crop(menu.x, menu.y, menu.width, menu.height);
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Screenshot again = take_screenshot(png).crop(menu.x, menu.y, menu.width, menu.height);
        const bool same = again.data == px.data;
        px = std::move(again);
        if (same) break;
    }
    if (!px.width) return look;
    const int pad = 4, row_h = (menu.height - 2 * pad) / kTrayMenuRows, tick_w = std::min(30, menu.width / 5);
    for (int row = 0; row < kTrayMenuRows; ++row) {
        int ink = 0, darkest = 255;
        for (int y = pad + row * row_h + 2; y < pad + (row + 1) * row_h - 2; ++y) {
            for (int x = 2; x < tick_w; ++x) ink += px.luminance(x, y) < 110;
            for (int x = tick_w + 4; x < menu.width - 8; ++x) darkest = std::min(darkest, px.luminance(x, y));
        }
        look.tick_ink[row] = ink;
        look.darkest_label[row] = darkest;
    }
    return look;
}

inline void right_click(const WindowBox& icon) {
    XvfbSession::run("xdotool mousemove " + std::to_string(icon.x + icon.width / 2) + " " +
                     std::to_string(icon.y + icon.height / 2) + " click 3");
}

inline WindowBox popup_menu_at(const WindowBox& icon) {
    right_click(icon);
    WindowBox menu;
    wait_until([&] { return (menu = open_menu()).found(); }, 10);
    // A menu may still move once it knows its size: wait for two equal looks.
    for (int i = 0; i < 20 && menu.found(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const WindowBox again = open_menu();
        const bool same = again.x == menu.x && again.y == menu.y && again.width == menu.width &&
                          again.height == menu.height;
        menu = again;
        if (same) break;
    }
    return menu;
}

inline void click_row(const WindowBox& menu, int row) {
    const int pad = 4, row_h = (menu.height - 2 * pad) / kTrayMenuRows;
    XvfbSession::run("xdotool mousemove " + std::to_string(menu.x + menu.width / 2) + " " +
                     std::to_string(menu.y + pad + row * row_h + row_h / 2) + " click 1");
}
