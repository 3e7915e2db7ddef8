/*
 * Reads, checks, writes and interprets the settings file. read_settings_file takes the bytes
 * through read_whole_file with the size limit and hands them to parse_settings_text, which stops
 * at the first line that is neither a comment nor key = value. settings_text builds the text that
 * write_settings_file puts in place through replace_file, after making the folder. The
 * parse_*_value functions turn one value's text into a number, switch or pair, and they write
 * their outputs only on success.
 */
#include "framework/system/settings_file.h"

#include <cerrno>
#include <cstdlib>

#include "framework/system/file_system.h"
#include "framework/system/whole_file.h"

namespace {

// Strips only blanks and tabs from both ends, e.g. " \tk \t" gives "k"; an all-blank string gives
// empty.
std::string trimmed(const std::string& s) {
    std::size_t begin = 0, end = s.size();
    while (begin < end && (s[begin] == ' ' || s[begin] == '\t')) ++begin;
    while (end > begin && (s[end - 1] == ' ' || s[end - 1] == '\t')) --end;
    return s.substr(begin, end - begin);
}

// Keys are limited to ASCII letters, digits, '_', '-' and '.'; anything else, such as a blank
// inside the key, makes the line broken.
bool key_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// Lowers ASCII only, independent of the locale, so "ON" and "On" both match "on".
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

SettingsFile broken(std::string why) {
    SettingsFile f;
    f.status = SettingsFileStatus::broken;
    f.why = std::move(why);
    return f;
}

// Everything before the last '/' or '\\', both separators counted on every platform, e.g.
// "a/b/c.ini" gives "a/b"; a name with neither gives empty.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::string settings_file_path() {
#ifdef _WIN32
    if (const char* appdata = std::getenv("APPDATA"); appdata && *appdata)
        return std::string(appdata) + "\\Wobbleto\\settings.ini";
    return {};
#else
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        return std::string(x) + "/wobbleto/settings.ini";
    // Falls back to ~/.config when XDG_CONFIG_HOME is unset, empty or relative.
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/wobbleto/settings.ini";
    // Empty when neither variable gives a folder; write_settings_file then refuses it as having no
    // folder.
    return {};
#endif
}

SettingsFile parse_settings_text(const std::string& text) {
    SettingsFile f;
    f.status = SettingsFileStatus::read;
    std::size_t start = 0;
    int line_number = 0;
    // Splits on LF; a text ending in LF has no empty line after it, since start then equals the
    // size and the loop stops.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++line_number;
        // Dropping one CR before the LF is what lets CRLF files through the control-character
        // check below.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        for (char c : line) {
            const auto u = static_cast<unsigned char>(c);
            // Checked on the untrimmed line, so a control character anywhere, even in a comment,
            // marks the whole file broken.
            if ((u < 0x20 && c != '\t') || u == 0x7f)
                return broken("line " + std::to_string(line_number) + " holds control characters (binary data)");
        }
        line = trimmed(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const std::size_t eq = line.find('=');
        // Without '=' the key is empty and fails the check below, so eq + 1 is only reached when
        // '=' was found. Example: "  size = 3, 4 " gives key "size" and value "3, 4"; "= 5" is
        // broken.
        const std::string key = eq == std::string::npos ? std::string() : trimmed(line.substr(0, eq));
        bool key_ok = !key.empty();
        for (char c : key) key_ok = key_ok && key_character(c);
        if (!key_ok) return broken("line " + std::to_string(line_number) + " is not key = value");
        // Values are not checked here; an empty value ("k =") is kept, and repeated keys stay in
        // file order for the caller to resolve.
        f.pairs.push_back({key, trimmed(line.substr(eq + 1))});
    }
    return f;
}

SettingsFile read_settings_file(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    switch (read_whole_file(path, kMaxSettingsFileBytes, &bytes, &why)) {
    case WholeFileStatus::read:
        break;
    case WholeFileStatus::missing:
        // Absent is the usual first start; anything else that cannot be opened is not.
        if (special_file_kind(path).empty() && !is_regular_file(path)) return SettingsFile{};
        return broken(why);
    // not_regular, too_large and unreadable all become broken with read_whole_file's reason.
    default:
        return broken(why);
    }
    return parse_settings_text(std::string(bytes.begin(), bytes.end()));
}

std::string settings_text(const std::vector<std::string>& comments, const std::vector<SettingsPair>& pairs) {
    std::string text;
    // Example: comments {"made by the program"} and pair {"scale", "2"} give "# made by the
    // program\nscale = 2\n", which parse_settings_text reads back to the same pair.
    for (const std::string& c : comments) text += "# " + c + "\n";
    for (const SettingsPair& p : pairs) text += p.key + " = " + p.value + "\n";
    return text;
}

bool write_settings_file(const std::string& path, const std::string& text, std::string* why) {
    const std::string folder = folder_of(path);
    if (folder.empty()) {
        if (why) *why = "no folder for the settings";
        return false;
    }
    // For /home/u/.config/wobbleto/settings.ini the folder is /home/u/.config/wobbleto and the
    // parent /home/u/.config. At most these two levels are made, the parent first, and only when
    // the folder is not already a directory.
    const std::string parent = folder_of(folder);
    if (!is_directory(folder) && !((parent.empty() || make_folder(parent, why)) && make_folder(folder, why)))
        return false;
    return replace_file(path, text, why);
}

bool parse_int_value(const std::string& text, long long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // errno is cleared, so only an ERANGE from this call, for an out-of-range number, refuses the
    // value.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // strtoll would skip leading white space and stop at trailing junk. The end must reach the
    // text's end, and a leading blank is refused, so "12", "-3" and "+4" pass but " 12", "12 " and
    // "1e3" do not.
    if (errno != 0 || end != text.c_str() + text.size() || text[0] == ' ') return false;
    *out = v;
    return true;
}

bool parse_float_value(const std::string& text, double* out) {
    // By hand: the C library's reading follows the locale, and the toolkit sets one with a
    // decimal comma on many desktops.
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
    double v = 0.0, scale = 1.0;
    int digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            // Counts every digit, before or after the point; a seventeenth digit refuses the
            // value, e.g. "1234567890.1234567".
            if (digits++ > 15) return false;
            if (point) {
                scale /= 10.0;
                // Example: "2.50" gives 2 + 5·0.1 + 0·0.01 = 2.5.
                v += (c - '0') * scale;
            } else {
                v = v * 10.0 + (c - '0');
            }
        } else {
            // Exponents, a second point, blanks and a decimal comma are all refused.
            return false;
        }
    }
    // Refuses "", "-", "+" and "."; "5." and ".5" pass with one digit each.
    if (digits == 0) return false;
    *out = negative ? -v : v;
    return true;
}

bool parse_switch_value(const std::string& text, bool* out) {
    const std::string t = lower(text);
    if (t == "on" || t == "true" || t == "yes" || t == "1") {
        *out = true;
        return true;
    }
    if (t == "off" || t == "false" || t == "no" || t == "0") {
        *out = false;
        return true;
    }
    return false;
}

bool parse_int_pair_value(const std::string& text, long long* first, long long* second) {
    // Splits at the first comma, so "1,2,3" fails because "2,3" is no whole number; blanks around
    // each part are allowed, e.g. " 640 , 480" gives 640 and 480.
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    long long a = 0, b = 0;
    if (!parse_int_value(trimmed(text.substr(0, comma)), &a) || !parse_int_value(trimmed(text.substr(comma + 1)), &b))
        return false;
    *first = a;
    *second = b;
    return true;
}
