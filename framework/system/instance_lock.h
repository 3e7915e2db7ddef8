// One running copy per X display: an advisory lock on a file named after the display.
// The name is portable (instance_lock.cpp); the lock itself is the platform's.
#pragma once

#include <string>

enum class InstanceLockResult {
    acquired,       // this process is the only copy on the display
    held_elsewhere, // another copy runs on the display
    unavailable,    // the lock cannot be had or trusted; why() says so
};

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock for the given display name (e.g. ":0"); empty means no display.
    InstanceLockResult acquire(const std::string& display_name);
    const std::string& path() const { return path_; }
    // Why the lock is unavailable.
    const std::string& why() const { return why_; }

private:
    InstanceLockResult unavailable(const std::string& why);

    int fd_ = -1;
    std::string path_;
    std::string why_;
};

// One spelling per X display: the local host spelt "unix", "unix/" or left out is the same
// local display, the screen number is dropped ("unix:0.0", ":0" and "/tmp/.X11-unix/X0"
// are all ":0"). Other host names stay as they are: over TCP they may reach another server.
std::string canonical_display_name(const std::string& display_name);

// "-" followed by the canonical display name ('/' made safe); "-Win9x" when there is none.
std::string instance_lock_name(const std::string& display_name);

// Where the lock file lives: $XDG_RUNTIME_DIR when it is the user's own folder, else the
// private folder "wobbleto-<uid>" in the temporary folder ($TMPDIR, else /tmp).
std::string instance_lock_path(const std::string& display_name);

// Makes the private folder (mode 0700) or checks the one that is there: a real folder, the
// user's own, closed to others. False with the reason in why when it cannot be trusted.
bool make_private_folder(const std::string& path, std::string* why);
