// Copies of the installed program that this user runs, found through /proc.
#pragma once

#include <functional>
#include <string>
#include <vector>

/// Processes of the calling user whose executable is the file at program (same file, even
/// when started through another path).
std::vector<int> processes_running(const std::string& program);

/// Sends SIGTERM to each process and waits up to wait_seconds for all to end, calling tick
/// while it waits. Returns the processes still running.
std::vector<int> end_processes(const std::vector<int>& pids, double wait_seconds, const std::function<void()>& tick);
