// Programs started for the user (the web browser through xdg-open): no shell, and reaped
// by the main loop when they end.
#pragma once

#include <string>
#include <vector>

// Starts argv[0] (searched on PATH) with the arguments; false when it cannot start.
bool start_detached_process(const std::vector<std::string>& argv);
