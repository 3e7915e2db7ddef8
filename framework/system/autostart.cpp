#include "framework/system/autostart.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "framework/system/file_system.h"
#include "framework/system/install_dir.h"
#include "framework/system/whole_file.h"

namespace {
// Desktop-entry Exec quoting: the path in double quotes, with ", `, $ and \ escaped; % doubled.
std::string quote_exec_argument(const std::string& arg) {
    std::string out = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    out += '"';
    return out;
}

// Escapes \ in a string value, and keeps line breaks out of the entry.
std::string string_value(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

// Reverses string_value (and the desktop-entry escapes \s and \t).
std::string unescaped_value(const std::string& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const char c = v[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c == 's' ? ' ' : c;
    }
    return out;
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
}  // namespace

std::string autostart_entry_path() {
    std::string config;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
        config = x;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        config = std::string(home) + "/.config";
    } else {
        return {};
    }
    return config + "/autostart/Wobbleto.desktop";
}

std::string autostart_entry_text(const std::string& program_path, bool enabled) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Wobbleto\n"
           "Comment=A little character that lives on your desktop\n"
           "Exec=" + string_value(quote_exec_argument(program_path)) + "\n"
           // The desktop skips the entry once the program is gone (uninstalled, package removed).
           "TryExec=" + string_value(program_path) + "\n"
           "Terminal=false\n" +
           (enabled ? "X-GNOME-Autostart-enabled=true\n" : "X-GNOME-Autostart-enabled=false\nHidden=true\n");
}

AutostartEntry read_autostart_entry(const std::string& text) {
    AutostartEntry entry;
    std::istringstream in(text);
    std::string line;
    bool main_group = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            main_group = line == "[Desktop Entry]";
            continue;
        }
        const auto eq = line.find('=');
        if (!main_group || eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        // Desktops switch an entry off in either way: GNOME, MATE and others by their own
        // "X-...-Autostart-enabled", the rest (and the XDG rule) by Hidden.
        if (key == "Hidden" && lower(value) == "true") entry.disabled = true;
        if (ends_with(lower(key), "-autostart-enabled") && lower(value) == "false") entry.disabled = true;
        if (key == "TryExec") entry.program = unescaped_value(value);
    }
    return entry;
}

bool autostart_entry_may_be_replaced(const AutostartEntry& entry, const std::string& program_path) {
    if (entry.disabled) return false;
    if (entry.program.empty() || entry.program == program_path) return true;
    // An entry that starts an installed copy stays with it unless we are installed too:
    // a build tree started now and then must not take the user's login start away from it.
    return is_installed_copy(program_path) || !is_regular_file(entry.program) || !is_installed_copy(entry.program);
}

namespace {
bool write_autostart_entry(const std::string& path, const std::string& text) {
    std::string why;
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::string config = folder.substr(0, folder.rfind('/'));
    if (make_folder(config, &why) && make_folder(folder, &why) && replace_file(path, text, &why)) return true;
    std::fprintf(stderr, "Wobbleto: cannot write the autostart entry %s (%s).\n", path.c_str(), why.c_str());
    return false;
}

// The entry's text when a readable one is there.
bool read_entry(const std::string& path, std::string* text) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (path.empty() || read_whole_file(path, kMaxTextFileBytes, &bytes, &why) != WholeFileStatus::read) return false;
    text->assign(bytes.begin(), bytes.end());
    return true;
}
}  // namespace

bool register_autostart(const std::string& program_path) {
    const std::string path = autostart_entry_path();
    if (path.empty() || program_path.empty()) return false;
    const std::string text = autostart_entry_text(program_path);
    std::string existing;
    // Anything but a readable entry (none, a pipe, a giant) is no choice of the user's.
    if (read_entry(path, &existing) &&
        (existing == text || !autostart_entry_may_be_replaced(read_autostart_entry(existing), program_path)))
        return true;
    return write_autostart_entry(path, text);
}

bool autostart_switched_on() {
    std::string text;
    return read_entry(autostart_entry_path(), &text) && !read_autostart_entry(text).disabled;
}

bool switch_autostart(const std::string& program_path, bool on) {
    const std::string path = autostart_entry_path();
    if (path.empty() || program_path.empty()) return false;
    return write_autostart_entry(path, autostart_entry_text(program_path, on));
}
