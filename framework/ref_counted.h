// Reference counting in the shape the character code expects of meshes and skin info:
// created with one reference, AddRef to share, Release to drop (the last one deletes).
#pragma once

#include <atomic>
#include <cstdint>

class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    std::uint32_t AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::uint32_t Release() {
        std::uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~RefCounted() = default;

private:
    std::atomic<std::uint32_t> refs_{1};
};
