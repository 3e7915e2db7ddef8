/*
 * Plays the short sound effects through one audio device. Create runs the set-up, which opens the
 * device and gives it the mixing format. It then reads each distinct file into one shared buffer
 * and gives every slot its own source. A play resumes a paused device, sets master plus offset as
 * the slot's volume and marks the slot active. Each frame, RefreshVolumes pushes changed volumes,
 * drops slots seen stopped and pauses the device once none play. A failed start or a lost
 * connection sets silent_, after which plays and refreshes do nothing.
 */
#include "sound/sound_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "framework/audio/sound_device.h"
#include "framework/formats/wave_file.h"
#include "framework/system/file_system.h"

SoundEffects* SoundEffects::Create(std::unique_ptr<SoundDevice> device, const std::string& folder,
                                   const SoundSettings& settings) {
    auto* player = new SoundEffects(std::move(device), settings);
    // A device that won't start leaves the player silent, while a file that fails only leaves its
    // own slots empty; a player is returned either way.
    player->set_up_result_ = player->SetUp(folder);
    player->master_volume_ = settings.start_master_volume;
    return player;
}

SoundEffects::SoundEffects(std::unique_ptr<SoundDevice> device, const SoundSettings& settings)
    : settings_(settings), device_(std::move(device)), master_volume_(settings.start_master_volume) {}

// Slots (sources, then their buffers) go before the device.
SoundEffects::~SoundEffects() {
    for (auto& slot : slots_) slot.reset();
    device_.reset();
}

HRESULT SoundEffects::SetUp(const std::string& folder) {
    // A null device becomes the silent one, so no later call has to check device_ for null.
    if (!device_) device_ = make_null_sound_device("no audio device was given");
    HRESULT hr = device_->Initialise();
    if (SUCCEEDED(hr)) hr = device_->SetPrimaryFormat(settings_.channels, settings_.sample_rate, settings_.bits);
    if (FAILED(hr)) {
        std::fprintf(stderr, "Wobbleto: %s; sounds stay silent\n", device_->LastError());
        return hr;
    }
    // Only a working device clears silent_; the file loading below never sets it again.
    silent_ = false;
    hr = CreateSlots(folder + settings_.folder);
    offsets_.fill(0);
    // Offsets are all zero here and the master is clamped to at least kSilentVolume, so this value
    // matches no computed volume and the first refresh sends every loaded slot its volume.
    for (int slot = 0; slot < kSoundSlotCount; ++slot) applied_volumes_[slot] = kSilentVolume - 1;
    PauseWhenIdle();
    return hr;
}

HRESULT SoundEffects::CreateSlots(const std::string& sound_folder) {
    // With no folder every slot stays null, and PlaySlot and the refresh skip null slots.
    if (!is_directory(sound_folder)) {
        std::fprintf(stderr, "Wobbleto: the sound folder \"%s\" is missing; sounds stay silent\n", sound_folder.c_str());
        return E_FAIL;
    }
    // One buffer per file; a file that fails is tried (and reported) once.
    std::map<std::string, std::shared_ptr<SoundBuffer>> buffers;
    HRESULT result = S_OK;
    for (int slot = 0; slot < kSoundSlotCount; ++slot) {
        const std::string name = kSoundSlotFiles[slot];
        auto found = buffers.find(name);
        if (found == buffers.end()) {
            std::shared_ptr<SoundBuffer> buffer;
            WaveData wave;
            HRESULT hr = ReadWaveFile(sound_folder + name, &wave);
            if (SUCCEEDED(hr)) {
                hr = device_->CreateBuffer(wave, &buffer);
                if (FAILED(hr))
                    std::fprintf(stderr, "Wobbleto: sound \"%s%s\" does not fit the audio device; its slots stay silent\n",
                                 sound_folder.c_str(), name.c_str());
            }
            if (FAILED(hr)) result = hr;
            // A failed file is stored as a null buffer, so its later slots neither reread nor
            // report it; Boing_01.wav, named in eight slots, is read once.
            found = buffers.emplace(name, buffer).first;
        }
        if (!found->second) continue;
        std::unique_ptr<SoundSource> source;
        // Each slot gets its own source, so the four slots of a group can sound at once on one
        // buffer.
        HRESULT hr = device_->CreateSource(found->second, &source);
        if (FAILED(hr)) {
            std::fprintf(stderr, "Wobbleto: no voice for sound slot %d; it stays silent\n", slot);
            result = hr;
            continue;
        }
        slots_[slot] = std::make_unique<CSound>(found->second, std::move(source), name);
    }
    // The last failure is returned, yet the slots that did load still play.
    return result;
}

void SoundEffects::PlayImpact(int group, float strength) {
    // Collision IDs outside the world's (2 to 15) have no slots.
    if (group < 0 || group >= kSoundGroupCount) return;
    // Groups 0 and 2 share the floor slots: a strength above loud_strength (11 by default)
    // alternates slots 0 and 1 at the loud offset, otherwise slots 2 and 3 alternate at the soft
    // one.
    if (group == 0 || group == 2) {
        if (strength > settings_.loud_strength) {
            PlaySlot(loud_floor_counter_, settings_.loud_offset);
            loud_floor_counter_ = loud_floor_counter_ == 1 ? 0 : 1;
        } else {
            PlaySlot(soft_floor_counter_, settings_.soft_offset);
            soft_floor_counter_ = soft_floor_counter_ == 3 ? 2 : 3;
        }
        return;
    }
    // Other groups take their four slots in turn: group 5 plays 20, 21, 22, 23, then 20 again.
    PlaySlot(4 * group + group_counters_[group], settings_.loud_offset);
    group_counters_[group] = (group_counters_[group] + 1) % 4;
}

void SoundEffects::PlayGrabSound() { PlaySlot(kGrabSlot, settings_.loud_offset); }

void SoundEffects::PlayAppearanceSound() { PlaySlot(kAppearanceSlot, settings_.loud_offset); }

void SoundEffects::PlaySlot(int slot, int offset) {
    if (silent_ || slot < 0 || slot >= kSoundSlotCount || !slots_[slot]) return;
    // The connection is checked on each play; a lost device makes the player silent for good.
    if (!device_->Connected()) {
        GoSilent("the audio device was disconnected");
        return;
    }
    if (paused_) {
        device_->Resume();
        paused_ = false;
    }
    // The offset is kept so a later master change can recompute this slot; with the defaults a
    // loud sound plays at -1382 - 500 = -1882.
    offsets_[slot] = offset;
    applied_volumes_[slot] = master_volume_ + offset;
    slots_[slot]->Play(applied_volumes_[slot]);
    if (!active_[slot]) {
        active_[slot] = true;
        ++active_count_;
    }
}

void SoundEffects::RefreshVolumes() {
    // The clamp runs even when silent, so a raw SetMasterVolume value is brought into range here.
    master_volume_ = std::clamp(master_volume_, kSilentVolume, 0);
    if (silent_) return;
    for (int slot = 0; slot < kSoundSlotCount; ++slot) {
        const int volume = master_volume_ + offsets_[slot];
        if (!slots_[slot] || applied_volumes_[slot] == volume) continue;
        slots_[slot]->SetVolume(volume);
        applied_volumes_[slot] = volume;
    }
    if (active_count_ == 0) return;
    if (!device_->Connected()) {
        GoSilent("the audio device was disconnected");
        return;
    }
    // The scan stops as soon as the count reaches zero.
    for (int slot = 0; slot < kSoundSlotCount && active_count_ > 0; ++slot) {
        if (active_[slot] && !slots_[slot]->IsPlaying()) {
            active_[slot] = false;
            --active_count_;
        }
    }
    if (active_count_ == 0) PauseWhenIdle();
}

// An idle mixer still wakes up to mix silence; a paused one costs nothing.
void SoundEffects::PauseWhenIdle() {
    if (may_pause_ && !paused_) paused_ = device_->Pause();
}

void SoundEffects::GoSilent(const std::string& why) {
    if (silent_) return;
    silent_ = true;
    std::fprintf(stderr, "Wobbleto: %s; sounds stay silent\n", why.c_str());
}

int SoundEffects::MasterVolumeFromSlider(float fraction) {
    // Outside 0 .. 1 (or NaN) the logarithm has no integer value.
    const double v = std::isnan(fraction) ? 0.0 : std::clamp(static_cast<double>(fraction), 0.0, 1.0);
    // The 0.001 keeps the logarithm finite at zero. A slider at 0.5 gives ln(0.501) x 2000 =
    // -1382.3, truncated to -1382, the start volume. A slider at 0 gives -13815, and one at 1
    // gives 1, which the next refresh clamps to 0.
    return static_cast<int>(std::log(v + 0.001) * 2000.0);
}

bool SoundEffects::SlotLoaded(int slot) const {
    return slot >= 0 && slot < kSoundSlotCount && slots_[slot] != nullptr;
}

bool SoundEffects::SlotPlaying(int slot) const { return SlotLoaded(slot) && slots_[slot]->IsPlaying(); }

int SoundEffects::SlotOffset(int slot) const {
    return slot >= 0 && slot < kSoundSlotCount ? offsets_[slot] : 0;
}

std::size_t SoundEffects::LoadedBytes() const {
    std::size_t total = 0;
    // Slots of one file share a buffer, so each buffer is counted once; there are at most
    // kSoundSlotCount distinct buffers, which bounds this array.
    const SoundBuffer* counted[kSoundSlotCount] = {};
    int count = 0;
    for (const auto& slot : slots_) {
        if (!slot) continue;
        const SoundBuffer* buffer = slot->Buffer().get();
        if (std::find(counted, counted + count, buffer) != counted + count) continue;
        counted[count++] = buffer;
        total += buffer->Bytes();
    }
    return total;
}
