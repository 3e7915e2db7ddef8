// Windows on the test's X server as xwininfo reports them, and waiting for them.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct WindowBox {
    unsigned long id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool found() const { return id != 0; }
};

// What a shell command line prints on stdout.
std::string command_output(const std::string& command);
// Runs a command line and waits for it; its exit status, -1 when it did not exit.
int run_command(const std::string& command);

// Polls every 50 ms; whether the condition held within the time (asked once more at the end).
bool wait_until(const std::function<bool()>& condition, double seconds);

// A line of `xwininfo -tree` ("0x... "name": ("res" "class")  WxH+x+y  +X+Y") as a box with
// the absolute position.
WindowBox parse_tree_line(const std::string& line);
// The first window below `root_id` (0: the root) whose tree line holds `needle`.
WindowBox find_window(const std::string& needle, unsigned long root_id = 0, bool children_only = false);
bool window_viewable(unsigned long id);
// Viewable top-level windows whose line holds `needle`.
std::vector<WindowBox> viewable_top_levels(const std::string& needle);
