// RIFF/WAVE reading: PCM in 8 or 16 bits, mono or stereo, any sensible rate.
//
//   WaveData wave;
//   if (SUCCEEDED(ReadWaveFile("Sound/Hit_01.wav", &wave))) play(wave.format, wave.data);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/result.h"

constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
constexpr std::uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

struct WAVEFORMATEX {
    std::uint16_t wFormatTag = WAVE_FORMAT_PCM;
    std::uint16_t nChannels = 1;
    std::uint32_t nSamplesPerSec = 22050;
    std::uint32_t nAvgBytesPerSec = 44100;
    std::uint16_t nBlockAlign = 2;
    std::uint16_t wBitsPerSample = 16;
    std::uint16_t cbSize = 0;
};

// A parsed file: its format (always stored as plain PCM) and its sample bytes.
struct WaveData {
    WAVEFORMATEX format;
    std::vector<std::uint8_t> data;
};

/// Parses a whole file held in memory. E_FAIL with the reason in *reason when it is refused.
HRESULT ParseWave(const std::uint8_t* bytes, std::size_t size, WaveData* out, std::string* reason);

/// Reads and parses a file. A refusal writes one stderr line naming the file and answers E_FAIL.
HRESULT ReadWaveFile(const std::string& path, WaveData* out);

/// Fills size bytes from the wave's data: all silence when it has none; after the data,
/// the data again when repeating, else silence (128 for 8-bit sound, 0 otherwise).
void FillWaveBuffer(const WaveData& wave, std::uint8_t* buffer, std::size_t size, bool repeat);
