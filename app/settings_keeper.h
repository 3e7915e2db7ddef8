// The kept settings while the program runs: read once at start-up, changed from either
// thread, written by the main thread a little after a change (so a slider drag writes a
// few times, not sixty a second) and at Exit, so the last value is never lost.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "app/settings.h"

// How long after the first unsaved change the file is written.
constexpr unsigned kSettingsWriteDelayMilliseconds = 1000;

class SettingsKeeper {
public:
    // path: the file ("" keeps nothing); save_soon: asked once, from the changing thread, at
    // the first change since the last save, to call Save a little later on the main thread.
    SettingsKeeper(std::string path, std::function<void()> save_soon);

    // Reads the file. A broken one is named in one line on stderr and left as it is until the
    // next change rewrites it; the defaults hold meanwhile.
    Settings Load();
    Settings Current() const;
    // Edits the record; a change is saved later.
    void Change(const std::function<void(Settings&)>& edit);
    // Writes the record when it changed since the last write; false when that failed (said
    // on stderr once per reason), and the next Save tries again.
    bool Save();
    bool Unsaved() const;
    const std::string& Path() const { return path_; }

private:
    const std::string path_;
    const std::function<void()> save_soon_;
    mutable std::mutex mutex_;
    Settings settings_;
    bool unsaved_ = false;
    bool save_asked_ = false;
    std::string last_failure_;
};
