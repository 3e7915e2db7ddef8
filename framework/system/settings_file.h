// A small settings file of "key = value" lines: read whole with a size limit, checked line by
// line, and replaced atomically. Blank lines and lines starting with '#' or ';' are comments.
// What the keys mean is the program's; here they are only text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Far above the few hundred bytes the program writes; anything larger is no file of ours.
constexpr std::uint64_t kMaxSettingsFileBytes = 64 * 1024;

struct SettingsPair {
    std::string key, value;  // trimmed; in file order, duplicates kept
};

enum class SettingsFileStatus {
    read,     // pairs hold the file's lines
    missing,  // there is none yet
    broken,   // not a settings file (binary, a foreign format, too large, a pipe or a folder): why says so
};

struct SettingsFile {
    SettingsFileStatus status = SettingsFileStatus::missing;
    std::vector<SettingsPair> pairs;
    std::string why;
};

// $XDG_CONFIG_HOME/wobbleto/settings.ini (default ~/.config); on Windows
// %APPDATA%\Wobbleto\settings.ini. Empty when no such folder is known.
std::string settings_file_path();

// The lines of a file's text; broken at the first line that is neither a comment nor
// key = value, or at a control character (CR before LF is allowed).
SettingsFile parse_settings_text(const std::string& text);

// Reads and parses the file at path.
SettingsFile read_settings_file(const std::string& path);

// The text of the pairs, after the comment lines (each written with "# ").
std::string settings_text(const std::vector<std::string>& comments, const std::vector<SettingsPair>& pairs);

// Replaces the file with the text, making its folder (and the folder above) when missing.
// Nothing but a complete file ever stands at path; false, with the reason, when it fails.
bool write_settings_file(const std::string& path, const std::string& text, std::string* why);

// Values: whole numbers, decimal numbers, on/off switches (on, off, true, false, yes, no, 1,
// 0) and pairs of whole numbers "x,y". False for anything else, out alone.
bool parse_int_value(const std::string& text, long long* out);
bool parse_float_value(const std::string& text, double* out);
bool parse_switch_value(const std::string& text, bool* out);
bool parse_int_pair_value(const std::string& text, long long* first, long long* second);
