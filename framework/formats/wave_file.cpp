/*
 * Parses a RIFF/WAVE file held in memory into a WaveData whose format is plain PCM, reads such a
 * file from disk, and fills playback buffers from it. ParseWave walks the chunks that lie within
 * the RIFF size. It hands the first "fmt " chunk to parse_format and remembers the first "data"
 * chunk. ReadWaveFile reads the whole file through read_whole_file, passes the bytes to ParseWave
 * and reports any refusal on stderr. FillWaveBuffer then copies the samples into a buffer,
 * repeating them or padding with silence.
 */
#include "framework/formats/wave_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/system/whole_file.h"

namespace {

// parse_format refuses any sample rate outside [kMinRate, kMaxRate] Hz.
constexpr std::uint32_t kMinRate = 1000;
constexpr std::uint32_t kMaxRate = 192000;
// KSDATAFORMAT_SUBTYPE_PCM: {00000001-0000-0010-8000-00AA00389B71}, as stored in the file.
constexpr std::uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// These are little-endian reads; callers must already have checked that 2 or 4 bytes are in range.
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
bool is_id(const std::uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// Stores the reason when one is wanted and answers E_FAIL, so each refusal in ParseWave is a
// single return.
HRESULT refuse(std::string* reason, const std::string& why) {
    if (reason) *reason = why;
    return E_FAIL;
}

// Reads the "fmt " chunk into a plain PCM format, or says why not.
bool parse_format(const std::uint8_t* p, std::uint32_t size, WAVEFORMATEX* f, std::string* why) {
    if (size < 16) return *why = "its \"fmt \" chunk is shorter than 16 bytes", false;
    f->wFormatTag = u16(p);
    f->nChannels = u16(p + 2);
    f->nSamplesPerSec = u32(p + 4);
    f->nAvgBytesPerSec = u32(p + 8);
    f->nBlockAlign = u16(p + 12);
    f->wBitsPerSample = u16(p + 14);
    f->cbSize = 0;
    // For WAVE_FORMAT_EXTENSIBLE, the chunk must hold at least 40 bytes and the extension size at
    // p+16 must be at least 22. The 16-byte subformat at offset 24 must equal kPcmSubFormat. The
    // tag is then rewritten as plain PCM, so callers only ever see one format.
    if (f->wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        if (size < 40 || u16(p + 16) < 22) return *why = "its extensible format is cut short", false;
        if (std::memcmp(p + 24, kPcmSubFormat, 16) != 0) return *why = "it is not PCM", false;
        f->wFormatTag = WAVE_FORMAT_PCM;
    } else if (f->wFormatTag != WAVE_FORMAT_PCM) {
        return *why = "it is not PCM (format " + std::to_string(f->wFormatTag) + ")", false;
    }
    if (f->nChannels < 1 || f->nChannels > 2)
        return *why = "it has " + std::to_string(f->nChannels) + " channels (1 or 2 expected)", false;
    if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16)
        return *why = "it has " + std::to_string(f->wBitsPerSample) + " bits per sample (8 or 16 expected)", false;
    if (f->nSamplesPerSec < kMinRate || f->nSamplesPerSec > kMaxRate)
        return *why = "its rate of " + std::to_string(f->nSamplesPerSec) + " Hz is out of range", false;
    // The block size follows from channels and bits; the file's own figures are not trusted.
    f->nBlockAlign = static_cast<std::uint16_t>(f->nChannels * f->wBitsPerSample / 8);
    // Example: stereo 16-bit at 22050 Hz gives a block of 4 and 88200 bytes per second. The block
    // is never zero, because channels and bits were checked above.
    f->nAvgBytesPerSec = f->nBlockAlign * f->nSamplesPerSec;
    return true;
}

}  // namespace

HRESULT ParseWave(const std::uint8_t* bytes, std::size_t size, WaveData* out, std::string* reason) {
    if (!out) return E_INVALIDARG;
    if (!bytes || size < 12 || !is_id(bytes, "RIFF") || !is_id(bytes + 8, "WAVE"))
        return refuse(reason, "it is not a RIFF/WAVE file");
    // riff_end is computed in 64 bits so that a size near 4 GiB cannot wrap. Every chunk bound is
    // checked against riff_end, not against size.
    const std::uint64_t riff_end = 8 + static_cast<std::uint64_t>(u32(bytes + 4));
    if (riff_end > size) return refuse(reason, "its RIFF size runs past the end of the file");

    WAVEFORMATEX format;
    bool have_format = false;
    const std::uint8_t* data = nullptr;
    std::uint32_t data_size = 0;
    std::uint64_t at = 12;
    while (at + 8 <= riff_end) {
        const std::uint8_t* chunk = bytes + at;
        const std::uint32_t chunk_size = u32(chunk + 4);
        // This sum is also 64-bit, so at + 8 + chunk_size cannot overflow. Example: a chunk of
        // size 5 moves at forward by 8 + 5 + 1 = 14.
        if (at + 8 + chunk_size > riff_end)
            return refuse(reason, "a chunk runs past the end of the file");
        // Only the first fmt and the first data chunk count; later duplicates are skipped like
        // unknown chunks.
        if (is_id(chunk, "fmt ") && !have_format) {
            std::string why;
            if (!parse_format(chunk + 8, chunk_size, &format, &why)) return refuse(reason, why);
            have_format = true;
        } else if (is_id(chunk, "data") && !data) {
            data = chunk + 8;
            data_size = chunk_size;
        }
        // Chunks of odd size carry one pad byte.
        at += 8 + static_cast<std::uint64_t>(chunk_size) + (chunk_size & 1u);
    }
    if (!have_format) return refuse(reason, "it has no \"fmt \" chunk");
    if (!data) return refuse(reason, "it has no \"data\" chunk");
    // A trailing part frame cannot be played.
    data_size -= data_size % format.nBlockAlign;
    // Example: with 4-byte blocks, a 10-byte data chunk keeps 8 bytes. A chunk shorter than one
    // block is refused here.
    if (data_size == 0) return refuse(reason, "it holds no samples");
    out->format = format;
    out->data.assign(data, data + data_size);
    return S_OK;
}

HRESULT ReadWaveFile(const std::string& path, WaveData* out) {
    if (!out || path.empty()) return E_INVALIDARG;
    std::vector<std::uint8_t> bytes;
    std::string why;
    // A missing file gets its own message. Any other read failure has its reason prefixed with "it
    // " so it reads as a sentence in the shared message below; a parse failure's reason already
    // reads that way.
    switch (read_whole_file(path, kMaxSoundFileBytes, &bytes, &why)) {
        case WholeFileStatus::missing:
            std::fprintf(stderr, "Wobbleto: sound \"%s\" cannot be opened; its slots stay silent\n", path.c_str());
            return E_FAIL;
        case WholeFileStatus::read:
            if (SUCCEEDED(ParseWave(bytes.data(), bytes.size(), out, &why))) return S_OK;
            break;
        default:
            why = "it " + why;
            break;
    }
    std::fprintf(stderr, "Wobbleto: sound \"%s\" is refused: %s; its slots stay silent\n", path.c_str(), why.c_str());
    return E_FAIL;
}

void FillWaveBuffer(const WaveData& wave, std::uint8_t* buffer, std::size_t size, bool repeat) {
    // 8-bit PCM is unsigned with its midpoint at 128; 16-bit PCM is signed, so its silence is 0.
    const std::uint8_t silence = wave.format.wBitsPerSample == 8 ? 128 : 0;
    const std::size_t have = wave.data.size();
    if (have == 0) {
        std::fill(buffer, buffer + size, silence);
        return;
    }
    std::size_t filled = std::min(have, size);
    std::copy_n(wave.data.begin(), filled, buffer);
    // Example: with 6 data bytes and a 16-byte buffer, repeating copies 6, then 6, then 4 bytes.
    // Without repeat, the 6 bytes are followed by 10 bytes of silence.
    while (repeat && filled < size) {
        const std::size_t n = std::min(have, size - filled);
        std::copy_n(wave.data.begin(), n, buffer + filled);
        filled += n;
    }
    std::fill(buffer + filled, buffer + size, silence);
}
