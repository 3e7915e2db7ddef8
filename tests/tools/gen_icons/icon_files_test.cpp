// The generated icons and the About picture, as the tray, the About box, the balloon and
// the uninstaller read them: every agreed name at every size, transparent around the face,
// the animation frames different from each other, the badges where they belong.
#include <gtest/gtest.h>

#include <string>

#include "framework/formats/png_reader.h"

namespace {

const std::string kIcons = std::string(WOBBLETO_MEDIA_DIR) + "/icons/";
constexpr int kIds[] = {104, 107, 130, 131, 132, 133, 137};
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64};

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgra;
    const std::uint8_t* at(int x, int y) const { return &bgra[(static_cast<size_t>(y) * width + x) * 4]; }
};

Picture load(const std::string& path) {
    TextureImages images;
    std::string error;
    Picture p;
    if (!read_png_file(path, &images, &error) || images.images.empty()) return p;
    p.width = images.width;
    p.height = images.height;
    p.bgra = images.images[0];
    return p;
}

// Share of the pixels in a box that are opaque and have the given dominant channel
// (0 blue, 2 red; -1 any).
double share(const Picture& p, int x0, int y0, int x1, int y1, int dominant) {
    int hits = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all) {
            const std::uint8_t* c = p.at(x, y);
            if (c[3] < 200) continue;
            if (dominant < 0 || (c[dominant] > c[1] + 40 && c[dominant] > c[2 - dominant] + 40)) ++hits;
        }
    return all ? static_cast<double>(hits) / all : 0;
}

TEST(IconFiles, EveryNameAndSizeWithATransparentBackground) {
    for (int id : kIds)
        for (int size : kSizes) {
            const std::string name = std::to_string(id) + "-" + std::to_string(size) + ".png";
            SCOPED_TRACE(name);
            const Picture p = load(kIcons + name);
            ASSERT_EQ(p.width, size);
            ASSERT_EQ(p.height, size);
            // Top corners are background: see-through. The face fills a good part.
            EXPECT_EQ(p.at(0, 0)[3], 0);
            EXPECT_EQ(p.at(size - 1, 0)[3], 0);
            EXPECT_GT(share(p, 0, 0, size, size, -1), 0.3);
            // The face is the red character.
            EXPECT_GT(share(p, 0, 0, size, size, 2), 0.08);
        }
}

TEST(IconFiles, AnimationFramesDifferAndBadgesSitBottomRight) {
    for (int size : kSizes) {
        SCOPED_TRACE(size);
        std::vector<Picture> frames;
        for (int id : {107, 130, 131, 132, 133}) frames.push_back(load(kIcons + std::to_string(id) + "-" +
                                                                       std::to_string(size) + ".png"));
        for (size_t a = 0; a < frames.size(); ++a)
            for (size_t b = a + 1; b < frames.size(); ++b) EXPECT_NE(frames[a].bgra, frames[b].bgra) << a << " " << b;
        const Picture info = load(kIcons + "137-" + std::to_string(size) + ".png");
        const Picture remove = load(kIcons + "104-" + std::to_string(size) + ".png");
        const int h = size / 2;
        EXPECT_GT(share(info, h, h, size, size, 0), 0.2);    // blue badge
        EXPECT_LT(share(frames[0], h, h, size, size, 0), 0.02);
        EXPECT_GT(share(remove, h, h, size, size, 2), share(frames[0], h, h, size, size, 2) + 0.05);  // red badge
        // The rest of the picture is the program icon's face.
        EXPECT_LT(share(info, 0, 0, h, h, 0), 0.02);
    }
}

TEST(IconFiles, AboutPictureIsOpaque) {
    const Picture p = load(kIcons + "bitmap-133.png");
    ASSERT_EQ(p.width, 180);
    ASSERT_EQ(p.height, 132);
    EXPECT_DOUBLE_EQ(share(p, 0, 0, p.width, p.height, -1), 1.0);
    EXPECT_GT(share(p, 0, 0, p.width, p.height, 2), 0.03);  // the character in front of the sky
}

}  // namespace
