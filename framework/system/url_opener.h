// Opens an address in the desktop's web browser.
#pragma once

#include <string>

// The desktop's opener of addresses, found on PATH.
constexpr const char* kUrlOpener = "xdg-open";

// Starts "xdg-open address" (no shell in between) as a detached process; false, with one
// line on stderr, when it cannot be started.
bool open_url(const char* address);

// The file:// address of an absolute path: every byte but letters, digits, "-._~" and "/"
// percent-encoded, so blanks, "#", "?" and "%" in folder names reach the browser unchanged.
std::string file_url(const std::string& absolute_path);
