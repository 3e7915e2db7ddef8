/*
 * Decides whether a path is named in one of this package's dpkg file lists by scanning the info
 * folder for its ".list" files and comparing each line exactly with the path.
 */
#include "uninstaller/package_owner.h"

#include <dirent.h>

#include <fstream>

namespace {
// "wobbleto.list" or "wobbleto:<arch>.list".
bool is_package_list(const std::string& name) {
    // Accepts "wobbleto.list" or "wobbleto:amd64.list"; rejects "wobbleto-data.list", a bare ":"
    // before ".list", and any other dot.
    const std::string base = kPackageName;
    if (name.compare(0, base.size(), base) != 0) return false;
    std::string rest = name.substr(base.size());
    if (rest == ".list") return true;
    return rest.size() > 6 && rest[0] == ':' && rest.compare(rest.size() - 5, 5, ".list") == 0 &&
           rest.find('.') == rest.size() - 5;
}
}  // namespace

// An unreadable folder gives false. The path must be spelled as the list spells it.
bool installed_by_package(const std::string& path, const std::string& info_folder) {
    DIR* dir = opendir(info_folder.c_str());
    if (!dir) return false;
    bool listed = false;
    while (dirent* e = readdir(dir)) {
        if (listed || !is_package_list(e->d_name)) continue;
        std::ifstream list(info_folder + "/" + e->d_name);
        std::string line;
        while (!listed && std::getline(list, line)) listed = line == path;
    }
    closedir(dir);
    return listed;
}
