/*
 * Runs argv[0], searched for on PATH, without waiting for it, and reaps the child once it exits.
 */
#include "framework/gtk/detached_process.h"

#include <glib.h>

bool start_detached_process(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    GPid pid = 0;
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD);
    if (!g_spawn_async(nullptr, args.data(), nullptr, flags, nullptr, nullptr, &pid, nullptr)) return false;
    // Because of G_SPAWN_DO_NOT_REAP_CHILD, this watch does the reaping; its callback runs from
    // the GLib main context after the child exits.
    g_child_watch_add(pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
    return true;
}
