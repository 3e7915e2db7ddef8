/*
 * Finds the box around the non-white pixels, then the rectangles of drawn runs inside a given box,
 * with the same band merging as alpha_shape. Both functions cross long stretches a block of kBlock
 * pixels at a time before falling back to single pixels.
 */
#include "framework/windows/colour_key_shape.h"

#include <cstddef>

namespace {

// Only the B, G and R bytes count; the fourth byte is masked off in every test.
constexpr std::uint32_t kKey = 0x00FFFFFFu;
constexpr int kBlock = 16;  // pixels tested at once: one or two vector registers

bool drawn(std::uint32_t p) { return (p & kKey) != kKey; }

// Every pixel white exactly when their AND keeps all the key's bits; this form vectorises.
bool all_white(const std::uint32_t* p, int n) {
    std::uint32_t all = kKey;
    for (int i = 0; i < n; ++i) all &= p[i];
    return (all & kKey) == kKey;
}

bool all_drawn(const std::uint32_t* p, int n) {
    bool all = true;
    for (int i = 0; i < n; ++i) all &= drawn(p[i]);
    return all;
}

}  // namespace

KeyBox colour_key_box(const std::uint32_t* pixels, int width, int height) {
    auto row = [&](int y) { return pixels + static_cast<std::size_t>(y) * width; };
    int top = 0;
    while (top < height && all_white(row(top), width)) ++top;
    // An all-white image gives the empty box, width 0.
    if (top == height) return {};
    int bottom = height - 1;
    while (all_white(row(bottom), width)) --bottom;
    int left = width, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const std::uint32_t* r = row(y);
        // Only what lies outside the box so far can widen it.
        int x = 0;
        while (x + kBlock <= left && all_white(r + x, kBlock)) x += kBlock;
        for (; x < left; ++x)
            if (drawn(r[x])) {
                left = x;
                break;
            }
        int end = width;
        while (end - kBlock > right && all_white(r + end - kBlock, kBlock)) end -= kBlock;
        for (x = end - 1; x > right; --x)
            if (drawn(r[x])) {
                right = x;
                break;
            }
    }
    // left ≤ right here, since row top holds a drawn pixel.
    return {left, top, right - left + 1, bottom - top + 1};
}

void colour_key_shape(const std::uint32_t* pixels, int width, const KeyBox& box, std::vector<ShapeRect>* rects) {
    // Cleared first, so the caller's vector can be reused frame after frame; an empty box leaves
    // it empty.
    rects->clear();
    std::vector<short> runs, previous;  // start, length per run
    std::size_t band_start = 0;         // the previous row's first rectangle
    const int end = box.x + box.width;
    for (int y = box.y; y < box.y + box.height; ++y) {
        runs.clear();
        const std::uint32_t* r = pixels + static_cast<std::size_t>(y) * width;
        for (int x = box.x; x < end;) {
            while (x + kBlock <= end && all_white(r + x, kBlock)) x += kBlock;
            while (x < end && !drawn(r[x])) ++x;
            const int start = x;
            while (x + kBlock <= end && all_drawn(r + x, kBlock)) x += kBlock;
            while (x < end && drawn(r[x])) ++x;
            if (x > start) {
                runs.push_back(static_cast<short>(start));
                runs.push_back(static_cast<short>(x - start));
            }
        }
        // As in alpha_shape, identical runs in the next row only grow the heights of the band's
        // rectangles.
        if (!runs.empty() && runs == previous) {
            for (std::size_t i = band_start; i < rects->size(); ++i) ++(*rects)[i].height;
        } else {
            band_start = rects->size();
            for (std::size_t i = 0; i < runs.size(); i += 2)
                rects->push_back({runs[i], static_cast<short>(y), runs[i + 1], 1});
        }
        previous.swap(runs);
    }
}
