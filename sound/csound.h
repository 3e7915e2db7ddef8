// One sound slot: its own source on the buffer of its file.
#pragma once

#include <memory>
#include <string>

#include "framework/audio/sound_device.h"

class CSound {
public:
    CSound(std::shared_ptr<SoundBuffer> buffer, std::unique_ptr<SoundSource> source, std::string file);
    virtual ~CSound();
    /// Restarts the slot from its beginning at the volume.
    HRESULT Play(int hundredths_db);
    HRESULT SetVolume(int hundredths_db);
    bool IsPlaying() const;
    std::size_t BufferBytes() const;
    const std::shared_ptr<SoundBuffer>& Buffer() const { return buffer_; }
    const std::string& File() const { return file_; }

private:
    std::shared_ptr<SoundBuffer> buffer_;
    std::unique_ptr<SoundSource> source_;
    std::string file_;
};
