#include "framework/media_search.h"

#include <sys/stat.h>

#include <array>

namespace {
bool is_regular_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string base_name(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

std::string find_media_file(const std::string& name) {
    constexpr std::size_t kMaxPath = 260;
    if (name.empty() || name.size() >= kMaxPath) return {};
    // The working directory first, then the usual media subfolders, then the bare
    // file name in those places (exporters often store absolute paths of their machine).
    const std::string base = base_name(name);
    const std::array<std::string, 4> prefixes{"", "media/", "../media/", "../"};
    for (const std::string& candidate : {name, base}) {
        for (const auto& prefix : prefixes) {
            if (!prefix.empty() && !candidate.empty() && candidate[0] == '/') continue;
            std::string path = prefix + candidate;
            if (path.size() < kMaxPath && is_regular_file(path)) return path;
        }
    }
    return {};
}
