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
    /// One line per item left, "path: reason".
    std::string left_text() const;
};
