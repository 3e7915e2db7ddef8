// Writes 16-bit mono PCM WAV files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool write_wav_mono16(const std::string& path, const std::vector<std::int16_t>& samples, int rate);
