// The real program on an Xvfb of the test's own, with helpers to find its windows, read
// pixels from screenshots and drive it with xdotool.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/xvfb_session.h"

struct WindowBox {
    unsigned long id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool found() const { return id != 0; }
};

inline std::string command_output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

inline bool wait_until(const std::function<bool()>& condition, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

// A line of `xwininfo -tree` ("0x... "name": ("res" "class")  WxH+x+y  +X+Y") as a box with
// the absolute position.
inline WindowBox parse_tree_line(const std::string& line) {
    WindowBox b;
    b.id = std::strtoul(line.c_str() + line.find("0x"), nullptr, 16);
    const size_t abs = line.rfind(" +");
    const size_t geo = line.rfind('x', abs);
    const size_t geo_start = line.rfind(' ', geo);
    std::sscanf(line.c_str() + geo_start + 1, "%dx%d", &b.width, &b.height);
    std::sscanf(line.c_str() + abs + 2, "%d+%d", &b.x, &b.y);
    return b;
}

// The first window below `root_id` (0: the root) whose tree line holds `needle`.
inline WindowBox find_window(const std::string& needle, unsigned long root_id = 0, bool children_only = false) {
    const std::string cmd = "xwininfo " + (root_id ? "-id " + std::to_string(root_id) : std::string("-root")) +
                            (children_only ? " -children" : " -tree") + " 2>/dev/null";
    std::istringstream lines(command_output(cmd));
    for (std::string line; std::getline(lines, line);)
        if (line.find(needle) != std::string::npos && line.find("0x") != std::string::npos &&
            line.find("Parent window") == std::string::npos)
            return parse_tree_line(line);
    return {};
}

inline bool window_viewable(unsigned long id) {
    return command_output("xwininfo -id " + std::to_string(id) + " 2>/dev/null").find("IsViewable") != std::string::npos;
}

// Viewable top-level windows whose line holds `needle`.
inline std::vector<WindowBox> viewable_top_levels(const std::string& needle) {
    std::vector<WindowBox> out;
    std::istringstream lines(command_output("xwininfo -root -children 2>/dev/null"));
    for (std::string line; std::getline(lines, line);)
        if (line.find(needle) != std::string::npos && line.find("0x") != std::string::npos) {
            WindowBox b = parse_tree_line(line);
            if (window_viewable(b.id)) out.push_back(b);
        }
    return out;
}

struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    int luminance(int x, int y) const {
        const unsigned char* p = at(x, y);
        return (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
    }
};

// A region of the screen as the user sees it; the whole screen is kept as `keep_png`.
inline Pixels grab_region(const std::string& keep_png, int x, int y, int w, int h) {
    Pixels px;
    if (XvfbSession::run("import -window root " + keep_png + " 2>/dev/null") != 0) return px;
    const std::string raw = keep_png + ".rgb";
    XvfbSession::run("convert " + keep_png + " -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                     std::to_string(x) + "+" + std::to_string(y) + " +repage -depth 8 rgb:" + raw);
    std::ifstream in(raw, std::ios::binary);
    px.rgb.assign(std::istreambuf_iterator<char>(in), {});
    std::remove(raw.c_str());
    if (px.rgb.size() != static_cast<size_t>(w) * h * 3) return {};
    px.width = w;
    px.height = h;
    return px;
}

// Keeps an enlarged crop beside the screenshot, for a person to look at.
inline void keep_enlarged_crop(const std::string& png, const WindowBox& b, int margin, int scale,
                               const std::string& out) {
    XvfbSession::run("convert " + png + " -crop " + std::to_string(b.width + 2 * margin) + "x" +
                     std::to_string(b.height + 2 * margin) + "+" + std::to_string(std::max(0, b.x - margin)) + "+" +
                     std::to_string(std::max(0, b.y - margin)) + " +repage -filter point -resize " +
                     std::to_string(scale * 100) + "% " + out);
}

// The program, started with a private runtime and configuration folder, stderr to a file.
class ProgramProcess {
public:
    ProgramProcess(const std::string& program, const std::string& work, const std::string& extra_path) {
        stderr_path_ = work + "/stderr.txt";
        pid_ = fork();
        if (pid_ == 0) {
            setenv("XDG_RUNTIME_DIR", (work + "/run").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (work + "/config").c_str(), 1);
            // No session bus: nothing may start one behind our back.
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
            const char* path = std::getenv("PATH");
            setenv("PATH", (extra_path + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
            FILE* err = std::fopen(stderr_path_.c_str(), "w");
            if (err) dup2(fileno(err), 2);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~ProgramProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // The exit code once it has ended within the time, else -1.
    int wait_exit(double seconds) {
        int status = 0;
        const bool ended = wait_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
        if (!ended) return -1;
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void signal(int sig) { kill(pid_, sig); }
    std::string error_output() const {
        std::ifstream in(stderr_path_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    std::string stderr_path_;
};
