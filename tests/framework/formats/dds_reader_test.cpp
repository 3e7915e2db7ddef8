// The DDS reader: what the generator writes comes back, other uncompressed layouts read,
// and a table of broken files is refused without reading past the data.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "framework/formats/dds_reader.h"

namespace {

// Builds faces × levels RGBA images at 4 bytes a pixel, storing all levels of face 0 first, then
// face 1, and so on. Level l has side max(1, size >> l), so 16 with 5 levels gives 16, 8, 4, 2 and
// 1. Bytes come from i * 7 + f * 31 + l, wrapped to 8 bits, so the images differ.
TextureImages make_images(int size, int faces, int levels) {
    TextureImages t;
    t.width = t.height = size;
    t.faces = faces;
    t.levels = levels;
    for (int f = 0; f < faces; ++f)
        for (int l = 0; l < levels; ++l) {
            const int s = std::max(1, size >> l);
            std::vector<std::uint8_t> image(static_cast<std::size_t>(s * s * 4));
            for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + f * 31 + l);
            t.images.push_back(image);
        }
    return t;
}

// Writes v little-endian at byte offset at, overwriting four bytes.
void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Offsets in the file (after the four-byte signature).
constexpr std::size_t kFlags = 8, kHeight = 12, kWidth = 16, kDepth = 24, kMipCount = 28, kPixelFormatSize = 76,
                      kPixelFlags = 80, kFourCC = 84, kBits = 88, kRedMask = 92, kGreenMask = 96, kBlueMask = 100,
                      kAlphaMask = 104, kCaps2 = 112;

// Reads from a buffer of exactly the given size, so a tool like ASan sees any overread.
bool read_exact(const std::vector<std::uint8_t>& bytes, TextureImages* out, std::string* error) {
    // new[] gets at least one byte so that an empty input still has a pointer, while read_dds is
    // told the true size.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size() ? bytes.size() : 1]);
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    return read_dds(copy.get(), bytes.size(), out, error);
}

TEST(DdsReader, ReadsBackWhatTheWriterWrites) {
    // Covers a plain 8 × 8 image, a 16 × 16 chain down to 1 × 1, and a six-face cube with sides 4,
    // 2 and 1.
    for (auto [size, faces, levels] : {std::tuple{8, 1, 1}, std::tuple{16, 1, 5}, std::tuple{4, 6, 3}}) {
        const TextureImages written = make_images(size, faces, levels);
        TextureImages read;
        std::string error;
        ASSERT_TRUE(read_exact(write_dds(written), &read, &error)) << error;
        EXPECT_EQ(read.width, size);
        EXPECT_EQ(read.faces, faces);
        EXPECT_EQ(read.levels, levels);
        EXPECT_EQ(read.images, written.images);
    }
}

TEST(DdsReader, ReadsOtherUncompressedChannelOrders) {
    // 24-bit R8G8B8 (stored B, G, R) and 32-bit A8B8G8R8 (stored R, G, B, A): one 2 x 1 image.
    std::vector<std::uint8_t> bytes = write_dds(make_images(2, 1, 1));
    // Keeps the signature and the 124-byte header, 4 + 124 = 128 bytes, and drops the pixels; the
    // patches below then describe one 2 × 1 image.
    bytes.resize(128);
    std::vector<std::uint8_t> bgr = bytes;
    put32(bgr, kBits, 24);
    put32(bgr, kAlphaMask, 0);
    put32(bgr, kPixelFlags, 0x40);
    put32(bgr, kHeight, 1);
    // Two 3-byte pixels; the missing alpha reads back as 255.
    bgr.insert(bgr.end(), {10, 20, 30, 11, 21, 31});
    TextureImages t;
    std::string error;
    ASSERT_TRUE(read_exact(bgr, &t, &error)) << error;
    EXPECT_EQ(t.images[0], (std::vector<std::uint8_t>{10, 20, 30, 255, 11, 21, 31, 255}));

    std::vector<std::uint8_t> rgba = bytes;
    put32(rgba, kHeight, 1);
    // With red in the low byte and blue in the third, stored 1, 2, 3, 4 reads back as 3, 2, 1, 4,
    // and 5, 6, 7, 8 reads back as 7, 6, 5, 8.
    put32(rgba, kRedMask, 0x000000FF);
    put32(rgba, kBlueMask, 0x00FF0000);
    rgba.insert(rgba.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(read_exact(rgba, &t, &error)) << error;
    EXPECT_EQ(t.images[0], (std::vector<std::uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
}

// One 32-bit patch to a valid cube file, and a fragment its error must contain.
struct Broken {
    const char* what;
    std::size_t offset;  // where the change goes (ignored by truncations)
    std::uint32_t value;
    const char* message;
};

TEST(DdsReader, RefusesBrokenFiles) {
    // An 8 × 8 cube with 4 levels, 8 down to 1, so a mipmap count of 5 is more than a side of 8
    // allows.
    const std::vector<std::uint8_t> cube = write_dds(make_images(8, 6, 4));
    const Broken cases[] = {
        {"signature", 0, 0x20534444 + 1, "no \"DDS \" signature"},
        {"header size", 4, 100, "header size is not 124"},
        {"pixel format size", kPixelFormatSize, 0, "pixel format size is not 32"},
        {"no size flags", kFlags, 0x1, "lacks its size"},
        {"zero width", kWidth, 0, "unsupported DDS size"},
        {"huge width", kWidth, 0x7FFFFFFF, "unsupported DDS size"},
        {"huge height", kHeight, 100000, "unsupported DDS size"},
        {"compressed", kPixelFlags, 0x4, "compressed"},
        {"DX10 header", kFourCC, 0x30315844, "compressed"},  // needs the FourCC flag too: see below
        {"16-bit", kBits, 16, "unsupported DDS pixel format"},
        {"odd bits", kBits, 0xFFFFFFFF, "unsupported DDS pixel format"},
        {"mask of two bytes", kRedMask, 0x00FFFF00, "channel masks"},
        {"same mask twice", kGreenMask, 0x00FF0000, "channel masks"},
        {"alpha overlaps", kAlphaMask, 0x000000FF, "alpha mask"},
        {"too many mipmaps", kMipCount, 5, "mipmap count 5 is too large"},
        {"huge mipmap count", kMipCount, 0xFFFFFFFF, "too large"},
        {"cube without all faces", kCaps2, 0x200 | 0x400, "without all six faces"},
        {"volume", kCaps2, 0x200000, "volume"},
        {"depth", kDepth, 4, "volume"},
    };
    // Each case patches a fresh copy, and a width preset to 77 shows whether a refused read wrote
    // to the output. Two cases need a second patch: the DX10 FourCC only counts with the
    // compressed pixel flag set, and the depth value needs the header flags word rewritten.
    for (const Broken& c : cases) {
        std::vector<std::uint8_t> bytes = cube;
        put32(bytes, c.offset, c.value);
        if (std::string(c.what) == "DX10 header") put32(bytes, kPixelFlags, 0x4);
        if (std::string(c.what) == "depth") put32(bytes, kFlags, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x800000);
        TextureImages out;
        out.width = 77;
        std::string error;
        EXPECT_FALSE(read_exact(bytes, &out, &error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(out.width, 77) << c.what;  // untouched
    }

    // A cube whose faces are not square.
    std::vector<std::uint8_t> wide = cube;
    // Width 16 against height 8.
    put32(wide, kWidth, 16);
    std::string error;
    TextureImages out;
    EXPECT_FALSE(read_exact(wide, &out, &error));
    EXPECT_NE(error.find("not square"), std::string::npos) << error;
}

TEST(DdsReader, EveryTruncationIsRefused) {
    const std::vector<std::uint8_t> bytes = write_dds(make_images(4, 6, 3));
    // Every strict prefix, from zero bytes up to one byte short, must fail with a message;
    // read_exact keeps each buffer exactly n bytes long.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        TextureImages out;
        std::string error;
        EXPECT_FALSE(read_exact(cut, &out, &error)) << n;
        EXPECT_FALSE(error.empty()) << n;
    }
}

// A missing path and a text file must both give errors that contain the path followed by a colon.
TEST(DdsReader, FileErrorsNameTheFile) {
    TextureImages out;
    std::string error;
    EXPECT_FALSE(read_dds_file("/nonexistent/lobbycube.dds", &out, &error));
    EXPECT_NE(error.find("/nonexistent/lobbycube.dds: cannot be opened"), std::string::npos) << error;

    const std::string path = ::testing::TempDir() + "not_a.dds";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the read.
    std::ofstream(path) << "this is text, not an image";
    EXPECT_FALSE(read_dds_file(path, &out, &error));
    EXPECT_NE(error.find(path + ": "), std::string::npos) << error;
}

}  // namespace
