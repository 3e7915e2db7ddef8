/*
 * Reads uncompressed 24- and 32-bit RGB DDS images, plain or six-face cube maps with optional
 * mipmap chains, into TextureImages. Each image holds 4-byte BGRA texels, with all levels of face
 * 0 first, then face 1, and so on. read_dds parses the little-endian header, rejects any layout it
 * cannot copy byte by byte, and then converts each level in file order; read_dds_file passes
 * read_dds to read_image_file together with kMaxCubeFileBytes. write_dds goes the other way: it
 * writes a 32-bit header whose masks describe BGRA bytes, then appends the images as stored.
 */
#include "framework/formats/dds_reader.h"

#include <algorithm>
#include <vector>

#include "framework/formats/image_file.h"

namespace {

constexpr std::uint32_t kMagic = 0x20534444;  // "DDS "
constexpr std::size_t kHeaderBytes = 124;
constexpr std::size_t kPixelFormatBytes = 32;

// Header flags and capabilities.
constexpr std::uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
                        DDSD_PIXELFORMAT = 0x1000, DDSD_MIPMAPCOUNT = 0x20000, DDSD_DEPTH = 0x800000;
constexpr std::uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40;
constexpr std::uint32_t DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_MIPMAP = 0x400000;
constexpr std::uint32_t DDSCAPS2_CUBEMAP = 0x200, DDSCAPS2_ALL_FACES = 0xFC00, DDSCAPS2_VOLUME = 0x200000;

// Little-endian 32-bit read from any byte address, which is how DDS stores every header field.
std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Appends v least significant byte first, the inverse of u32.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The byte of a pixel that a channel mask selects: the mask must be one whole byte.
bool mask_byte(std::uint32_t mask, int bytes_per_pixel, int* byte) {
    for (int b = 0; b < bytes_per_pixel; ++b) {
        if (mask == 0xFFu << (8 * b)) {
            *byte = b;
            return true;
        }
    }
    return false;
}

bool fail(std::string* error, const std::string& what) {
    if (error) *error = what;
    return false;
}

}  // namespace

// Header fields sit at fixed offsets after the 4-byte signature: flags at 4, height at 8, width at
// 12, depth at 20, mipmap count at 24, the pixel format at 72, and the caps words at 104 and 108.
bool read_dds(const std::uint8_t* data, std::size_t size, TextureImages* out, std::string* error) {
    // Checked before any field is read, so every fixed offset below lies inside data.
    if (!data || size < 4 + kHeaderBytes) return fail(error, "too short for a DDS header");
    if (u32(data) != kMagic) return fail(error, "not a DDS file (no \"DDS \" signature)");
    const std::uint8_t* h = data + 4;
    if (u32(h) != kHeaderBytes) return fail(error, "the DDS header size is not 124");
    const std::uint32_t flags = u32(h + 4);
    const std::uint32_t height = u32(h + 8), width = u32(h + 12);
    const std::uint32_t depth = u32(h + 20), mip_count = u32(h + 24);
    const std::uint8_t* pf = h + 72;
    if (u32(pf) != kPixelFormatBytes) return fail(error, "the DDS pixel format size is not 32");
    const std::uint32_t pf_flags = u32(pf + 4), bits = u32(pf + 12);
    const std::uint32_t caps = u32(h + 104), caps2 = u32(h + 108);
    (void)DDSD_CAPS, (void)DDSD_PITCH, (void)DDSD_PIXELFORMAT, (void)DDSCAPS_COMPLEX, (void)DDSCAPS_TEXTURE;

    if ((flags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return fail(error, "the DDS header lacks its size");
    if (width == 0 || height == 0 || width > kMaxDdsDimension || height > kMaxDdsDimension)
        return fail(error, "unsupported DDS size " + std::to_string(width) + " x " + std::to_string(height));
    // A depth counts only when DDSD_DEPTH says that it is present.
    if ((caps2 & DDSCAPS2_VOLUME) || ((flags & DDSD_DEPTH) && depth > 1)) return fail(error, "volume DDS files are not supported");
    if (pf_flags & DDPF_FOURCC) return fail(error, "compressed or DX10 DDS formats are not supported; use 24- or 32-bit RGB");
    if (!(pf_flags & DDPF_RGB) || (bits != 24 && bits != 32))
        return fail(error, "unsupported DDS pixel format (only 24- and 32-bit RGB are read)");
    const int bpp = static_cast<int>(bits / 8);
    int rb = 0, gb = 0, bb = 0, ab = -1;
    // Each colour channel must fill its own whole byte; the byte positions found here drive the
    // byte shuffle below.
    if (!mask_byte(u32(pf + 16), bpp, &rb) || !mask_byte(u32(pf + 20), bpp, &gb) || !mask_byte(u32(pf + 24), bpp, &bb) ||
        rb == gb || gb == bb || rb == bb)
        return fail(error, "unsupported DDS channel masks");
    // Alpha is read only when it is flagged and has a non-zero mask; otherwise ab stays -1 and
    // every texel gets alpha 0xFF.
    if ((pf_flags & DDPF_ALPHAPIXELS) && u32(pf + 28) != 0) {
        if (!mask_byte(u32(pf + 28), bpp, &ab) || ab == rb || ab == gb || ab == bb)
            return fail(error, "unsupported DDS alpha mask");
    }

    int faces = 1;
    if (caps2 & DDSCAPS2_CUBEMAP) {
        if ((caps2 & DDSCAPS2_ALL_FACES) != DDSCAPS2_ALL_FACES) return fail(error, "a DDS cube map without all six faces");
        if (width != height) return fail(error, "a DDS cube map with faces that are not square");
        faces = 6;
    }
    // The number of levels a full chain can have: 256 halves eight times down to 1, so a 256 x 64
    // image gives max_levels 9.
    int max_levels = 1;
    while ((std::max(width, height) >> max_levels) > 0) ++max_levels;
    int levels = 1;
    // A count of zero means one level; larger counts are clamped to 64 before the comparison.
    if ((flags & DDSD_MIPMAPCOUNT) || (caps & DDSCAPS_MIPMAP)) levels = mip_count == 0 ? 1 : static_cast<int>(std::min<std::uint32_t>(mip_count, 64));
    if (levels > max_levels) return fail(error, "the DDS mipmap count " + std::to_string(mip_count) + " is too large for its size");

    // Every byte count is checked against what is left before anything is read.
    std::size_t offset = 4 + kHeaderBytes;
    TextureImages images;
    images.width = static_cast<int>(width);
    images.height = static_cast<int>(height);
    images.faces = faces;
    images.levels = levels;
    for (int f = 0; f < faces; ++f) {
        for (int l = 0; l < levels; ++l) {
            // Each level halves both sides, with a floor of 1: level 5 of a 64 x 16 image is 2 x
            // 1.
            const std::size_t w = std::max<std::size_t>(1, width >> l), hgt = std::max<std::size_t>(1, height >> l);
            const std::size_t bytes = w * hgt * static_cast<std::size_t>(bpp);
            // offset never passes size, because it grows only after a check has passed, so size -
            // offset cannot wrap. Bytes after the last level are ignored.
            if (bytes > size - offset) return fail(error, "the DDS file is truncated");
            const std::uint8_t* src = data + offset;
            std::vector<std::uint8_t> bgra(w * hgt * 4);
            for (std::size_t i = 0; i < w * hgt; ++i) {
                const std::uint8_t* px = src + i * static_cast<std::size_t>(bpp);
                bgra[i * 4 + 0] = px[bb];
                bgra[i * 4 + 1] = px[gb];
                bgra[i * 4 + 2] = px[rb];
                bgra[i * 4 + 3] = ab >= 0 ? px[ab] : 0xFF;
            }
            images.images.push_back(std::move(bgra));
            offset += bytes;
        }
    }
    *out = std::move(images);
    return true;
}

bool read_dds_file(const std::string& path, TextureImages* out, std::string* error) {
    return read_image_file(path, kMaxCubeFileBytes, read_dds, out, error);
}

// Expects images to hold 4-byte BGRA texels in read_dds's face-then-level order; nothing is
// checked or converted.
std::vector<std::uint8_t> write_dds(const TextureImages& images) {
    std::vector<std::uint8_t> out;
    put32(out, kMagic);
    const bool cube = images.faces == 6;
    const bool mips = images.levels > 1;
    put32(out, kHeaderBytes);
    put32(out, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT | (mips ? DDSD_MIPMAPCOUNT : 0));
    put32(out, static_cast<std::uint32_t>(images.height));
    put32(out, static_cast<std::uint32_t>(images.width));
    // The pitch of the top level, at four bytes per texel.
    put32(out, static_cast<std::uint32_t>(images.width * 4));  // pitch
    put32(out, 0);                                             // depth
    put32(out, static_cast<std::uint32_t>(images.levels));
    // Eleven reserved words, which bring the header up to the pixel format at offset 72.
    for (int i = 0; i < 11; ++i) put32(out, 0);
    put32(out, kPixelFormatBytes);
    put32(out, DDPF_RGB | DDPF_ALPHAPIXELS);
    put32(out, 0);   // FourCC
    put32(out, 32);  // bits
    // Red in byte 2, green in 1, blue in 0 and alpha in 3 match the BGRA memory order, so read_dds
    // maps each byte back to the same place.
    put32(out, 0x00FF0000);
    put32(out, 0x0000FF00);
    put32(out, 0x000000FF);
    put32(out, 0xFF000000);
    put32(out, DDSCAPS_TEXTURE | ((cube || mips) ? DDSCAPS_COMPLEX : 0) | (mips ? DDSCAPS_MIPMAP : 0));
    put32(out, cube ? DDSCAPS2_CUBEMAP | DDSCAPS2_ALL_FACES : 0);
    // caps3, caps4 and the last reserved word complete the 124-byte header.
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (const auto& image : images.images) out.insert(out.end(), image.begin(), image.end());
    return out;
}
