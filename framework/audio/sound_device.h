// The audio device the sound player plays through: one buffer per loaded file, one
// source per slot. Backends: framework/backends/openal/ (OpenAL Soft) and the silent null device.
//
//   auto device = make_openal_sound_device();
//   device->Initialise();  device->SetPrimaryFormat(1, 22050, 16);
//   std::shared_ptr<SoundBuffer> buffer;  device->CreateBuffer(wave, &buffer);
//   std::unique_ptr<SoundSource> source;  device->CreateSource(buffer, &source);
//   source->SetVolume(-500);  source->Play();
#pragma once

#include <cstddef>
#include <memory>

#include "framework/result.h"
#include "framework/formats/wave_file.h"

// Volumes are hundredths of a decibel: 0 is full loudness, -10000 and below silence.
constexpr int kSilentVolume = -10000;
/// The linear gain of a volume: 10^(v/2000), 0 at -10000 and below, at most 1.
float GainFromVolume(int hundredths_db);

/// A loaded sound's samples on the device; every source that plays it shares it.
class SoundBuffer {
public:
    virtual ~SoundBuffer() = default;
    /// Bytes of sample data it holds.
    virtual std::size_t Bytes() const = 0;
};

/// One voice of a buffer.
class SoundSource {
public:
    virtual ~SoundSource() = default;
    /// Plays from the start, once; a playing source starts over.
    virtual HRESULT Play() = 0;
    /// Sets the volume in hundredths of a decibel.
    virtual HRESULT SetVolume(int hundredths_db) = 0;
    virtual bool IsPlaying() const = 0;
};

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    /// Opens the device. A failure leaves it unusable; the caller says why once.
    virtual HRESULT Initialise() = 0;
    /// Asks for the mixing format; only the rate is a request on devices that mix themselves.
    virtual HRESULT SetPrimaryFormat(int channels, int samples_per_second, int bits) = 0;
    virtual HRESULT CreateBuffer(const WaveData& wave, std::shared_ptr<SoundBuffer>* buffer) = 0;
    virtual HRESULT CreateSource(const std::shared_ptr<SoundBuffer>& buffer, std::unique_ptr<SoundSource>* source) = 0;
    /// Stops the mixer while nothing plays. False when the device cannot pause.
    virtual bool Pause() = 0;
    /// Starts the mixer again after a pause.
    virtual void Resume() = 0;
    /// False once the device has gone away (unplugged, server ended).
    virtual bool Connected() = 0;
    /// The reason of the last failure, for the caller's one message.
    virtual const char* LastError() const = 0;
};

/// The silent device: every open fails, so a player on it stays silent.
std::unique_ptr<SoundDevice> make_null_sound_device(const char* reason);
