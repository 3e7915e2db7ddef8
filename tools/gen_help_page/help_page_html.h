// The help page's HTML: plain markup with its style inline, no scripts, and no links but
// to its own sections and its picture beside it.
#pragma once

#include <string>

struct HelpPageFacts {
    std::string version;        // the program's, as the About box shows it
    std::string picture;        // file name beside the page
    int picture_width = 0, picture_height = 0;
};

// The sections' anchors and headings, in page order (the checker test reads them too).
struct HelpSection {
    const char* id;
    const char* heading;
};
constexpr HelpSection kHelpSections[] = {
    {"what", "What Wobbleto is"},
    {"play", "How to play"},
    {"panel", "The panel"},
    {"tray", "The tray icon"},
    {"settings", "Where settings live"},
    {"uninstall", "Uninstalling"},
};

std::string help_page_html(const HelpPageFacts& facts);
