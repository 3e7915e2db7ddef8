// The help page the build writes into the installation folder: what the "web" button and
// the About box's pictures open, so they work offline and show this version's help.
#pragma once

#include <string>

// Relative to the installation folder, like every medium.
constexpr const char* kHelpPage = "help/index.html";

// The page's path and file:// address in an installation folder given as an absolute path.
std::string help_page_path(const std::string& installation_folder);
std::string help_page_url(const std::string& installation_folder);

// Opens the page of the working directory (the installation folder) in the browser. A
// missing page is named in one line on stderr and nothing opens; false then, or when the
// browser cannot be started.
bool open_help_page();
