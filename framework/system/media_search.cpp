#include "framework/system/media_search.h"

#include <array>

#include "framework/system/file_system.h"

namespace {
std::string base_name(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Files written on Windows separate folders with backslashes.
std::string with_slashes(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

bool climbs_up(const std::string& name) {
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

bool fail(std::string* why, const char* reason) {
    if (why) *why = reason;
    return false;
}
}  // namespace

std::string find_media_file(const std::string& raw_name, std::string* why) {
    constexpr std::size_t kMaxPath = 260;
    if (raw_name.empty() || raw_name.size() >= kMaxPath) {
        fail(why, raw_name.empty() ? "an empty file name" : "the file name is too long");
        return {};
    }
    std::string name = with_slashes(raw_name);
    if (climbs_up(name)) {
        fail(why, "the name leads out of the installation folder; refused");
        return {};
    }
    // Exporters store absolute paths of their own machine: only the file name counts here.
    const bool absolute = name[0] == '/' || (name.size() > 1 && name[1] == ':');
    if (absolute) name = base_name(name);
    if (name.empty()) {
        fail(why, "the name has no file name");
        return {};
    }
    // The working directory first, then its media subfolder; then the bare file name there.
    const std::array<const char*, 2> prefixes{"", "media/"};
    std::string refused;  // the first candidate that is there but no file to read
    for (const std::string& candidate : {name, base_name(name)}) {
        for (const char* prefix : prefixes) {
            std::string path = prefix + candidate;
            if (path.size() >= kMaxPath) continue;
            if (is_regular_file(path)) return path;
            if (std::string kind = special_file_kind(path); refused.empty() && !kind.empty())
                refused = path + " is " + kind + ", not a regular file; refused";
        }
    }
    if (!refused.empty()) {
        if (why) *why = refused;
        return {};
    }
    fail(why, "not found in the installation folder");
    return {};
}
