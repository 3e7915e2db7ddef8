/*
 * Holds the settings record under a mutex. Load fills it once; Change edits a copy and marks the
 * record unsaved only when the copy differs. save_asked_ makes save_soon_ fire once per run of
 * changes. Save clears that flag, writes a snapshot outside the lock, and marks the record unsaved
 * again when the write fails.
 */
#include "app/settings_keeper.h"

#include <cstdio>

SettingsKeeper::SettingsKeeper(std::string path, std::function<void()> save_soon)
    : path_(std::move(path)),
      save_soon_(std::move(save_soon)) {}

Settings SettingsKeeper::Load() {
    // An empty path reads no file, and the defaults stand.
    const SettingsFile file = path_.empty() ? SettingsFile{} : read_settings_file(path_);
    Settings loaded = default_settings();
    if (file.status == SettingsFileStatus::read) loaded = settings_from_pairs(file.pairs);
    if (file.status == SettingsFileStatus::broken)
        std::fprintf(stderr, "Wobbleto: ignoring the settings file %s (%s); the next change rewrites it.\n",
                     path_.c_str(), file.why.c_str());
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = loaded;
    unsaved_ = false;
    return loaded;
}

Settings SettingsKeeper::Current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

void SettingsKeeper::Change(const std::function<void(Settings&)>& edit) {
    bool ask = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Settings changed = settings_;
        edit(changed);
        // An edit that changes nothing neither marks the record unsaved nor asks for a save.
        if (changed == settings_) return;
        settings_ = changed;
        unsaved_ = true;
        ask = !save_asked_;
        save_asked_ = true;
    }
    // The callback runs after the lock is released.
    if (ask && save_soon_) save_soon_();
}

bool SettingsKeeper::Save() {
    Settings to_write;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // This flag is cleared even when nothing is unsaved, so the next Change asks for a save
        // again.
        save_asked_ = false;
        if (!unsaved_) return true;
        unsaved_ = false;
        to_write = settings_;
    }
    // With no path the record counts as written, and unsaved_ stays cleared.
    if (path_.empty()) return true;
    std::string why;
    if (write_settings_file(path_, settings_file_text(to_write), &why)) {
        last_failure_.clear();
        return true;
    }
    // The same reason is reported once; the next different reason is reported again.
    if (why != last_failure_)
        std::fprintf(stderr, "Wobbleto: cannot write the settings file %s (%s).\n", path_.c_str(), why.c_str());
    last_failure_ = why;
    std::lock_guard<std::mutex> lock(mutex_);
    // Marked unsaved again so the next Save retries with the newest record.
    unsaved_ = true;
    return false;
}

bool SettingsKeeper::Unsaved() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unsaved_;
}
