// Which reader a texture file goes to: chosen by name and content together, so a damaged
// file is reported in the words of its own format and a misnamed one still reads.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "framework/formats/dds_reader.h"
#include "framework/formats/png_reader.h"
#include "framework/render/texture_from_file.h"

namespace {

// A 3 x 2 RGBA image written by libpng, the kind of file the character's texture is.
std::vector<std::uint8_t> png_bytes() {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 2;
    image.format = PNG_FORMAT_RGBA;
    const std::uint8_t pixels[24] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                     10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr);
    std::vector<std::uint8_t> bytes(size);
    png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, nullptr);
    bytes.resize(size);
    return bytes;
}

std::vector<std::uint8_t> dds_bytes() {
    TextureImages t;
    t.width = 2;
    t.height = 2;
    t.images = {std::vector<std::uint8_t>(16, 77)};
    return write_dds(t);
}

// Reads from a buffer of exactly the given size, so a tool like ASan sees any overread.
bool read_exact(const std::string& name, const std::vector<std::uint8_t>& bytes, TextureImages* out,
                std::string* error) {
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size() ? bytes.size() : 1]);
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    return read_texture_image(name, copy.get(), bytes.size(), out, error);
}

TEST(TextureFile, ReaderFollowsContentThenName) {
    const std::vector<std::uint8_t> png = png_bytes(), dds = dds_bytes();
    std::vector<std::uint8_t> bad_signature = png;
    bad_signature[1] = 'Q';
    std::vector<std::uint8_t> bad_crc = png;
    bad_crc[30] ^= 0xFF;  // inside the header chunk
    const std::vector<std::uint8_t> half_png(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    // After the header chunk (8 + 25 bytes): a text chunk, kept out of the way, and one that
    // claims 1.8 GB in a file of a hundred bytes, which must not reach an allocation.
    auto with_chunk_after_header = [&](const std::vector<std::uint8_t>& chunk) {
        std::vector<std::uint8_t> b = png;
        b.insert(b.begin() + 33, chunk.begin(), chunk.end());
        return b;
    };
    const std::vector<std::uint8_t> with_text =
        with_chunk_after_header({0, 0, 0, 4, 't', 'E', 'X', 't', 'a', 0, 'b', 'c', 0x12, 0x34, 0x56, 0x78});
    const std::vector<std::uint8_t> claims_too_much =
        with_chunk_after_header({0x70, 0x48, 0x59, 0x73, 'i', 'T', 'X', 't', 1, 2, 3});
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>* bytes;
        int width;            // 0: refused
        const char* message;  // part of the reason when refused
    };
    const Case cases[] = {
        {"skin.png", &png, 3, ""},
        {"SKIN.PNG", &png, 3, ""},
        {"skin.dds", &png, 3, ""},  // misnamed: the content decides
        {"cube.png", &dds, 2, ""},
        {"skin.bmp", &png, 3, ""},
        {"skin.png", &with_text, 3, ""},
        {"skin.png", &claims_too_much, 0, "the chunk \"iTXt\" runs past the end of the file"},
        {"skin.png", &bad_signature, 0, "not a PNG file"},
        {"skin.png", &bad_crc, 0, "PNG"},
        {"skin.png", &half_png, 0, "PNG"},
        {"skin.png", &text, 0, "not a PNG file"},
        {"cube.dds", &text, 0, "too short for a DDS header"},
        {"skin.bmp", &text, 0, "neither a PNG nor a DDS image"},
        {"noext", &text, 0, "neither a PNG nor a DDS image"},
    };
    for (const Case& c : cases) {
        TextureImages out;
        std::string error;
        const bool ok = read_exact(c.name, *c.bytes, &out, &error);
        EXPECT_EQ(ok, c.width != 0) << c.name << ": " << error;
        if (ok) {
            EXPECT_EQ(out.width, c.width) << c.name;
        } else {
            EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
            // A damaged PNG is never blamed on the DDS reader, nor the other way round.
            const bool png_named = std::string(c.name).find(".png") != std::string::npos;
            if (png_named) {
                EXPECT_EQ(error.find("DDS"), std::string::npos) << c.name << ": " << error;
            }
        }
    }
}

TEST(TextureFile, PngPixelsComeAsBgraTopRowFirst) {
    TextureImages out;
    std::string error;
    ASSERT_TRUE(read_exact("skin.png", png_bytes(), &out, &error)) << error;
    ASSERT_EQ(out.images.size(), 1u);
    ASSERT_EQ(out.height, 2);
    const std::vector<std::uint8_t>& p = out.images[0];
    ASSERT_EQ(p.size(), 24u);
    EXPECT_EQ((std::vector<std::uint8_t>(p.begin(), p.begin() + 4)), (std::vector<std::uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ((std::vector<std::uint8_t>(p.begin() + 12, p.begin() + 16)), (std::vector<std::uint8_t>{30, 20, 10, 40}));
}

TEST(TextureFile, EveryTruncatedPngIsRefused) {
    const std::vector<std::uint8_t> png = png_bytes();
    for (std::size_t n = 0; n < png.size(); ++n) {
        std::vector<std::uint8_t> cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(n));
        TextureImages out;
        std::string error;
        // The last bytes are the end chunk, which a reader may do without.
        const bool ok = read_exact("skin.png", cut, &out, &error);
        if (n < png.size() - 12) {
            EXPECT_FALSE(ok) << n;
        }
        if (!ok) {
            EXPECT_FALSE(error.empty()) << n;
        }
    }
}

TEST(TextureFile, FileErrorsNameTheFileAndFormat) {
    TextureImages out;
    std::string error;
    EXPECT_FALSE(read_texture_image_file("/nonexistent/Wob_Skin.png", &out, &error));
    EXPECT_EQ(error, "/nonexistent/Wob_Skin.png: cannot be opened");
    const std::string path = ::testing::TempDir() + "damaged.png";
    std::ofstream(path, std::ios::binary) << "\x89PNX\r\n\x1a\n and the rest";
    EXPECT_FALSE(read_texture_image_file(path, &out, &error));
    EXPECT_EQ(error, path + ": not a PNG file (no PNG signature)");
    EXPECT_FALSE(read_png_file(path, &out, &error));
    EXPECT_EQ(error, path + ": not a PNG file (no PNG signature)");
}

}  // namespace
