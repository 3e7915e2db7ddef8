// The allocator settings the program makes at start: they only help if they take effect.
#include "framework/system/process_memory.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

// Arenas in use, from malloc's own report (one <heap nr=...> element per arena).
int arena_count() {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    malloc_info(0, out);
    std::fclose(out);
    int count = 0;
    for (const char* p = text; (p = std::strstr(p, "<heap nr=")) != nullptr; ++p) ++count;
    std::free(text);
    return count;
}

long private_dirty_kb() {
    std::ifstream in("/proc/self/smaps_rollup");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Private_Dirty:", 0) == 0) return std::atol(line.c_str() + 14);
    return -1;
}

// Runs first in this process: the limit only holds for threads that start after it.
TEST(ProcessMemory, ThreadsShareAtMostTwoArenas) {
    limit_allocator_arenas();
    constexpr int kThreads = 6;
    std::vector<std::thread> threads;
    std::vector<void*> blocks(kThreads);
    // All alive at once: an ended thread's arena goes to the next thread anyway.
    std::latch all_allocated(kThreads);
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&blocks, &all_allocated, i] {
            blocks[i] = std::malloc(4096);
            all_allocated.arrive_and_wait();
        });
    for (std::thread& t : threads) t.join();
    // Unlimited, each of the six threads would have made an arena of its own.
    EXPECT_LE(arena_count(), 2);
    for (void* b : blocks) std::free(b);
}

TEST(ProcessMemory, FreedPagesBelowTheTopGoBack) {
    // 24 MB of blocks too large for the fast bins, then all freed except the last, which
    // keeps the heap's top in place, so free() alone cannot shrink the heap.
    constexpr int kBlocks = 24 * 1024;
    constexpr size_t kBlockSize = 1000;
    std::vector<char*> blocks(kBlocks);
    long sum = 0;
    for (int i = 0; i < kBlocks; ++i) {
        blocks[i] = static_cast<char*>(std::malloc(kBlockSize));
        std::memset(blocks[i], i & 0x7f, kBlockSize);
        sum += blocks[i][kBlockSize / 2];
    }
    ASSERT_GT(sum, 0);
    for (int i = 0; i < kBlocks - 1; ++i) std::free(blocks[i]);
    const long before = private_dirty_kb();
    ASSERT_GT(before, 20 * 1024);
    return_freed_memory();
    const long after = private_dirty_kb();
    EXPECT_LT(after, before - 16 * 1024) << "before " << before << " kB, after " << after << " kB";
    std::free(blocks.back());
}

}  // namespace
