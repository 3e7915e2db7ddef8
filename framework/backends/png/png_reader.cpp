#include "framework/formats/png_reader.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "framework/formats/image_file.h"

namespace {

// Images beyond this edge are refused before any pixel memory is taken.
constexpr png_uint_32 kMaxEdge = 8192;

bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

std::uint32_t big_endian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

// The chunks that make the picture. Text, profiles and the rest are left out: libpng would
// take memory for whatever length such a chunk claims (a 100-byte file can ask for 2 GB) and
// inflate compressed text without a limit.
bool wanted_chunk(const std::uint8_t* type) {
    const bool critical = type[0] >= 'A' && type[0] <= 'Z';
    return critical || std::memcmp(type, "tRNS", 4) == 0 || std::memcmp(type, "gAMA", 4) == 0 ||
           std::memcmp(type, "sRGB", 4) == 0 || std::memcmp(type, "cHRM", 4) == 0;
}

// Copies the signature and the wanted chunks; refuses a chunk that claims more bytes than
// the file has left, so nothing is ever sized from a length the file cannot back.
bool picture_chunks(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out, std::string* error) {
    out->assign(data, data + 8);
    std::size_t at = 8;
    while (size - at >= 12) {
        const std::uint32_t length = big_endian32(data + at);
        const std::uint8_t* type = data + at + 4;
        if (length > 0x7FFFFFFFu || length > size - at - 12)
            return fail(error, "damaged PNG image: the chunk \"" + std::string(type, type + 4) +
                                   "\" runs past the end of the file");
        if (wanted_chunk(type)) out->insert(out->end(), data + at, data + at + 12 + length);
        at += 12 + length;
        if (std::memcmp(type, "IEND", 4) == 0) break;
    }
    return true;
}

}  // namespace

bool has_png_signature(const std::uint8_t* data, std::size_t size) {
    return data && size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

bool read_png(const std::uint8_t* data, std::size_t size, TextureImages* out, std::string* error) {
    if (!has_png_signature(data, size)) return fail(error, "not a PNG file (no PNG signature)");
    std::vector<std::uint8_t> chunks;
    if (!picture_chunks(data, size, &chunks, error)) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, chunks.data(), chunks.size()))
        return fail(error, std::string("unreadable PNG header: ") + image.message);
    if (image.width == 0 || image.height == 0 || image.width > kMaxEdge || image.height > kMaxEdge) {
        png_image_free(&image);
        return fail(error, "PNG image size " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                               " out of range");
    }
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        std::string why = std::string("damaged PNG image: ") + image.message;
        png_image_free(&image);
        return fail(error, why);
    }
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    out->faces = 1;
    out->levels = 1;
    out->images.clear();
    out->images.push_back(std::move(pixels));
    return true;
}

bool read_png_file(const std::string& path, TextureImages* out, std::string* error) {
    return read_image_file(path, kMaxImageFileBytes, read_png, out, error);
}
