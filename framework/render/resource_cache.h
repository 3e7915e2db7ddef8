// A cache of shared resources keyed by path, so that users of the same file share one object.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

template <typename Resource>
class ResourceCache {
public:
    using Loader = std::function<std::shared_ptr<Resource>(const std::string& path)>;

    // The cached object for the path, or the loader's result (cached only when not null).
    std::shared_ptr<Resource> get(const std::string& path, const Loader& load) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = entries_.find(path);
        if (it != entries_.end()) {
            if (auto alive = it->second.lock()) return alive;
            entries_.erase(it);
        }
        std::shared_ptr<Resource> made = load(path);
        if (made) entries_[path] = made;
        return made;
    }

    // Forgets every entry; objects still held by users stay alive.
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
    }

    std::size_t size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t n = 0;
        for (const auto& e : entries_) n += e.second.expired() ? 0 : 1;
        return n;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::weak_ptr<Resource>> entries_;
};
