/*
 * Formats the items a removal left behind.
 */
#include "uninstaller/removal_report.h"

// With 15 items and max_items 12, this gives 12 lines plus "... and 3 more".
std::string RemovalReport::left_text(std::size_t max_items) const {
    std::string text;
    for (std::size_t i = 0; i < left.size() && i < max_items; ++i) text += left[i].path + ": " + left[i].reason + "\n";
    if (left.size() > max_items) text += "... and " + std::to_string(left.size() - max_items) + " more\n";
    return text;
}
