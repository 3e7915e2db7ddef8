/*
 * Inflates MSZIP-compressed .X bodies with zlib's raw inflate. After a four-byte total size, each
 * block holds a 16-bit inflated size, a 16-bit packed size, a "CK" signature and deflate data.
 * Blocks are decoded one at a time into a 32 KB stack buffer and appended to out. The previous
 * block's output is handed to zlib as the dictionary so that back-references across a block
 * boundary resolve. Any malformed block stops the loop, ends the zlib stream and leaves a single
 * reason in error.
 */
#include "framework/formats/xfile/xfile_mszip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kBlockLimit = 32768;  // an MSZIP block never inflates to more
// A lying size field must not make us reserve gigabytes.
constexpr std::size_t kMaxInflated = 256u * 1024u * 1024u;

// Little-endian reads; callers first check that two or four bytes remain.
std::uint32_t read_u16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t read_u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

bool inflate_mszip(const std::uint8_t* body, std::size_t size, std::vector<std::uint8_t>* out, std::string* error) {
    out->clear();
    if (size < 4) {
        *error = "compressed file too short";
        return false;
    }
    // The stored total counts the 16 header bytes too; it is only a hint.
    std::size_t announced = read_u32(body);
    std::size_t pos = 4;
    // Reserves the least of the announced size, 64 times the compressed size and 256 MB, so a
    // 1000-byte body announcing 4 GB reserves only 64000 bytes.
    out->reserve(std::min<std::size_t>(announced, std::min(kMaxInflated, size * 64)));

    z_stream z;
    std::memset(&z, 0, sizeof z);
    // Negative window bits select raw deflate data without zlib header or checksum, which is what
    // each block after its "CK" holds.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        *error = "zlib could not start";
        return false;
    }
    std::uint8_t block[kBlockLimit];
    bool ok = true;
    std::size_t previous_start = 0, previous_size = 0;
    while (pos < size) {
        if (size - pos < 6) {
            *error = "truncated compressed block header";
            ok = false;
            break;
        }
        // Example: header bytes 00 80 64 00 give raw_size 32768 and packed_size 100, so 98 bytes
        // of deflate data follow the signature and pos then moves 100 bytes on to the next header.
        std::size_t raw_size = read_u16(body + pos);
        std::size_t packed_size = read_u16(body + pos + 2);  // counts the "CK" signature
        pos += 4;
        if (packed_size < 2 || packed_size > size - pos) {
            *error = "compressed block runs past the end of the file";
            ok = false;
            break;
        }
        if (body[pos] != 'C' || body[pos + 1] != 'K') {
            *error = "compressed block without its signature";
            ok = false;
            break;
        }
        if (raw_size == 0 || raw_size > kBlockLimit) {
            *error = "compressed block with an impossible size";
            ok = false;
            break;
        }
        // Every block is its own deflate stream, so the inflater is reset before each one and only
        // the dictionary carries over.
        if (inflateReset(&z) != Z_OK) {
            *error = "zlib reset failed";
            ok = false;
            break;
        }
        // Each block may refer back into the one before it.
        if (previous_size > 0 &&
            inflateSetDictionary(&z, out->data() + previous_start, static_cast<uInt>(previous_size)) != Z_OK) {
            *error = "zlib refused the block history";
            ok = false;
            break;
        }
        z.next_in = const_cast<Bytef*>(body + pos + 2);
        z.avail_in = static_cast<uInt>(packed_size - 2);
        z.next_out = block;
        z.avail_out = static_cast<uInt>(kBlockLimit);
        // Z_OK and Z_BUF_ERROR are let through because the size comparison below decides whether
        // the block came out whole.
        int r = inflate(&z, Z_FINISH);
        if (r != Z_STREAM_END && r != Z_OK && r != Z_BUF_ERROR) {
            *error = std::string("corrupt compressed block: ") + (z.msg ? z.msg : "inflate failed");
            ok = false;
            break;
        }
        std::size_t produced = kBlockLimit - z.avail_out;
        if (produced != raw_size) {
            *error = "compressed block inflates to the wrong size";
            ok = false;
            break;
        }
        if (out->size() + produced > kMaxInflated) {
            *error = "compressed file inflates beyond 256 MB";
            ok = false;
            break;
        }
        // Notes where this block lands before inserting it, so the next iteration hands exactly
        // these bytes to zlib as history.
        previous_start = out->size();
        previous_size = produced;
        out->insert(out->end(), block, block + produced);
        pos += packed_size;
    }
    inflateEnd(&z);
    if (ok && out->empty()) {
        *error = "compressed file holds no data";
        ok = false;
    }
    return ok;
}
