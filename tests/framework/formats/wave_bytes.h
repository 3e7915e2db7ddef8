// Builds RIFF/WAVE files in memory, right or deliberately wrong, for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wave_bytes {

// Appends v as two bytes, low byte first, keeping only its low 16 bits; for example 0x1234 gives
// 0x34 then 0x12.
inline void put16(std::vector<std::uint8_t>& b, unsigned v) {
    const std::size_t at = b.size();
    b.resize(at + 2);
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}
// The low half goes first, so all four bytes come out little-endian, which is the byte order every
// RIFF size and format field uses.
inline void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Copies exactly four characters and no terminator, so id must point at four or more characters.
inline void put_id(std::vector<std::uint8_t>& b, const char* id) {
    const std::size_t at = b.size();
    b.resize(at + 4);
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(id[i]);
}

// The size field holds the unpadded body length. The pad byte is only added when that length is
// odd and pad is set, so a 3-byte body gives 8 + 3 + 1 = 12 bytes. With pad false, tests can build
// a chunk that breaks the even-alignment rule.
inline std::vector<std::uint8_t> chunk(const char* id, const std::vector<std::uint8_t>& body, bool pad = true) {
    std::vector<std::uint8_t> b;
    put_id(b, id);
    put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (pad && body.size() % 2) b.push_back(0);
    return b;
}

// Builds the 16-byte fmt body and derives the byte rate and block align from the arguments. For
// example, 2 channels at 8000 Hz and 8 bits give 16000 bytes per second and a block align of 2.
inline std::vector<std::uint8_t> pcm_format(unsigned channels, std::uint32_t rate, unsigned bits, unsigned tag = 1) {
    std::vector<std::uint8_t> b;
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * channels * bits / 8);
    put16(b, channels * bits / 8);
    put16(b, bits);
    return b;
}

// WAVE_FORMAT_EXTENSIBLE with a sub-format GUID whose first word is sub_tag (1 = PCM).
inline std::vector<std::uint8_t> extensible_format(unsigned channels, std::uint32_t rate, unsigned bits, unsigned sub_tag = 1) {
    // Tag 0xFFFE, then an extension size of 22, valid bits equal to bits, a channel mask of 0x4
    // for one channel and 0x3 otherwise, then sub_tag and the fixed 12 GUID bytes. The body is 40
    // bytes in all.
    std::vector<std::uint8_t> b = pcm_format(channels, rate, bits, 0xFFFE);
    put16(b, 22);
    put16(b, bits);
    put32(b, channels == 1 ? 0x4 : 0x3);
    const std::uint8_t guid_tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    put32(b, sub_tag);
    b.insert(b.end(), guid_tail, guid_tail + 12);
    return b;
}

// The RIFF size counts "WAVE" plus every chunk but not its own 8-byte header. Chunks go in exactly
// as given, so their order and padding are the caller's choice.
inline std::vector<std::uint8_t> riff(const std::vector<std::vector<std::uint8_t>>& chunks) {
    std::vector<std::uint8_t> body;
    put_id(body, "WAVE");
    for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
    std::vector<std::uint8_t> b;
    put_id(b, "RIFF");
    put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Each sample becomes two little-endian bytes of its two's-complement form, so -100 gives 0x9C,
// 0xFF.
inline std::vector<std::uint8_t> samples16(const std::vector<std::int16_t>& s) {
    std::vector<std::uint8_t> b;
    for (std::int16_t v : s) put16(b, static_cast<std::uint16_t>(v));
    return b;
}

// A mono 16-bit PCM file at the rate.
inline std::vector<std::uint8_t> mono16(const std::vector<std::int16_t>& s, std::uint32_t rate = 22050) {
    // fmt always comes before data here. Three samples give 12 + 24 + 14 = 50 bytes.
    return riff({chunk("fmt ", pcm_format(1, rate, 16)), chunk("data", samples16(s))});
}

}  // namespace wave_bytes
