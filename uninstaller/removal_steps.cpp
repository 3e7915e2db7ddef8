#include "uninstaller/removal_steps.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "uninstaller/autostart_entry.h"
#include "uninstaller/delete_tree.h"
#include "uninstaller/running_copies.h"

namespace {

std::string parent_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string read_text(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string canonical(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string out = real;
    free(real);
    return out;
}

void end_running_copies(const std::string& program, const std::function<void()>& tick, RemovalReport& report) {
    std::vector<int> survivors = end_processes(processes_running(program), kProcessEndSeconds, tick);
    for (int pid : survivors)
        report.left.push_back({program, "still running as process " + std::to_string(pid) + " after SIGTERM"});
}

// Only the entry of this installation goes: another installation may have written its own.
void remove_autostart_entry(const std::vector<std::string>& programs, RemovalReport& report) {
    std::string entry = autostart_entry_location();
    if (entry.empty()) return;
    if (entry_starts_program(read_text(entry), programs)) delete_file(parent_of(entry), entry, report);
}

}  // namespace

RemovalReport remove_installation(const UninstallRecord& record, const std::string& record_path,
                                  const std::function<void()>& tick) {
    RemovalReport report;
    // The program writes its own resolved path into the autostart entry.
    const std::vector<std::string> programs = {record.program, canonical(record.program)};

    // Everything but the desktop link and the autostart entry lies inside the prefix and is
    // reached from it without following links.
    const std::string& prefix = record.prefix;
    end_running_copies(record.program, tick, report);
    delete_file(prefix, record.menu_entry, report);
    delete_tree(prefix, record.program_folder, report);
    remove_folder_if_empty(prefix, parent_of(record.program_folder));
    // A link the user has since replaced with something else stays.
    if (!record.desktop_link.empty() && entry_starts_program(read_text(record.desktop_link), programs))
        delete_file(parent_of(record.desktop_link), record.desktop_link, report);
    delete_file(prefix, record_path, report);
    // Linux lets a running program's files go, so no waits are needed around the folder.
    delete_tree(prefix, record.folder, report);
    remove_folder_if_empty(prefix, parent_of(record.folder));
    for (const std::string& file : record.files)
        if (!is_inside(file, record.folder) && !is_inside(file, record.program_folder) && file != record_path)
            delete_file(prefix, file, report);
    remove_autostart_entry(programs, report);
    return report;
}
