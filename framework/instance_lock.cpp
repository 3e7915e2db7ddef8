/*
 * Keeps one copy per display by holding an exclusive, non-blocking flock on a lock file named
 * after that display. instance_lock_name normalizes the display name, instance_lock_path places
 * the file in the runtime folder or under a per-user name in the temporary folder, and acquire
 * opens the file, checks who owns it and locks it. The open descriptor is what holds the lock, so
 * it stays open until the InstanceLock is destroyed.
 */
#include "framework/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
bool is_directory(const char* path) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

// Example: "host:10.0" becomes "-host:10" and "unix/:0" becomes "-unix_:0". Dots before the last
// colon, as in a host name, are kept.
std::string instance_lock_name(const std::string& display_name) {
    if (display_name.empty()) return "-Win9x";
    std::string name = display_name;
    // ":0" and ":0.0" are the same desktop: drop the screen number after the last colon.
    auto colon = name.rfind(':');
    if (colon != std::string::npos) {
        auto dot = name.find('.', colon);
        if (dot != std::string::npos) name.erase(dot);
    }
    for (char& c : name)
        if (c == '/') c = '_';
    std::string result = "-" + name;
    // Longer names are cut to 259 characters, counting the leading dash.
    if (result.size() > 259) result.resize(259);
    return result;
}

std::string instance_lock_path(const std::string& display_name) {
    std::string name = instance_lock_name(display_name);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // No user id is added here because the runtime folder belongs to one user; in the shared
    // fallback folder the "-uid" suffix keeps each user's file separate.
    if (is_directory(runtime)) return std::string(runtime) + "/" + name;
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = is_directory(tmp) ? tmp : "/tmp";
    return dir + "/" + name + "-uid" + std::to_string(getuid());
}

InstanceLockResult InstanceLock::acquire(const std::string& display_name) {
    path_ = instance_lock_path(display_name);
    // O_NOFOLLOW refuses to open through a symbolic link. O_CLOEXEC keeps spawned children from
    // inheriting the descriptor, and with it the lock. Mode 0600 applies only when the file is
    // created.
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        std::fprintf(stderr, "Wobbleto: cannot open the instance lock %s (%s); running without it.\n", path_.c_str(),
                     std::strerror(errno));
        return InstanceLockResult::unavailable;
    }
    // A file of another user in a shared folder must not decide for us.
    struct stat st {};
    if (fstat(fd_, &st) != 0 || st.st_uid != getuid()) {
        std::fprintf(stderr, "Wobbleto: the instance lock %s belongs to someone else; running without it.\n",
                     path_.c_str());
        close(fd_);
        fd_ = -1;
        return InstanceLockResult::unavailable;
    }
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before close can overwrite it.
        int err = errno;
        close(fd_);
        fd_ = -1;
        // Only contention with another holder reports held_elsewhere; any other lock error lets
        // the caller run without the guarantee.
        if (err == EWOULDBLOCK) return InstanceLockResult::held_elsewhere;
        std::fprintf(stderr, "Wobbleto: cannot lock %s (%s); running without it.\n", path_.c_str(), std::strerror(err));
        return InstanceLockResult::unavailable;
    }
    return InstanceLockResult::acquired;
}

InstanceLock::~InstanceLock() {
    // The file stays: removing it would race with a copy that is just opening it.
    if (fd_ >= 0) close(fd_);
}
