// What a removal left behind, and why.
#pragma once

#include <string>
#include <vector>

struct LeftItem {
    std::string path;
    std::string reason;
};

struct RemovalReport {
    std::vector<LeftItem> left;       // could not be removed
    std::vector<std::string> kept;    // folders kept for their dot-named entries (not a failure)
    bool complete() const { return left.empty(); }
    /// One line per item left, "path: reason"; past max_items, one line saying how many more.
    std::string left_text(std::size_t max_items = static_cast<std::size_t>(-1)) const;
};
