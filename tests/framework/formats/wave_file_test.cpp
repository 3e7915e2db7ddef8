// The WAV reader: what it accepts, what it refuses, and the buffer fill rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "framework/formats/wave_file.h"
#include "tests/framework/formats/wave_bytes.h"

using namespace wave_bytes;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Passes a local reason string when the caller wants none, so ParseWave always gets a non-null
// reason pointer.
HRESULT parse(const Bytes& b, WaveData* out, std::string* why = nullptr) {
    std::string reason;
    return ParseWave(b.data(), b.size(), out, why ? why : &reason);
}

TEST(WaveReader, AcceptsPcmLayouts) {
    const Bytes four = {1, 2, 3, 4};
    // data is the exact byte sequence the reader must hand back. Pad bytes are excluded and a
    // trailing partial frame is cut off: 3 bytes at 16-bit mono, block align 2, keep only {1, 2}.
    // The "wrong block align" case sets fmt body byte 12, the low byte of block align, to 7.
    struct Case {
        const char* name;
        Bytes file;
        unsigned channels, rate, bits;
        Bytes data;
    } cases[] = {
        {"mono 16", riff({chunk("fmt ", pcm_format(1, 22050, 16)), chunk("data", four)}), 1, 22050, 16, four},
        {"stereo 8 at 8000", riff({chunk("fmt ", pcm_format(2, 8000, 8)), chunk("data", four)}), 2, 8000, 8, four},
        {"mono 8, odd data padded", riff({chunk("fmt ", pcm_format(1, 11025, 8)), chunk("data", {9, 8, 7})}), 1, 11025, 8, {9, 8, 7}},
        {"extensible PCM", riff({chunk("fmt ", extensible_format(2, 44100, 16)), chunk("data", four)}), 2, 44100, 16, four},
        {"18-byte fmt with extra size", riff({chunk("fmt ", [] { Bytes f = pcm_format(1, 22050, 16); put16(f, 0); return f; }()), chunk("data", four)}), 1, 22050, 16, four},
        {"unknown chunks skipped, odd one padded",
         riff({chunk("LIST", {1, 2, 3}), chunk("fmt ", pcm_format(1, 22050, 16)), chunk("fact", {0, 0, 0, 0}), chunk("data", four), chunk("smpl", {5})}),
         1, 22050, 16, four},
        {"data before fmt", riff({chunk("data", four), chunk("fmt ", pcm_format(1, 22050, 16))}), 1, 22050, 16, four},
        {"trailing part frame dropped", riff({chunk("fmt ", pcm_format(1, 22050, 16)), chunk("data", {1, 2, 3})}), 1, 22050, 16, {1, 2}},
        {"wrong block align corrected", riff({chunk("fmt ", [] { Bytes f = pcm_format(1, 22050, 16); f[12] = 7; return f; }()), chunk("data", four)}), 1, 22050, 16, four},
    };
    // Every case, the extensible one included, must come back tagged as plain PCM. Block align and
    // byte rate must equal the values recomputed from channels, bits and rate, whatever the file
    // stated.
    for (const Case& c : cases) {
        WaveData wave;
        std::string why;
        // ASSERT stops the test at the first refused layout and prints the reader's reason next to
        // the case name.
        ASSERT_EQ(parse(c.file, &wave, &why), S_OK) << c.name << ": " << why;
        EXPECT_EQ(wave.format.wFormatTag, WAVE_FORMAT_PCM) << c.name;
        EXPECT_EQ(wave.format.nChannels, c.channels) << c.name;
        EXPECT_EQ(wave.format.nSamplesPerSec, c.rate) << c.name;
        EXPECT_EQ(wave.format.wBitsPerSample, c.bits) << c.name;
        EXPECT_EQ(wave.format.nBlockAlign, c.channels * c.bits / 8) << c.name;
        EXPECT_EQ(wave.format.nAvgBytesPerSec, c.rate * c.channels * c.bits / 8) << c.name;
        EXPECT_EQ(wave.data, c.data) << c.name;
    }
}

TEST(WaveReader, RefusesMalformedFiles) {
    const Bytes four = {1, 2, 3, 4};
    const Bytes good = riff({chunk("fmt ", pcm_format(1, 22050, 16)), chunk("data", four)});
    // Takes the file by value and overwrites one byte of the copy, so good stays unchanged for the
    // other cases.
    auto with = [](Bytes b, std::size_t at, std::uint8_t v) {
        b[at] = v;
        return b;
    };
    // Rewrites bytes 4 to 7, the little-endian RIFF size, leaving the chunks intact so only that
    // field lies.
    auto riff_size = [](Bytes b, std::uint32_t size) {
        b[4] = size & 0xFF, b[5] = (size >> 8) & 0xFF, b[6] = (size >> 16) & 0xFF, b[7] = size >> 24;
        return b;
    };
    // A data chunk whose size claims far more than the file holds.
    Bytes long_data = good;
    // The 12-byte RIFF header plus the 24-byte fmt chunk put the data id at 36 to 39 and its size
    // at 40 to 43. The size becomes 0x7FFFFFFF.
    long_data[40] = 0xFF, long_data[41] = 0xFF, long_data[42] = 0xFF, long_data[43] = 0x7F;
    // reason_part only needs to appear somewhere in the message. The six-channel and 24-bit cases
    // give whole frames of data (12 and 6 bytes), so the channel or bit count is the only thing
    // wrong with them.
    struct Case {
        const char* name;
        Bytes file;
        const char* reason_part;
    } cases[] = {
        {"empty", {}, "RIFF/WAVE"},
        {"only RIFF", {'R', 'I', 'F', 'F'}, "RIFF/WAVE"},
        {"not RIFF", with(good, 0, 'X'), "RIFF/WAVE"},
        {"not WAVE", with(good, 8, 'X'), "RIFF/WAVE"},
        {"RIFF size past the end", riff_size(good, 0xFFFFFFF0u), "past the end"},
        {"data size past the end", long_data, "past the end"},
        {"cut in the data", Bytes(good.begin(), good.end() - 2), "past the end"},
        {"no fmt", riff({chunk("data", four)}), "no \"fmt \""},
        {"no data", riff({chunk("fmt ", pcm_format(1, 22050, 16))}), "no \"data\""},
        {"short fmt", riff({chunk("fmt ", Bytes(14, 0)), chunk("data", four)}), "shorter than 16"},
        {"ADPCM", riff({chunk("fmt ", pcm_format(1, 22050, 4, 2)), chunk("data", four)}), "not PCM"},
        {"float", riff({chunk("fmt ", pcm_format(1, 22050, 32, 3)), chunk("data", four)}), "not PCM"},
        {"extensible float", riff({chunk("fmt ", extensible_format(1, 22050, 32, 3)), chunk("data", four)}), "not PCM"},
        {"extensible cut short", riff({chunk("fmt ", [] { Bytes f = extensible_format(1, 22050, 16); f.resize(24); return f; }()), chunk("data", four)}), "cut short"},
        {"zero channels", riff({chunk("fmt ", pcm_format(0, 22050, 16)), chunk("data", four)}), "0 channels"},
        {"six channels", riff({chunk("fmt ", pcm_format(6, 22050, 16)), chunk("data", Bytes(12, 0))}), "6 channels"},
        {"24 bits", riff({chunk("fmt ", pcm_format(1, 22050, 24)), chunk("data", Bytes(6, 0))}), "24 bits"},
        {"zero bits", riff({chunk("fmt ", pcm_format(1, 22050, 0)), chunk("data", four)}), "0 bits"},
        {"rate 0", riff({chunk("fmt ", pcm_format(1, 0, 16)), chunk("data", four)}), "out of range"},
        {"absurd rate", riff({chunk("fmt ", pcm_format(1, 4000000000u, 16)), chunk("data", four)}), "out of range"},
        {"empty data", riff({chunk("fmt ", pcm_format(1, 22050, 16)), chunk("data", {})}), "no samples"},
    };
    // wave.data is seeded with {42} before each parse so that any write made by a refused parse
    // shows up in the last check.
    for (const Case& c : cases) {
        WaveData wave;
        wave.data = {42};
        std::string why;
        EXPECT_EQ(ParseWave(c.file.data(), c.file.size(), &wave, &why), E_FAIL) << c.name;
        EXPECT_NE(why.find(c.reason_part), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(wave.data, Bytes{42}) << c.name << ": a refusal leaves the output alone";
    }
}

// Three failing inputs are checked: a missing path, a file with fmt but no data chunk, and the
// directory itself. Each must fail with exactly one stderr line that contains the path, while a
// good file must print nothing.
TEST(WaveReader, FileFailuresNameTheFileOnOneLine) {
    // The process id goes into the directory name so that runs in parallel processes do not share
    // files.
    const auto dir = std::filesystem::temp_directory_path() / ("wave_reader_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string broken = (dir / "broken.wav").string();
    {
        Bytes b = riff({chunk("fmt ", pcm_format(1, 22050, 16))});
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before ReadWaveFile opens it.
        std::ofstream(broken, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    }
    const std::string good = (dir / "good.wav").string();
    {
        Bytes b = mono16({100, -100, 200});
        std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    }
    for (const std::string& path : {(dir / "missing.wav").string(), broken, dir.string()}) {
        WaveData wave;
        testing::internal::CaptureStderr();
        EXPECT_EQ(ReadWaveFile(path, &wave), E_FAIL) << path;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(path), std::string::npos) << err;
        // Exactly one newline means the whole failure report is one line, whatever stage failed.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    WaveData wave;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadWaveFile(good, &wave), S_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The data comes back as the raw little-endian sample bytes, the same as samples16 builds
    // them.
    EXPECT_EQ(wave.data, samples16({100, -100, 200}));
    std::filesystem::remove_all(dir);
}

// Per the cases, data is copied into the buffer and the rest is filled with silence (128 for
// 8-bit, 0 for 16-bit) unless repeat is set, in which case the data loops. Data longer than the
// buffer is cut off. Looping is bytewise, so {1, 2, 3} into 8 bytes ends mid-sample with 1, 2.
// Empty data gives silence even when repeat is set.
TEST(WaveReader, FillRules) {
    WaveData eight;
    eight.format.wBitsPerSample = 8;
    WaveData sixteen;
    sixteen.format.wBitsPerSample = 16;
    struct Case {
        const char* name;
        WaveData* wave;
        Bytes data;
        std::size_t size;
        bool repeat;
        Bytes expected;
    } cases[] = {
        {"empty 8-bit: silence 128", &eight, {}, 4, false, {128, 128, 128, 128}},
        {"empty 16-bit: silence 0", &sixteen, {}, 4, true, {0, 0, 0, 0}},
        {"short, no repeat, 8-bit", &eight, {1, 2, 3}, 6, false, {1, 2, 3, 128, 128, 128}},
        {"short, no repeat, 16-bit", &sixteen, {1, 2}, 5, false, {1, 2, 0, 0, 0}},
        {"short, repeat", &sixteen, {1, 2, 3}, 8, true, {1, 2, 3, 1, 2, 3, 1, 2}},
        {"longer than the buffer", &eight, {1, 2, 3, 4, 5}, 3, true, {1, 2, 3}},
        {"exact", &eight, {7, 8}, 2, false, {7, 8}},
    };
    for (const Case& c : cases) {
        // eight and sixteen are shared across cases, so each case overwrites data but keeps the
        // bits-per-sample set above.
        c.wave->data = c.data;
        // Prefilled with 0xEE so that any byte FillWaveBuffer leaves unwritten stands out in the
        // comparison.
        Bytes buffer(c.size, 0xEE);
        FillWaveBuffer(*c.wave, buffer.data(), buffer.size(), c.repeat);
        EXPECT_EQ(buffer, c.expected) << c.name;
    }
}

}  // namespace
