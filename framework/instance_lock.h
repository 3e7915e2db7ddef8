// One running copy per X display: an advisory lock on a file named after the display.
#pragma once

#include <string>

enum class InstanceLockResult {
    acquired,       // this process is the only copy on the display
    held_elsewhere, // another copy runs on the display
    unavailable,    // the lock file could not be made; run without the guarantee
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

private:
    int fd_ = -1;
    std::string path_;
};

// "-" followed by the display (screen number dropped, '/' made safe); "-Win9x" when there is none.
std::string instance_lock_name(const std::string& display_name);

// Where the lock file lives: $XDG_RUNTIME_DIR, else the temporary folder with the user id in the name.
std::string instance_lock_path(const std::string& display_name);
