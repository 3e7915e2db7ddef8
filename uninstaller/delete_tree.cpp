#include "uninstaller/delete_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "uninstaller/uninstall_record.h"

namespace {

std::string reason(int error) { return std::strerror(error); }

// The folder holding a path's last component, opened from the root down.
struct Folder {
    int fd = -1;
    std::string name;     // the path's last component, an entry of fd
    bool missing = false;  // something on the way is not there: nothing to remove
    std::string why;      // else, when fd < 0: why the path cannot be reached
    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        if (fd >= 0) close(fd);
    }
};

// Opens root (its own path may pass links: the user's layout), then each folder below it
// on the way to path with O_NOFOLLOW, so that a link there is never followed.
void open_parent(const std::string& root, const std::string& path, Folder* f) {
    if (!is_inside(path, root)) {
        f->why = "it is not inside " + root;
        return;
    }
    f->fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (f->fd < 0) {
        f->missing = errno == ENOENT;
        f->why = root + ": " + reason(errno);
        return;
    }
    std::size_t start = root == "/" ? 1 : root.size() + 1;
    for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
        const std::string part = path.substr(start, slash - start);
        const int next = openat(f->fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        if (next < 0) {
            struct stat st {};
            const bool link = fstatat(f->fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            f->missing = !link && error == ENOENT;
            f->why = link ? path.substr(0, slash) + " is a link, which is not followed"
                          : path.substr(0, slash) + ": " + reason(error);
        }
        close(f->fd);
        f->fd = next;
        if (next < 0) return;
    }
    f->name = path.substr(start);
}

// Opens path's folder from root; false (the path reported unless it is simply missing)
// when it cannot be reached.
bool reach(const std::string& root, const std::string& path, Folder* f, RemovalReport& report) {
    open_parent(root, path, f);
    if (f->fd < 0 && !f->missing) report.left.push_back({path, f->why});
    return f->fd >= 0;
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

void delete_tree(const std::string& root, const std::string& path, RemovalReport& report) {
    Folder parent;
    if (reach(root, path, &parent, report)) remove_entry(parent.fd, parent.name, path, report);
}

void delete_file(const std::string& root, const std::string& path, RemovalReport& report) {
    Folder parent;
    if (!reach(root, path, &parent, report)) return;
    struct stat st {};
    if (fstatat(parent.fd, parent.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) report.left.push_back({path, "a folder stands where a file was installed"});
        else if (unlinkat(parent.fd, parent.name.c_str(), 0) != 0 && errno != ENOENT)
            report.left.push_back({path, reason(errno)});
    } else if (errno != ENOENT) {
        report.left.push_back({path, reason(errno)});
    }
}

void remove_folder_if_empty(const std::string& root, const std::string& path) {
    Folder parent;
    open_parent(root, path, &parent);
    if (parent.fd >= 0) unlinkat(parent.fd, parent.name.c_str(), AT_REMOVEDIR);  // fails harmlessly when not empty
}
