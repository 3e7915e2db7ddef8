/*
 * Parses and checks the uninstall record: a fixed first line, then key=path lines. The kFields
 * table drives both steps, giving each key its record member and, for most keys, the one path it
 * must have under the prefix. Path helpers reject paths with empty, "." or ".." parts and test
 * strict containment, so every accepted path stays within the places the record names.
 */
#include "uninstaller/uninstall_record.h"

#include <sstream>

namespace {
struct Field {
    const char* key;
    std::string UninstallRecord::*member;
    // Fields with a fixed place must equal exactly prefix plus this suffix.
    const char* below_prefix;  // the fixed place under the prefix; null when it has none
};
constexpr Field kFields[] = {
    {"prefix", &UninstallRecord::prefix, nullptr},
    {"folder", &UninstallRecord::folder, "/share/vzt/Wobbleto_Alpha"},
    {"program", &UninstallRecord::program, "/bin/Wobbleto_Alpha"},
    {"menu_entry", &UninstallRecord::menu_entry, "/share/applications/Wobbleto_Alpha.desktop"},
    {"program_folder", &UninstallRecord::program_folder, "/share/applications/VonziRovazarToys/Wobbleto_Alpha"},
    {"desktop_link", &UninstallRecord::desktop_link, nullptr},
};

bool has_control_character(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}
}  // namespace

bool is_clean_absolute_path(const std::string& path) {
    if (path.empty() || path[0] != '/' || has_control_character(path)) return false;
    if (path == "/") return true;
    if (path.back() == '/') return false;
    std::size_t start = 1;
    // Walks the parts between slashes; "/a//b" yields an empty part and fails, and "/a" stops once
    // start passes the end.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

bool is_inside(const std::string& path, const std::string& folder) {
    // Any path longer than "/" that starts with a slash lies inside the root.
    if (folder == "/") return path.size() > 1 && path[0] == '/';
    // The slash check keeps "/usr/localx/f" out of "/usr/local", and the length check rejects the
    // folder itself.
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

std::string record_path_for_folder(const std::string& folder) {
    std::size_t slash = folder.find_last_of('/');
    // "/opt/vzt/W" gives "/opt/vzt/" plus the record name; a folder directly under the root, or
    // with no slash at all, gives "/" plus the name.
    std::string above = slash == std::string::npos || slash == 0 ? "" : folder.substr(0, slash);
    return above + "/" + kRecordName;
}

std::string parse_uninstall_record(const std::string& text, UninstallRecord* out) {
    UninstallRecord r;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kRecordName) return "the first line is not \"Vonzi_Wobbleto_Alpha\"";
    bool seen[std::size(kFields)] = {};
    // Counts every line, blank ones too, so reported numbers match the text.
    int number = 1;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty()) continue;
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) return "line " + std::to_string(number) + " has no '='";
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (!is_clean_absolute_path(value))
            return "line " + std::to_string(number) + " does not hold a plain absolute path";
        // "file" may repeat; every other key may appear once.
        if (key == "file") {
            r.files.push_back(value);
            continue;
        }
        bool known = false;
        for (std::size_t i = 0; i < std::size(kFields); ++i) {
            if (key != kFields[i].key) continue;
            if (seen[i]) return "\"" + key + "\" appears twice";
            seen[i] = true;
            r.*kFields[i].member = value;
            known = true;
        }
        if (!known) return "unknown entry \"" + key + "\" on line " + std::to_string(number);
    }
    // The prefix is required; fixed fields that are missing stay empty and then fail the
    // comparison below.
    if (r.prefix.empty()) return "no prefix";
    for (const Field& f : kFields) {
        if (!f.below_prefix) continue;
        // A root prefix drops its slash, so "/" gives "/bin/Wobbleto_Alpha" rather than
        // "//bin/...".
        std::string expected = (r.prefix == "/" ? "" : r.prefix) + f.below_prefix;
        if (r.*f.member != expected) return std::string("\"") + f.key + "\" is not " + expected;
    }
    // The desktop link lies in the user's desktop folder, outside the prefix; only its name is fixed.
    if (!r.desktop_link.empty() &&
        r.desktop_link.substr(r.desktop_link.find_last_of('/') + 1) != "Wobbleto_Alpha.desktop")
        return "the desktop link is not named Wobbleto_Alpha.desktop";
    for (const std::string& f : r.files)
        if (!is_inside(f, r.prefix)) return f + " is not under the prefix " + r.prefix;
    *out = r;
    return {};
}
