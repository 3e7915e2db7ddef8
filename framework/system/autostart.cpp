#include "framework/system/autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool make_folder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
    return false;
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

std::string autostart_entry_text(const std::string& program_path) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Wobbleto\n"
           "Comment=A little character that lives on your desktop\n"
           "Exec=" + string_value(quote_exec_argument(program_path)) + "\n"
           // The desktop skips the entry once the program is gone (uninstalled, package removed).
           "TryExec=" + string_value(program_path) + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool register_autostart(const std::string& program_path) {
    std::string path = autostart_entry_path();
    if (path.empty() || program_path.empty()) return false;
    std::string folder = path.substr(0, path.rfind('/'));
    std::string config = folder.substr(0, folder.rfind('/'));
    std::string text = autostart_entry_text(program_path);
    bool ok = make_folder(config) && make_folder(folder);
    int err = errno;
    if (ok) {
        // A fresh file of our own beside the entry (never one that someone laid in our
        // way), renamed over it once complete.
        std::string temp = path + ".XXXXXX";
        int fd = mkostemp(temp.data(), O_CLOEXEC);
        ok = fd >= 0 && fchmod(fd, 0644) == 0 && write_all(fd, text);
        err = errno;
        if (fd >= 0 && close(fd) != 0 && ok) {
            err = errno;
            ok = false;
        }
        if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
            err = errno;
            ok = false;
        }
        if (!ok && fd >= 0) unlink(temp.c_str());
    }
    if (!ok) std::fprintf(stderr, "Wobbleto: cannot write the autostart entry %s (%s).\n", path.c_str(), std::strerror(err));
    return ok;
}
