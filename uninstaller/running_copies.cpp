/*
 * Finds the calling user's live processes whose executable is a given file by scanning /proc, then
 * ends them with SIGTERM and polls until they are gone or a deadline passes. processes_running
 * matches by device and inode, and end_processes uses the same has_ended test to decide which pids
 * survive.
 */
#include "uninstaller/running_copies.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

// An empty name is rejected, so only all-digit /proc entries, the process ids, pass.
bool all_digits(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// The real user id from /proc/<pid>/status; -1 when it cannot be read.
long process_owner(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 4, "Uid:") == 0) return std::strtol(line.c_str() + 4, nullptr, 10);
    return -1;
}

// A process that has ended but is not yet reaped by its parent counts as ended.
bool has_ended(int pid) {
    // Signal 0 only tests the pid; a failure counts as ended.
    if (kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name in parentheses may itself hold ')' or spaces, so the last ')' is used; in
    // "7 (a b) Z 1" the state letter 'Z' sits at close + 2. A missing or short line counts as
    // ended.
    std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z' || line[close + 2] == 'X';
}

}  // namespace

std::vector<int> processes_running(const std::string& program) {
    std::vector<int> found;
    struct stat target {};
    // A program that cannot be stat'ed gives an empty list.
    if (stat(program.c_str(), &target) != 0) return found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    const int self = getpid();
    while (dirent* e = readdir(proc)) {
        if (!all_digits(e->d_name)) continue;
        int pid = std::atoi(e->d_name);
        if (pid == self) continue;
        struct stat exe {};
        if (stat(("/proc/" + std::string(e->d_name) + "/exe").c_str(), &exe) != 0) continue;
        if (exe.st_dev != target.st_dev || exe.st_ino != target.st_ino) continue;
        // -1 from an unreadable status file never equals the user id, so such processes are
        // skipped.
        if (process_owner(pid) != static_cast<long>(getuid())) continue;
        if (!has_ended(pid)) found.push_back(pid);
    }
    closedir(proc);
    return found;
}

std::vector<int> end_processes(const std::vector<int>& pids, double wait_seconds, const std::function<void()>& tick) {
    for (int pid : pids) kill(pid, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait_seconds);
    std::vector<int> running = pids;
    while (true) {
        std::vector<int> still;
        for (int pid : running)
            if (!has_ended(pid)) still.push_back(pid);
        running.swap(still);
        // An empty pid list, or a zero wait, returns after one check; otherwise polls run 20 ms
        // apart with tick between them.
        if (running.empty() || std::chrono::steady_clock::now() >= deadline) return running;
        if (tick) tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
