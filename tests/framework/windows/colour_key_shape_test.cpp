// The colour-key scan against a pixel-by-pixel reading of the same images: the block skips
// must find the same box and the same banded rectangles wherever runs start and end.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "framework/windows/colour_key_shape.h"

namespace {

// Both colours have a zero fourth byte. Only the low three bytes decide whether a pixel is drawn.
constexpr std::uint32_t kWhite = 0x00FFFFFFu;
constexpr std::uint32_t kInk = 0x00304050u;

struct Image {
    int width, height;
    std::vector<std::uint32_t> pixels;
    Image(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, kWhite) {}
    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A pixel is cut out only when all three low bytes are 0xFF. The top byte is ignored, so
// 0xFF000000 | kWhite is cut out too.
bool is_drawn(std::uint32_t p) { return (p & 0xFFFFFFu) != 0xFFFFFFu; }

// A plain scan of every pixel that keeps the smallest and largest drawn x and y. With nothing
// drawn, x1 stays -1 and the empty box is returned. A single pixel at (15, 7) gives {15, 7, 1, 1}.
KeyBox reference_box(const Image& im) {
    int x0 = im.width, y0 = im.height, x1 = -1, y1 = -1;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            if (is_drawn(im.pixels[static_cast<std::size_t>(y) * im.width + x])) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    if (x1 < 0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Which pixels the rectangles cover, one count a pixel.
std::vector<int> coverage(const Image& im, const std::vector<ShapeRect>& rects) {
    // Counts rather than flags, so a pixel covered by two rectangles shows up as 2.
    std::vector<int> covered(im.pixels.size(), 0);
    for (const ShapeRect& r : rects)
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) ++covered[static_cast<std::size_t>(y) * im.width + x];
    return covered;
}

void expect_exact(const Image& im, const std::string& name) {
    SCOPED_TRACE(name);
    const KeyBox box = colour_key_box(im.pixels.data(), im.width, im.height);
    EXPECT_EQ(box, reference_box(im));
    std::vector<ShapeRect> rects;
    colour_key_shape(im.pixels.data(), im.width, box, &rects);
    const std::vector<int> covered = coverage(im, rects);
    int wrong = 0;
    // A pixel is wrong when it is covered twice, covered while white, or drawn but not covered.
    for (std::size_t i = 0; i < im.pixels.size(); ++i) wrong += covered[i] != (is_drawn(im.pixels[i]) ? 1 : 0);
    EXPECT_EQ(wrong, 0);
    // Banded: rectangles in y-then-x order, a band's rows never repeated as another band.
    for (std::size_t i = 1; i < rects.size(); ++i) {
        const ShapeRect &a = rects[i - 1], &b = rects[i];
        // Rectangles in one band need a gap between them, since a.x + a.width must be less than
        // b.x. Two rectangles that touch, and should have been one, fail here.
        EXPECT_TRUE(a.y < b.y || (a.y == b.y && a.x + a.width < b.x)) << i;
    }
}

TEST(ColourKeyShape, FindsTheBoxAndTheExactShape) {
    {
        Image im(222, 222);
        expect_exact(im, "empty");
        EXPECT_EQ(colour_key_box(im.pixels.data(), 222, 222).width, 0);
    }
    // The four corners test the image's edges, and 15, 16 and 17 place the pixel on either side of
    // 16.
    for (auto [x, y] : {std::pair{0, 0}, {221, 0}, {0, 221}, {221, 221}, {15, 7}, {16, 7}, {17, 200}}) {
        Image im(222, 222);
        im.at(x, y) = kInk;
        expect_exact(im, "one pixel at " + std::to_string(x) + "," + std::to_string(y));
    }
    // Runs that start and end on either side of the block edges.
    for (int start : {0, 1, 15, 16, 17, 31, 32, 33}) {
        for (int length : {1, 15, 16, 17, 33, 64}) {
            Image im(100, 6);
            for (int y = 1; y < 5; ++y)
                for (int x = start; x < std::min(100, start + length); ++x) im.at(x, y) = kInk;
            // With start 0, this puts an extra pixel at x 99 on row 3. Any run that ends before 99
            // then gives that row two runs.
            im.at(99 - start % 7, 3) = kInk;  // a second run on one row breaks the band
            expect_exact(im, "run " + std::to_string(start) + "+" + std::to_string(length));
        }
    }
    {
        Image im(222, 222);
        im.pixels.assign(im.pixels.size(), kInk);
        expect_exact(im, "full");
    }
}

TEST(ColourKeyShape, OnlyPureWhiteIsCutOutWhateverTheFourthByte) {
    Image im(40, 3);
    im.at(3, 1) = 0xFF000000u | kWhite;  // white with alpha: cut out
    im.at(5, 1) = 0x00FEFFFFu;           // nearly white: drawn
    im.at(30, 1) = 0x80FFFFFEu;
    expect_exact(im, "fourth byte");
    const KeyBox box = colour_key_box(im.pixels.data(), 40, 3);
    // The alpha-white pixel at x 3 is outside the box. Pixels at x 5 and x 30 are drawn, so the
    // box spans 30 - 5 + 1 = 26 columns on row 1.
    EXPECT_EQ(box, (KeyBox{5, 1, 26, 1}));
}

TEST(ColourKeyShape, RandomBlobsMatchThePixelByPixelReading) {
    // The fixed seed gives the same 40 images on every run: widths 1 to 240, heights 1 to 60, and
    // up to five blobs each.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        const int w = 1 + static_cast<int>(random() % 240), h = 1 + static_cast<int>(random() % 60);
        Image im(w, h);
        const int blobs = static_cast<int>(random() % 6);
        for (int b = 0; b < blobs; ++b) {
            const int cx = static_cast<int>(random() % w), cy = static_cast<int>(random() % h);
            const int r = 1 + static_cast<int>(random() % 30);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) im.at(x, y) = kInk;
        }
        // Five single specks after the blobs add isolated pixels that can fall anywhere, including
        // on the image's edges.
        for (int speck = 0; speck < 5; ++speck) im.at(static_cast<int>(random() % w), static_cast<int>(random() % h)) = kInk;
        expect_exact(im, "round " + std::to_string(round));
    }
}

}  // namespace
