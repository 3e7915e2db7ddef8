/*
 * Implements the sound device interface on OpenAL Soft, as a playback device or as a loopback
 * device whose mix is pulled through RenderLoopback. A handle owns a shared OpenALSoundDevice, and
 * every buffer and source keeps a shared pointer to it, so the context and device are destroyed
 * after all of them. Calls go in order: Initialise opens the device, SetPrimaryFormat makes the
 * one context, then CreateBuffer and CreateSource. Every AL call first makes the device's context
 * current on the calling thread. Failures return HRESULTs, and some also keep a reason for
 * LastError.
 */
#include "framework/backends/openal/openal_sound_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <alsa/asoundlib.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace {

// Entry points fetched at run time; each stays null when its extension is missing, and every use
// checks for that.
struct Extensions {
    LPALCLOOPBACKOPENDEVICESOFT loopback_open = nullptr;
    LPALCISRENDERFORMATSUPPORTEDSOFT format_supported = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    LPALCDEVICEPAUSESOFT pause = nullptr;
    LPALCDEVICERESUMESOFT resume = nullptr;
    PFNALCSETTHREADCONTEXTPROC set_thread_context = nullptr;
    PFNALCGETTHREADCONTEXTPROC get_thread_context = nullptr;
};

// Has the signature of libasound's error handler and discards every message.
void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card, libasound prints about ten "ALSA lib" lines while OpenAL Soft probes
// it, and OpenAL one "AL lib" line; our own line already says that the toy stays silent.
// OpenAL reads its log level once, at its first call, so this comes before any; a level the
// user set is kept. libasound is one library in the process, whoever loaded it.
void quiet_sound_libraries() {
    // Process-wide and done once, however many devices are made.
    static std::once_flag once;
    std::call_once(once, [] {
        snd_lib_error_set_handler(ignore_alsa_message);
        // The final 0 keeps any level already in the environment.
        setenv("ALSOFT_LOGLEVEL", "0", 0);
    });
}

template <typename F>
F proc(ALCdevice* device, const char* name) {
    return reinterpret_cast<F>(alcGetProcAddress(device, name));
}

// Called once without a device, to find the loopback opener, and again with the opened device.
// Pause and resume are looked up only with a device, while thread-local contexts are queried on no
// device.
Extensions load_extensions(ALCdevice* device) {
    Extensions e;
    if (alcIsExtensionPresent(device, "ALC_SOFT_loopback")) {
        e.loopback_open = proc<LPALCLOOPBACKOPENDEVICESOFT>(device, "alcLoopbackOpenDeviceSOFT");
        e.format_supported = proc<LPALCISRENDERFORMATSUPPORTEDSOFT>(device, "alcIsRenderFormatSupportedSOFT");
        e.render = proc<LPALCRENDERSAMPLESSOFT>(device, "alcRenderSamplesSOFT");
    }
    if (device && alcIsExtensionPresent(device, "ALC_SOFT_pause_device")) {
        e.pause = proc<LPALCDEVICEPAUSESOFT>(device, "alcDevicePauseSOFT");
        e.resume = proc<LPALCDEVICERESUMESOFT>(device, "alcDeviceResumeSOFT");
    }
    if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")) {
        e.set_thread_context = proc<PFNALCSETTHREADCONTEXTPROC>(nullptr, "alcSetThreadContext");
        e.get_thread_context = proc<PFNALCGETTHREADCONTEXTPROC>(nullptr, "alcGetThreadContext");
    }
    return e;
}

class OpenALSoundDevice;

// Makes the device's context the calling thread's, so two players never share one.
class ContextUse {
public:
    // Does nothing on destruction: the context stays current afterwards.
    explicit ContextUse(const OpenALSoundDevice& device);
};

class OpenALBuffer final : public SoundBuffer {
public:
    OpenALBuffer(std::shared_ptr<const OpenALSoundDevice> owner, ALuint id, std::size_t bytes)
        : owner_(std::move(owner)), id_(id), bytes_(bytes) {}
    ~OpenALBuffer() override;
    std::size_t Bytes() const override { return bytes_; }
    ALuint id() const { return id_; }

private:
    std::shared_ptr<const OpenALSoundDevice> owner_;
    ALuint id_;
    std::size_t bytes_;
};

class OpenALSource final : public SoundSource {
public:
    OpenALSource(std::shared_ptr<const OpenALSoundDevice> owner, std::shared_ptr<SoundBuffer> buffer, ALuint id)
        : owner_(std::move(owner)), buffer_(std::move(buffer)), id_(id) {}
    ~OpenALSource() override;
    HRESULT Play() override;
    HRESULT SetVolume(int hundredths_db) override;
    bool IsPlaying() const override;

private:
    std::shared_ptr<const OpenALSoundDevice> owner_;
    std::shared_ptr<SoundBuffer> buffer_;  // a buffer must outlive the sources that play it
    ALuint id_;
};

// The device and its context. Buffers and sources hold it alive, so it closes last.
class OpenALSoundDevice final : public std::enable_shared_from_this<OpenALSoundDevice> {
public:
    explicit OpenALSoundDevice(bool loopback) : loopback_(loopback) {}
    // Detaches the context from this thread and from the process before destroying it; the device
    // is closed last, after its context.
    ~OpenALSoundDevice() {
        if (context_) {
            if (ext_.set_thread_context && ext_.get_thread_context && ext_.get_thread_context() == context_)
                ext_.set_thread_context(nullptr);
            if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
            alcDestroyContext(context_);
        }
        if (device_) alcCloseDevice(device_);
    }

    // Repeat calls succeed without reopening. Extensions are loaded first without a device to get
    // the loopback opener, then again with the device for pause and resume.
    HRESULT Initialise() {
        if (device_) return S_OK;
        quiet_sound_libraries();
        ext_ = load_extensions(nullptr);
        if (loopback_) {
            if (!ext_.loopback_open) return fail("OpenAL has no loopback device");
            device_ = ext_.loopback_open(nullptr);
        } else {
            device_ = alcOpenDevice(nullptr);
        }
        if (!device_) return fail("no audio device can be opened");
        ext_ = load_extensions(device_);
        // Without this extension, Connected always reports true.
        has_disconnect_ = alcIsExtensionPresent(device_, "ALC_EXT_disconnect") == ALC_TRUE;
        return S_OK;
    }

    // Only the first successful call makes a context; later calls return S_OK and change nothing.
    // bits is only validated, and channels matters only in that it must be at least 1.
    HRESULT SetPrimaryFormat(int channels, int rate, int bits) {
        if (!device_) return CO_E_NOTINITIALIZED;
        if (channels < 1 || rate <= 0 || (bits != 8 && bits != 16)) return E_INVALIDARG;
        if (context_) return S_OK;
        // A playback device takes only the rate as a request; its layout comes from its
        // configuration. The loopback device mixes mono float, whose samples come out exact.
        // No effect sends: nothing here uses effects, and each voice of the context (it makes
        // 256 at once) would keep a few kilobytes of state for every send.
        ALCint attributes[] = {ALC_FREQUENCY, rate, ALC_MAX_AUXILIARY_SENDS, 0, 0, 0, 0, 0, 0};
        if (loopback_) {
            if (!ext_.format_supported || !ext_.format_supported(device_, rate, ALC_MONO_SOFT, ALC_FLOAT_SOFT))
                return fail("the loopback device cannot mix mono float");
            attributes[4] = ALC_FORMAT_CHANNELS_SOFT;
            attributes[5] = ALC_MONO_SOFT;
            attributes[6] = ALC_FORMAT_TYPE_SOFT;
            attributes[7] = ALC_FLOAT_SOFT;
        }
        context_ = alcCreateContext(device_, attributes);
        if (!context_) return fail("the audio device refuses a mixing context");
        ContextUse use(*this);
        // No distance attenuation: every source plays at full gain at the listener.
        alDistanceModel(AL_NONE);
        return S_OK;
    }

    // One or two channels only. 8 bits per sample picks the 8-bit format and any other depth the
    // 16-bit one; for example, 2 channels at 8 bits give AL_FORMAT_STEREO8.
    HRESULT CreateBuffer(const WaveData& wave, std::shared_ptr<SoundBuffer>* out) {
        if (!out) return E_INVALIDARG;
        if (!context_) return CO_E_NOTINITIALIZED;
        const WAVEFORMATEX& f = wave.format;
        ALenum format = 0;
        if (f.nChannels == 1) format = f.wBitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
        if (f.nChannels == 2) format = f.wBitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
        if (!format || wave.data.empty()) return E_INVALIDARG;
        ContextUse use(*this);
        // Clears any stale error so that the checks below see only this call's error.
        alGetError();
        ALuint id = 0;
        alGenBuffers(1, &id);
        if (alGetError() != AL_NO_ERROR) return E_OUTOFMEMORY;
        alBufferData(id, format, wave.data.data(), static_cast<ALsizei>(wave.data.size()),
                     static_cast<ALsizei>(f.nSamplesPerSec));
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &id);
            return E_OUTOFMEMORY;
        }
        *out = std::make_shared<OpenALBuffer>(shared_from_this(), id, wave.data.size());
        return S_OK;
    }

    HRESULT CreateSource(const std::shared_ptr<SoundBuffer>& buffer, std::unique_ptr<SoundSource>* out) {
        if (!out || !buffer) return E_INVALIDARG;
        if (!context_) return CO_E_NOTINITIALIZED;
        // Only buffers made by this backend can be played; any other buffer is rejected.
        auto* al_buffer = dynamic_cast<OpenALBuffer*>(buffer.get());
        if (!al_buffer) return E_INVALIDARG;
        ContextUse use(*this);
        alGetError();
        ALuint id = 0;
        alGenSources(1, &id);
        if (alGetError() != AL_NO_ERROR) return E_OUTOFMEMORY;
        // Plain playback: no position, no distance, no looping.
        alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(id, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcei(id, AL_LOOPING, AL_FALSE);
        // Attaches the whole buffer, so Play starts from its first sample.
        alSourcei(id, AL_BUFFER, static_cast<ALint>(al_buffer->id()));
        if (alGetError() != AL_NO_ERROR) {
            alDeleteSources(1, &id);
            return E_FAIL;
        }
        *out = std::make_unique<OpenALSource>(shared_from_this(), buffer, id);
        return S_OK;
    }

    // False when the extension is missing or the device refuses the pause.
    bool Pause() {
        if (!ext_.pause || !device_) return false;
        alcGetError(device_);
        ext_.pause(device_);
        // A loopback device refuses: it has no mixer thread to stop.
        return alcGetError(device_) == ALC_NO_ERROR;
    }
    void Resume() {
        if (ext_.resume && device_) ext_.resume(device_);
    }
    bool Connected() {
        if (!device_) return false;
        ALCint connected = ALC_TRUE;
        if (has_disconnect_) alcGetIntegerv(device_, ALC_CONNECTED, 1, &connected);
        return connected == ALC_TRUE;
    }
    // samples must hold frames mono float values, the format set for loopback mixing; 0 frames is
    // accepted.
    bool Render(float* samples, int frames) {
        if (!loopback_ || !context_ || !ext_.render || frames < 0) return false;
        ext_.render(device_, samples, frames);
        return true;
    }
    const char* LastError() const { return error_.c_str(); }

    // Prefers the thread-local context so that other threads keep theirs, and switches only when
    // another context is current.
    void use_context() const {
        if (ext_.set_thread_context && ext_.get_thread_context) {
            if (ext_.get_thread_context() != context_) ext_.set_thread_context(context_);
        } else if (alcGetCurrentContext() != context_) {
            alcMakeContextCurrent(context_);
        }
    }

private:
    HRESULT fail(const char* why) {
        error_ = why;
        return E_FAIL;
    }

    bool loopback_;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    Extensions ext_;
    bool has_disconnect_ = false;
    std::string error_;
};

ContextUse::ContextUse(const OpenALSoundDevice& device) { device.use_context(); }

// Every source holding this buffer is already gone, since each one keeps a shared pointer to it.
OpenALBuffer::~OpenALBuffer() {
    ContextUse use(*owner_);
    alDeleteBuffers(1, &id_);
}

OpenALSource::~OpenALSource() {
    ContextUse use(*owner_);
    // Stopped first so that the source no longer plays when it is deleted.
    alSourceStop(id_);
    alDeleteSources(1, &id_);
}

HRESULT OpenALSource::Play() {
    ContextUse use(*owner_);
    // Rewinding first makes Play restart from the beginning, even when the source is already
    // playing.
    alSourceRewind(id_);
    alSourcePlay(id_);
    return S_OK;
}

HRESULT OpenALSource::SetVolume(int hundredths_db) {
    ContextUse use(*owner_);
    alSourcef(id_, AL_GAIN, GainFromVolume(hundredths_db));
    return S_OK;
}

bool OpenALSource::IsPlaying() const {
    ContextUse use(*owner_);
    // Reported as stopped if the query leaves state untouched.
    ALint state = AL_STOPPED;
    alGetSourcei(id_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// The SoundDevice face of the shared device.
class OpenALDeviceHandle final : public SoundDevice {
public:
    explicit OpenALDeviceHandle(bool loopback) : device_(std::make_shared<OpenALSoundDevice>(loopback)) {}
    HRESULT Initialise() override { return device_->Initialise(); }
    HRESULT SetPrimaryFormat(int channels, int rate, int bits) override {
        return device_->SetPrimaryFormat(channels, rate, bits);
    }
    HRESULT CreateBuffer(const WaveData& wave, std::shared_ptr<SoundBuffer>* buffer) override {
        return device_->CreateBuffer(wave, buffer);
    }
    HRESULT CreateSource(const std::shared_ptr<SoundBuffer>& buffer, std::unique_ptr<SoundSource>* source) override {
        return device_->CreateSource(buffer, source);
    }
    bool Pause() override { return device_->Pause(); }
    void Resume() override { device_->Resume(); }
    bool Connected() override { return device_->Connected(); }
    const char* LastError() const override { return device_->LastError(); }
    // Not part of the SoundDevice interface; it is reached only through RenderLoopback.
    bool Render(float* samples, int frames) { return device_->Render(samples, frames); }

private:
    std::shared_ptr<OpenALSoundDevice> device_;
};

}  // namespace

std::unique_ptr<SoundDevice> make_openal_sound_device() { return std::make_unique<OpenALDeviceHandle>(false); }

std::unique_ptr<SoundDevice> make_openal_loopback_device() { return std::make_unique<OpenALDeviceHandle>(true); }

// False for a device from another backend, for a playback device, and before the context exists.
bool RenderLoopback(SoundDevice* device, float* samples, int frames) {
    auto* handle = dynamic_cast<OpenALDeviceHandle*>(device);
    return handle && handle->Render(samples, frames);
}
