// The installation folder, which the program makes its working directory.
#pragma once

#include <string>

// Absolute path of the running executable (empty when it cannot be read).
std::string executable_path();

// WOBBLETO_HOME when set; else media/ beside the executable when it exists (the build
// tree); else ../share/vzt/Wobbleto_Alpha relative to the executable (an installed copy).
// Empty when none can be resolved.
std::string installation_folder();

// Changes into the installation folder; the directory stays unchanged when that fails.
bool enter_installation_folder();
