// The uninstaller: removes the installation it belongs to, as its record describes it.
// Exit codes: 1 removed, 2 cancelled or refused (nothing touched), 3 removed only in part.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "uninstaller/package_owner.h"
#include "uninstaller/removal_steps.h"
#include "uninstaller/uninstall_dialogs.h"
#include "uninstaller/uninstall_record.h"

namespace {

enum ExitCode { kRemoved = 1, kNotRemoved = 2, kPartlyRemoved = 3 };

std::string own_path() {
    std::vector<char> buf(4096);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    return n > 0 ? std::string(buf.data(), static_cast<std::size_t>(n)) : std::string();
}

bool same_folder(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && S_ISDIR(sa.st_mode) &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Empty when this program may remove the installation it sits in; else the reason it may not.
std::string check_installation(const std::string& self, UninstallRecord* record, std::string* record_path) {
    if (self.empty()) return "The uninstaller cannot tell where it is installed.";
    if (installed_by_package(self, kDpkgInfoFolder))
        return std::string("Wobbleto_Alpha was installed by the package manager. Remove it with the package "
                           "manager, for example:\n\n    sudo apt remove ") + kPackageName;
    const std::string folder = self.substr(0, self.find_last_of('/'));
    *record_path = record_path_for_folder(folder);
    std::ifstream in(*record_path);
    if (!in)
        return "There is no uninstall record " + *record_path +
               ".\nThis uninstaller is not part of an installation of Wobbleto_Alpha; nothing was removed.";
    std::stringstream text;
    text << in.rdbuf();
    std::string why = parse_uninstall_record(text.str(), record);
    if (!why.empty()) return "The uninstall record " + *record_path + " is not valid (" + why + "); nothing was removed.";
    if (!same_folder(record->folder, folder))
        return "This uninstaller runs from " + folder + ", not from the installation folder " + record->folder +
               " that its record names; nothing was removed.";
    // Someone else's installation (another user's, or a system-wide one run without root)
    // would only come apart half way.
    for (const std::string* path : {record_path, &record->program, &record->menu_entry}) {
        std::string above = path->substr(0, path->find_last_of('/'));
        if (access(above.c_str(), W_OK) != 0)
            return "You may not change " + above + ". Run the uninstaller as the user who installed Wobbleto_Alpha"
                   " (for a system-wide installation: sudo " + self + "); nothing was removed.";
    }
    return {};
}

int refuse(const std::string& why, bool dialogs) {
    std::fprintf(stderr, "uninstaller: %s\n", why.c_str());
    if (dialogs) show_refusal(why);
    return kNotRemoved;
}

}  // namespace

int main(int argc, char** argv) {
    const char* answer = std::getenv("WOBBLETO_UNINSTALL_YES");
    const bool answered = answer && std::strcmp(answer, "1") == 0;
    const bool dialogs = !answered && open_display(&argc, &argv);

    const std::string self = own_path();
    UninstallRecord record;
    std::string record_path;
    if (std::string why = check_installation(self, &record, &record_path); !why.empty()) return refuse(why, dialogs);

    if (!answered) {
        if (!dialogs)
            return refuse("There is no display to ask on. Set WOBBLETO_UNINSTALL_YES=1 to uninstall without asking.",
                          false);
        if (!show_backdrop()) return refuse("The backdrop window cannot be created.", false);
        if (!ask_to_uninstall(record.folder)) return kNotRemoved;
    }

    // The record goes by its place in the prefix, where every removal starts from; the path it
    // was read at may be spelled through links (this program's own path is resolved).
    RemovalReport report = remove_installation(record, record_path_for_folder(record.folder),
                                               dialogs ? pump_events : std::function<void()>());

    if (answered) {
        if (report.complete()) std::printf("Wobbleto_Alpha has been removed.\n");
        else std::printf("Wobbleto_Alpha could not be removed completely. Left behind:\n%s", report.left_text().c_str());
        for (const std::string& k : report.kept) std::printf("Kept for its dot-named entries: %s\n", k.c_str());
    } else if (report.complete()) {
        show_removed(record.folder);
    } else {
        // The whole list goes to stderr; the dialog shows what fits on a screen.
        std::fprintf(stderr, "uninstaller: left behind:\n%s", report.left_text().c_str());
        show_left_behind(record.folder, report.left_text(12));
    }
    return report.complete() ? kRemoved : kPartlyRemoved;
}
