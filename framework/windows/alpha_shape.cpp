/*
 * Scans each row for runs of pixels at or above the alpha threshold and merges consecutive rows
 * with identical runs into one band of rectangles.
 */
#include "framework/windows/alpha_shape.h"

std::vector<ShapeRect> alpha_shape(const std::uint32_t* pixels, int width, int height, std::uint8_t min_alpha) {
    std::vector<ShapeRect> rects;
    if (!pixels || width <= 0 || height <= 0) return rects;
    // A threshold of 0 would take fully transparent pixels too, so it is raised to 1.
    const std::uint32_t threshold = min_alpha == 0 ? 1u : min_alpha;
    std::vector<short> runs, previous;
    std::size_t band_start = 0;
    for (int y = 0; y < height; ++y) {
        runs.clear();
        const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width;) {
            while (x < width && (row[x] >> 24) < threshold) ++x;
            const int start = x;
            while (x < width && (row[x] >> 24) >= threshold) ++x;
            if (x > start) {
                runs.push_back(static_cast<short>(start));
                runs.push_back(static_cast<short>(x - start));
            }
        }
        // Example: a 3-pixel run at x 2 in rows 0 to 2 gives one rectangle {2, 0, 3, 3}, not
        // three; an empty row never extends a band.
        if (!runs.empty() && runs == previous) {
            for (std::size_t i = band_start; i < rects.size(); ++i) ++rects[i].height;
        } else {
            band_start = rects.size();
            for (std::size_t i = 0; i < runs.size(); i += 2)
                rects.push_back(ShapeRect{runs[i], static_cast<short>(y), runs[i + 1], 1});
        }
        previous.swap(runs);
    }
    return rects;
}
