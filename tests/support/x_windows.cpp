/*
 * Wraps shell commands through popen and system, polls conditions, and parses xwininfo text to
 * find X windows. find_window and viewable_top_levels run xwininfo over the tree or the root's
 * children and turn matching lines into boxes through parse_tree_line; window_viewable runs
 * xwininfo once per id.
 */
#include "tests/support/x_windows.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

std::string command_output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

int run_command(const std::string& command) {
    const int status = std::system(command.c_str());
    // A command ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool wait_until(const std::function<bool()>& condition, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A zero time asks the condition exactly once.
    return condition();
}

WindowBox parse_tree_line(const std::string& line) {
    WindowBox b;
    // The id is the first hex number; strtoul with base 16 accepts the 0x prefix.
    b.id = std::strtoul(line.c_str() + line.find("0x"), nullptr, 16);
    // The absolute position is the last " +X+Y", and the size the WxH token before it:
    // "200x100+5+6  +15+26" gives 200 by 100 at 15,26.
    const size_t abs = line.rfind(" +");
    const size_t geo = line.rfind('x', abs);
    const size_t geo_start = line.rfind(' ', geo);
    std::sscanf(line.c_str() + geo_start + 1, "%dx%d", &b.width, &b.height);
    std::sscanf(line.c_str() + abs + 2, "%d+%d", &b.x, &b.y);
    return b;
}

WindowBox find_window(const std::string& needle, unsigned long root_id, bool children_only) {
    const std::string cmd = "xwininfo " + (root_id ? "-id " + std::to_string(root_id) : std::string("-root")) +
                            (children_only ? " -children" : " -tree") + " 2>/dev/null";
    std::istringstream lines(command_output(cmd));
    for (std::string line; std::getline(lines, line);)
        if (line.find(needle) != std::string::npos && line.find("0x") != std::string::npos &&
            line.find("Parent window") == std::string::npos)
            return parse_tree_line(line);
    // No match gives id 0, so found() is false.
    return {};
}

bool window_viewable(unsigned long id) {
    return command_output("xwininfo -id " + std::to_string(id) + " 2>/dev/null").find("IsViewable") != std::string::npos;
}

std::vector<WindowBox> viewable_top_levels(const std::string& needle) {
    std::vector<WindowBox> out;
    std::istringstream lines(command_output("xwininfo -root -children 2>/dev/null"));
    for (std::string line; std::getline(lines, line);)
        if (line.find(needle) != std::string::npos && line.find("0x") != std::string::npos) {
            WindowBox b = parse_tree_line(line);
            if (window_viewable(b.id)) out.push_back(b);
        }
    return out;
}
