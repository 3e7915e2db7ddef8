/*
 * Finds the per-user autostart entry file and decides whether a desktop entry's text launches one
 * of given programs. Each TryExec= or Exec= line is unescaped, and an Exec value is cut down to
 * its first argument. The result is then compared exactly with each non-empty program path.
 */
#include "uninstaller/autostart_entry.h"

#include <cstdlib>
#include <sstream>

namespace {
// Undoes the desktop-entry string escapes (\\ \n \t \r \s).
std::string unescape_value(const std::string& v) {
    // A trailing lone backslash is kept as is, and an unknown escape keeps only its character:
    // "a\x" gives "ax".
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        char c = v[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == 's' ? ' ' : c;
    }
    return out;
}

// The first argument of an Exec line: quoted ("..." with \ escapes) or up to a space.
std::string first_exec_argument(const std::string& exec) {
    std::string out;
    // Unquoted values run to the first space: "/usr/bin/x --flag" gives "/usr/bin/x".
    if (exec.empty() || exec[0] != '"') return exec.substr(0, exec.find(' '));
    for (std::size_t i = 1; i < exec.size() && exec[i] != '"'; ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
        out += exec[i];
    }
    std::string unpercent;
    // A doubled percent sign becomes one, so "100%%" gives "100%".
    for (std::size_t i = 0; i < out.size(); ++i) {
        unpercent += out[i];
        if (out[i] == '%' && i + 1 < out.size() && out[i + 1] == '%') ++i;
    }
    return unpercent;
}
}  // namespace

std::string autostart_entry_location() {
    std::string config;
    // XDG_CONFIG_HOME counts only when it is absolute; otherwise HOME/.config is used, and with
    // neither the result is empty.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') config = x;
    else if (const char* home = std::getenv("HOME"); home && *home) config = std::string(home) + "/.config";
    else return {};
    return config + "/autostart/Wobbleto.desktop";
}

bool entry_starts_program(const std::string& text, const std::vector<std::string>& programs) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string named;
        // Only lines beginning exactly with the key match, whatever group they sit in.
        if (line.compare(0, 8, "TryExec=") == 0) named = unescape_value(line.substr(8));
        else if (line.compare(0, 5, "Exec=") == 0) named = first_exec_argument(unescape_value(line.substr(5)));
        else continue;
        // Empty program paths are skipped, so an empty name never matches.
        for (const std::string& p : programs)
            if (!p.empty() && named == p) return true;
    }
    return false;
}
