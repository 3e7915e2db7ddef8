// Feeds arbitrary bytes to the WAV reader and fills a buffer from whatever it accepts.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/formats/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WaveData wave;
    std::string why;
    if (FAILED(ParseWave(data, size, &wave, &why))) {
        if (why.empty()) std::abort();  // every refusal says why
        return 0;
    }
    const WAVEFORMATEX& f = wave.format;
    if (f.wFormatTag != WAVE_FORMAT_PCM || f.nChannels < 1 || f.nChannels > 2 ||
        (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) || wave.data.empty() || wave.data.size() > size ||
        wave.data.size() % f.nBlockAlign != 0)
        std::abort();  // an accepted file is one the device can take as it is
    std::vector<std::uint8_t> buffer(wave.data.size() + size % 97);
    FillWaveBuffer(wave, buffer.data(), buffer.size(), size % 2 == 0);
    return 0;
}
