// A sound device that records what the player asks of it, and can be unplugged.
#pragma once

#include <memory>
#include <vector>

#include "framework/audio/sound_device.h"

// A sound device that makes no sound and only counts what it is asked to do, in a FakeDeviceLog
// shared by the device and every source it creates, so a test holding the same log sees each call
// and can steer the answers. Setting connected to false makes Connected report an unplugged
// device, and setting playing changes what IsPlaying answers for every source at once. Buffers
// keep only the byte count of the wave data. Initialise, format, buffer and source creation, Play
// and SetVolume all return S_OK, and Pause returns true.
struct FakeDeviceLog {
    int set_volume_calls = 0;
    int play_calls = 0;
    int is_playing_calls = 0;
    int pauses = 0;
    int resumes = 0;
    int connected_calls = 0;
    bool connected = true;
    bool playing = false;  // what every source answers
};

class FakeSoundDevice final : public SoundDevice {
public:
    explicit FakeSoundDevice(std::shared_ptr<FakeDeviceLog> log) : log_(std::move(log)) {}
    HRESULT Initialise() override { return S_OK; }
    HRESULT SetPrimaryFormat(int, int, int) override { return S_OK; }
    HRESULT CreateBuffer(const WaveData& wave, std::shared_ptr<SoundBuffer>* buffer) override {
        *buffer = std::make_shared<Buffer>(wave.data.size());
        return S_OK;
    }
    HRESULT CreateSource(const std::shared_ptr<SoundBuffer>&, std::unique_ptr<SoundSource>* source) override {
        *source = std::make_unique<Source>(log_);
        return S_OK;
    }
    bool Pause() override {
        ++log_->pauses;
        return true;
    }
    void Resume() override { ++log_->resumes; }
    bool Connected() override {
        ++log_->connected_calls;
        return log_->connected;
    }
    const char* LastError() const override { return ""; }

private:
    struct Buffer : SoundBuffer {
        explicit Buffer(std::size_t bytes) : bytes(bytes) {}
        std::size_t Bytes() const override { return bytes; }
        std::size_t bytes;
    };
    struct Source : SoundSource {
        explicit Source(std::shared_ptr<FakeDeviceLog> log) : log(std::move(log)) {}
        HRESULT Play() override {
            ++log->play_calls;
            return S_OK;
        }
        HRESULT SetVolume(int) override {
            ++log->set_volume_calls;
            return S_OK;
        }
        bool IsPlaying() const override {
            ++log->is_playing_calls;
            return log->playing;
        }
        std::shared_ptr<FakeDeviceLog> log;
    };
    std::shared_ptr<FakeDeviceLog> log_;
};
