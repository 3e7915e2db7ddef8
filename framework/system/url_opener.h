// Opens an address in the desktop's web browser.
#pragma once

// Starts "xdg-open address" (found on PATH, no shell in between) and reaps it when it
// ends; false, with one line on stderr, when it cannot be started.
bool open_url(const char* address);
