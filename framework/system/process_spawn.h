// Programs started for the user (the web browser through xdg-open): no shell in between,
// and reaped when they end, so none is left a zombie.
#pragma once

#include <string>
#include <vector>

// Starts argv[0] (searched on PATH) with the arguments. The child starts as if from a
// fresh shell: no signal blocked, every signal at its default action, none of our files
// open. False, with the reason in why, when it cannot start.
bool start_detached_process(const std::vector<std::string>& argv, std::string* why);
