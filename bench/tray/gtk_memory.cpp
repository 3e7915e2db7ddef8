// bench_tray_memory: what GTK, the tray icon and its menu add to a process, read from
// /proc/self/smaps_rollup (private dirty memory, not only the resident size) after each
// step. Needs DISPLAY (an Xvfb is enough).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/system_tray.h"
#include "app/tray_window.h"
#include "framework/shell/main_loop.h"

namespace {

// Both sizes are in kB as smaps_rollup prints them, and stay 0 when the key is not found.
struct Memory {
    long rss_kb = 0, private_dirty_kb = 0;
};

// Each line is split into a first word and a number, so "Rss: 1234 kB" gives key "Rss:" and 1234.
// Only Rss and Private_Dirty are kept. If the file cannot be opened, both stay 0.
Memory read_memory() {
    Memory m;
    std::ifstream in("/proc/self/smaps_rollup");
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string key;
        long kb = 0;
        s >> key >> kb;
        if (key == "Rss:") m.rss_kb = kb;
        if (key == "Private_Dirty:") m.private_dirty_kb = kb;
    }
    return m;
}

// Blocks in the main loop until the timeout's callback quits it, so the work the previous step
// queued is handled before memory is read.
void run_loop_for(unsigned ms) {
    main_loop_add_timeout_ms(ms, [] {
        main_loop_quit();
        return false;
    });
    main_loop_run();
}

// Prints each measure's current value and its growth since base, so every line shows the step's
// total cost since the start.
void report(const char* step, const Memory& base, const Memory& now) {
    std::printf("%-36s private dirty %6ld kB (+%5ld)   rss %6ld kB (+%5ld)\n", step, now.private_dirty_kb,
                now.private_dirty_kb - base.private_dirty_kb, now.rss_kb, now.rss_kb - base.rss_kb);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string icons = argc > 1 ? argv[1] : "media/icons";
    const Memory base = read_memory();
    report("start", base, base);
    if (!main_loop_open_display()) {
        std::fprintf(stderr, "bench_tray_memory: no display\n");
        return 1;
    }
    report("GTK open on the display", base, read_memory());
    CSystemTray tray;
    tray.Install(icons, [](int) {}, kTrayCallbackMessage, kTrayTip, 107, kTrayIconIdentifier, false, "", "", 0, 10);
    run_loop_for(1000);
    report("tray icon installed (1 s of loop)", base, read_memory());
    tray.RefreshMenu();
    run_loop_for(500);
    report("menu 130 built", base, read_memory());
    return 0;
}
