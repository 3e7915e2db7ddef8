/*
 * Builds a 44-byte RIFF/WAVE header and the sample bytes in one string, then writes it with a
 * single binary stream write. put16 and put32 emit the low byte first, the little-endian order WAV
 * uses.
 */
#include "tools/gen_sounds/wav_writer.h"

#include <fstream>

namespace {
void put16(std::string& b, unsigned v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
}  // namespace

bool write_wav_mono16(const std::string& path, const std::vector<std::int16_t>& samples, int rate) {
    const std::uint32_t data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string b = "RIFF";
    // The RIFF size counts everything after this field: 4 bytes for "WAVE", 24 for the fmt chunk
    // and 8 for the data chunk header, plus the samples.
    put32(b, 36 + data_bytes);
    b += "WAVEfmt ";
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, 1);  // mono
    put32(b, static_cast<std::uint32_t>(rate));
    // Byte rate is rate times 2 bytes per mono 16-bit frame, so 22050 gives 44100.
    put32(b, static_cast<std::uint32_t>(rate) * 2);
    put16(b, 2);
    put16(b, 16);
    b += "data";
    put32(b, data_bytes);
    // The cast to uint16_t keeps the two's-complement bits, so -1 is written as FF FF.
    for (std::int16_t s : samples) put16(b, static_cast<std::uint16_t>(s));
    std::ofstream file(path, std::ios::binary);
    file.write(b.data(), static_cast<std::streamsize>(b.size()));
    // Only the stream state reports failure; a file that cannot be opened leaves the stream
    // failed, so false comes back.
    return static_cast<bool>(file);
}
