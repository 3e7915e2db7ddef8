#include "framework/system/install_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <vector>

namespace {
bool is_directory(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parent_folder(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

std::string executable_path() {
    std::vector<char> buf(4096);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::string installation_folder() {
    if (const char* home = std::getenv("WOBBLETO_HOME"); home && *home) return home;
    std::string exe = executable_path();
    if (exe.empty()) return {};
    std::string dir = parent_folder(exe);
    if (is_directory(dir + "/media")) return dir + "/media";
    std::string installed = dir + "/../share/vzt/Wobbleto_Alpha";
    if (is_directory(installed)) return installed;
    return {};
}

bool enter_installation_folder(std::string* why) {
    std::string folder = installation_folder();
    if (folder.empty()) {
        *why = "no installation folder found (neither media/ beside the program nor ../share/vzt/Wobbleto_Alpha)";
        return false;
    }
    if (!is_directory(folder)) {
        *why = "the installation folder " + folder + " (WOBBLETO_HOME) is not a folder";
        return false;
    }
    if (chdir(folder.c_str()) != 0) {
        *why = "cannot enter the installation folder " + folder + " (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}
