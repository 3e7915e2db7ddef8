/*
 * Converts volumes in hundredths of a decibel to linear gain. Also provides the silent device,
 * whose every open and creation call fails with E_FAIL while LastError reports the reason it was
 * made with.
 */
#include "framework/audio/sound_device.h"

#include <cmath>

// For example, -2000 gives 10^-1 = 0.1 and -600 gives about 0.5. Anything at or below
// kSilentVolume gives 0, and any non-negative value gives 1.
float GainFromVolume(int hundredths_db) {
    if (hundredths_db <= kSilentVolume) return 0.0f;
    if (hundredths_db >= 0) return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredths_db / 2000.0));
}

namespace {
class NullSoundDevice final : public SoundDevice {
public:
    explicit NullSoundDevice(const char* reason) : reason_(reason) {}
    HRESULT Initialise() override { return E_FAIL; }
    HRESULT SetPrimaryFormat(int, int, int) override { return E_FAIL; }
    HRESULT CreateBuffer(const WaveData&, std::shared_ptr<SoundBuffer>*) override { return E_FAIL; }
    HRESULT CreateSource(const std::shared_ptr<SoundBuffer>&, std::unique_ptr<SoundSource>*) override {
        return E_FAIL;
    }
    bool Pause() override { return false; }
    void Resume() override {}
    bool Connected() override { return false; }
    const char* LastError() const override { return reason_; }

private:
    // Only the pointer is kept, so the string passed in must outlive the device.
    const char* reason_;
};
}  // namespace

std::unique_ptr<SoundDevice> make_null_sound_device(const char* reason) {
    return std::make_unique<NullSoundDevice>(reason);
}
