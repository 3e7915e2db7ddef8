#include "uninstaller/delete_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

struct Folder {
    int fd = -1;
    std::string name;  // entry name in the folder above
};

std::string reason(int error) { return std::strerror(error); }

// Opens the folder holding path's last component (links above it are followed: they are the
// user's own layout), and returns that last component.
Folder open_parent(const std::string& path, int* error) {
    Folder f;
    std::size_t slash = path.find_last_of('/');
    std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    f.name = slash == std::string::npos ? path : path.substr(slash + 1);
    f.fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    *error = f.fd < 0 ? errno : 0;
    return f;
}

bool is_dot_name(const char* name) { return name[0] == '.'; }

// Returns true when the entry is gone (or was never there).
bool remove_entry(int parent, const std::string& name, const std::string& shown, RemovalReport& report);

// Empties the open folder; true when nothing is left in it.
bool empty_folder(int fd, const std::string& shown, RemovalReport& report) {
    DIR* dir = fdopendir(fd);
    if (!dir) {
        report.left.push_back({shown, reason(errno)});
        close(fd);
        return false;
    }
    std::vector<std::string> names;
    bool holds_dot_names = false;
    errno = 0;
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (is_dot_name(e->d_name)) holds_dot_names = true;
        else names.emplace_back(e->d_name);
    }
    bool listed = errno == 0;
    if (!listed) report.left.push_back({shown, reason(errno)});
    bool all_gone = listed;
    // One entry that cannot go does not stop its siblings.
    for (const std::string& n : names)
        if (!remove_entry(dirfd(dir), n, shown + "/" + n, report)) all_gone = false;
    closedir(dir);
    if (holds_dot_names) report.kept.push_back(shown);
    return all_gone && !holds_dot_names;
}

bool remove_folder(int parent, const std::string& name, const struct stat& st, const std::string& shown,
                   RemovalReport& report) {
    // Our own read-only folder: its entries can only go once it is writable (and searchable).
    if (st.st_uid == geteuid() && (st.st_mode & S_IRWXU) != S_IRWXU) {
        if (fchmodat(parent, name.c_str(), (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) != 0 &&
            (errno != ENOTSUP || fchmodat(parent, name.c_str(), (st.st_mode & 07777) | S_IRWXU, 0) != 0)) {
            report.left.push_back({shown, "cannot make it writable: " + reason(errno)});
            return false;
        }
    }
    int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        report.left.push_back({shown, reason(errno)});
        return false;
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        close(fd);
        report.left.push_back({shown, "it changed while being removed"});
        return false;
    }
    if (!empty_folder(fd, shown, report)) return false;
    if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) {
        report.left.push_back({shown, reason(errno)});
        return false;
    }
    return true;
}

bool remove_entry(int parent, const std::string& name, const std::string& shown, RemovalReport& report) {
    struct stat st {};
    if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return true;
        report.left.push_back({shown, reason(errno)});
        return false;
    }
    if (S_ISDIR(st.st_mode)) return remove_folder(parent, name, st, shown, report);
    if (unlinkat(parent, name.c_str(), 0) != 0) {
        if (errno == ENOENT) return true;
        report.left.push_back({shown, reason(errno)});
        return false;
    }
    return true;
}

}  // namespace

void delete_tree(const std::string& path, RemovalReport& report) {
    int error = 0;
    Folder parent = open_parent(path, &error);
    if (parent.fd < 0) {
        if (error != ENOENT) report.left.push_back({path, reason(error)});
        return;
    }
    remove_entry(parent.fd, parent.name, path, report);
    close(parent.fd);
}

void delete_file(const std::string& path, RemovalReport& report) {
    int error = 0;
    Folder parent = open_parent(path, &error);
    if (parent.fd < 0) {
        if (error != ENOENT) report.left.push_back({path, reason(error)});
        return;
    }
    struct stat st {};
    if (fstatat(parent.fd, parent.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) report.left.push_back({path, "a folder stands where a file was installed"});
        else if (unlinkat(parent.fd, parent.name.c_str(), 0) != 0 && errno != ENOENT)
            report.left.push_back({path, reason(errno)});
    } else if (errno != ENOENT) {
        report.left.push_back({path, reason(errno)});
    }
    close(parent.fd);
}

void remove_folder_if_empty(const std::string& path) {
    int error = 0;
    Folder parent = open_parent(path, &error);
    if (parent.fd < 0) return;
    unlinkat(parent.fd, parent.name.c_str(), AT_REMOVEDIR);  // fails harmlessly when not empty
    close(parent.fd);
}
