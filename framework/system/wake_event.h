// Wakes an event loop from another thread: raising it makes readable_fd() readable until
// it is cleared, so a loop that watches descriptors needs no timer to notice work.
#pragma once

class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    // Any thread. Raising an already raised event loses nothing.
    void raise();
    // Back to not readable; call before taking the work, so work that arrives meanwhile
    // raises it again.
    void clear();
    // The descriptor to watch; -1 when none could be made (then only polling sees work).
    int readable_fd() const { return fd_; }

private:
    int fd_ = -1;
};
