/*
 * Keeps one running copy per display name. The lock file goes into XDG_RUNTIME_DIR when that is a
 * folder owned by the user, or else into a private per-user folder under TMPDIR or /tmp. acquire
 * takes a non-blocking exclusive flock that lasts as long as the descriptor stays open. The result
 * is acquired, held_elsewhere, or unavailable with why_ set.
 */
#include "framework/system/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
// Null or empty gives false; ownership is compared with the real user id.
bool is_own_directory(const char* path) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

bool is_directory(const char* path) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Example: "/tmp/wobbleto-1000/x" gives "/tmp/wobbleto-1000"; a path with no slash comes back
// whole, since npos takes the full string.
std::string parent_folder(const std::string& path) { return path.substr(0, path.rfind('/')); }
}  // namespace

std::string instance_lock_path(const std::string& display_name) {
    std::string name = instance_lock_name(display_name);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (is_own_directory(runtime)) return std::string(runtime) + "/" + name;
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = is_directory(tmp) ? tmp : "/tmp";
    // Example: user 1000 without a usable runtime folder gets "/tmp/wobbleto-1000/<name>"; the
    // user id keeps users apart in a shared folder.
    return dir + "/wobbleto-" + std::to_string(getuid()) + "/" + name;
}

bool make_private_folder(const std::string& path, std::string* why) {
    // An existing entry is accepted here; the checks below decide whether it can be used.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = "cannot make the folder " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    // Opened without following a link, then checked through the descriptor, so what is
    // checked is what is used.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *why = path + " is not a folder of its own (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    // Ownership is tested first, then an own folder with any group or other bits set, such as
    // 0755, is narrowed to 0700.
    if (ok && st.st_uid != getuid()) {
        *why = path + " belongs to another user";
        ok = false;
    } else if (ok && (st.st_mode & 077) != 0 && fchmod(fd, 0700) != 0) {
        *why = path + " is open to other users and cannot be closed (" + std::strerror(errno) + ")";
        ok = false;
    } else if (!ok) {
        *why = path + " is not a folder";
    }
    close(fd);
    return ok;
}

InstanceLockResult InstanceLock::unavailable(const std::string& why) {
    // Closing any descriptor already held means a failure partway through leaks nothing and leaves
    // the lock not held.
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    why_ = why;
    return InstanceLockResult::unavailable;
}

InstanceLockResult InstanceLock::acquire(const std::string& display_name) {
    path_ = instance_lock_path(display_name);
    std::string why;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // rfind at position 0 is a prefix test: a path inside the already-checked runtime folder needs
    // no private folder of its own.
    const bool in_runtime_dir = is_own_directory(runtime) && path_.rfind(std::string(runtime) + "/", 0) == 0;
    if (!in_runtime_dir && !make_private_folder(parent_folder(path_), &why)) return unavailable(why);
    // O_NOFOLLOW refuses a link planted at the path; mode 0600 applies only when the file is
    // created.
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return unavailable("cannot open the instance lock " + path_ + " (" + std::strerror(errno) + ")");
    // A file of another user must not decide for us.
    struct stat st {};
    if (fstat(fd_, &st) != 0 || st.st_uid != getuid() || !S_ISREG(st.st_mode))
        return unavailable("the instance lock " + path_ + " belongs to someone else");
    // With LOCK_NB, a lock held by another copy fails at once with EWOULDBLOCK instead of waiting.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        if (err == EWOULDBLOCK) {
            close(fd_);
            fd_ = -1;
            // Being held elsewhere is not an error, so why_ stays untouched.
            return InstanceLockResult::held_elsewhere;
        }
        return unavailable("cannot lock " + path_ + " (" + std::strerror(err) + ")");
    }
    return InstanceLockResult::acquired;
}

// Closing the descriptor also releases the flock.
InstanceLock::~InstanceLock() {
    // The file stays: removing it would race with a copy that is just opening it.
    if (fd_ >= 0) close(fd_);
}
