// The installation folder, which the program makes its working directory.
#pragma once

#include <string>

// Absolute path of the running executable (empty when it cannot be read); the platform's.
std::string executable_path();

// True for a program that sits in an installed prefix (bin/ beside share/vzt/Wobbleto_Alpha)
// rather than in a build tree (media/ beside it).
bool is_installed_copy(const std::string& program_path);

// WOBBLETO_HOME when set; else media/ beside the executable when it exists (the build
// tree); else ../share/vzt/Wobbleto_Alpha relative to the executable (an installed copy).
// Empty when none can be resolved.
std::string installation_folder();

// Changes into the installation folder. When there is none (or WOBBLETO_HOME names no
// folder) why says so and the directory stays unchanged: media are never read from
// wherever the program happened to be started.
bool enter_installation_folder(std::string* why);
