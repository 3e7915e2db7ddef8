/*
 * Wraps one slot's voice: a source it owns alone, playing a buffer it may share with other slots
 * of the same file.
 */
#include "sound/csound.h"

CSound::CSound(std::shared_ptr<SoundBuffer> buffer, std::unique_ptr<SoundSource> source, std::string file)
    : buffer_(std::move(buffer)), source_(std::move(source)), file_(std::move(file)) {}

// The source goes before the buffer it plays.
CSound::~CSound() { source_.reset(); }

// The volume is set first; if that fails, the play is skipped and the failure is returned.
HRESULT CSound::Play(int hundredths_db) {
    HRESULT hr = source_->SetVolume(hundredths_db);
    if (FAILED(hr)) return hr;
    return source_->Play();
}

HRESULT CSound::SetVolume(int hundredths_db) { return source_->SetVolume(hundredths_db); }

bool CSound::IsPlaying() const { return source_->IsPlaying(); }

// A slot with no buffer counts as zero bytes.
std::size_t CSound::BufferBytes() const { return buffer_ ? buffer_->Bytes() : 0; }
