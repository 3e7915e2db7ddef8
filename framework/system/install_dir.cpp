/*
 * Finds the program's media folder, from WOBBLETO_HOME or from where the executable sits, and
 * makes it the working directory; a media folder beside the program marks a build tree.
 */
#include "framework/system/install_dir.h"

#include <cstdlib>

#include "framework/system/file_system.h"

namespace {
std::string parent_folder(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // A bare name has its parent in the working directory; "/prog" has "/".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string media_beside(const std::string& program_path) { return parent_folder(program_path) + "/media"; }

std::string installed_media(const std::string& program_path) {
    return parent_folder(program_path) + "/../share/vzt/Wobbleto_Alpha";
}
}  // namespace

bool is_installed_copy(const std::string& program_path) {
    // A program with media beside it counts as a build tree even when the shared folder also
    // exists.
    return !program_path.empty() && !is_directory(media_beside(program_path)) &&
           is_directory(installed_media(program_path));
}

std::string installation_folder() {
    if (const char* home = std::getenv("WOBBLETO_HOME"); home && *home) return home;
    std::string exe = executable_path();
    if (exe.empty()) return {};
    if (is_directory(media_beside(exe))) return media_beside(exe);
    if (is_directory(installed_media(exe))) return installed_media(exe);
    return {};
}

bool enter_installation_folder(std::string* why) {
    std::string folder = installation_folder();
    if (folder.empty()) {
        *why = "no installation folder found (neither media/ beside the program nor ../share/vzt/Wobbleto_Alpha)";
        return false;
    }
    // Only the WOBBLETO_HOME path can fail here, since the other two were already found to be
    // folders.
    if (!is_directory(folder)) {
        *why = "the installation folder " + folder + " (WOBBLETO_HOME) is not a folder";
        return false;
    }
    std::string change;
    if (!change_folder(folder, &change)) {
        *why = "cannot enter the installation folder " + folder + " (" + change + ")";
        return false;
    }
    return true;
}
