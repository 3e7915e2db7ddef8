// Opens an address in the desktop's web browser.
#pragma once

// The desktop's opener of addresses, found on PATH.
constexpr const char* kUrlOpener = "xdg-open";

// Starts "xdg-open address" (no shell in between) as a detached process; false, with one
// line on stderr, when it cannot be started.
bool open_url(const char* address);
