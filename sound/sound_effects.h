// The sound effects player: 69 slots of short effects, impact groups played in turn, a
// master volume in hundredths of a decibel. Made, used and deleted on the character thread.
//
//   SoundEffects* sound = SoundEffects::Create(device, "");  // silent, never null, when the device does not open
//   sound->PlayAppearanceSound();
//   each frame: sound->RefreshVolumes();
#pragma once

#include <array>
#include <memory>
#include <string>

#include "framework/result.h"
#include "physics/ragdoll_sounds.h"
#include "sound/csound.h"
#include "sound/sound_settings.h"
#include "sound/sound_slot_table.h"

class SoundDevice;

class SoundEffects : public RagdollSounds {
public:
    /// Runs the set-up on the device (null: a silent one) with the files of folder + "Sound/".
    static SoundEffects* Create(std::unique_ptr<SoundDevice> device, const std::string& folder,
                                const SoundSettings& settings = default_sound_settings());
    ~SoundEffects() override;

    void PlayImpact(int group, float strength) override;
    void PlayGrabSound() override;
    void PlayAppearanceSound();
    /// Once per frame: clamps the master volume, applies changed volumes, pauses an idle device.
    void RefreshVolumes();
    /// A raw write; the next refresh clamps it.
    void SetMasterVolume(int hundredths_db) { master_volume_ = hundredths_db; }
    int MasterVolume() const { return master_volume_; }
    /// The volume slider's fraction (0 .. 1) as a master volume: ln(v + 0.001) x 2000, truncated.
    static int MasterVolumeFromSlider(float fraction);

    /// What the set-up answered (a failure leaves the player silent).
    HRESULT SetUpResult() const { return set_up_result_; }
    bool SlotLoaded(int slot) const;
    bool SlotPlaying(int slot) const;
    int SlotOffset(int slot) const;
    /// Bytes of samples held by the loaded sounds (each file once).
    std::size_t LoadedBytes() const;
    /// True while the device's mixer is paused because nothing plays.
    bool DevicePaused() const { return paused_; }
    /// Keeps the mixer running while idle (the benchmark's peer).
    void KeepMixerRunning() { may_pause_ = false; }
    SoundDevice* Device() const { return device_.get(); }

private:
    SoundEffects(std::unique_ptr<SoundDevice> device, const SoundSettings& settings);
    HRESULT SetUp(const std::string& folder);
    HRESULT CreateSlots(const std::string& sound_folder);
    void PlaySlot(int slot, int offset);
    void PauseWhenIdle();
    void GoSilent(const std::string& why);

    SoundSettings settings_;
    std::unique_ptr<SoundDevice> device_;
    std::array<std::unique_ptr<CSound>, kSoundSlotCount> slots_;
    std::array<int, kSoundSlotCount> offsets_{};
    // The volume each slot's source last received, so that a refresh touches only changes.
    std::array<int, kSoundSlotCount> applied_volumes_{};
    std::array<bool, kSoundSlotCount> active_{};  // played and not yet seen stopped
    int active_count_ = 0;
    int master_volume_;
    std::array<int, kSoundGroupCount> group_counters_{};
    int loud_floor_counter_ = 0;  // cycles 0, 1
    int soft_floor_counter_ = 2;  // cycles 2, 3
    HRESULT set_up_result_ = E_FAIL;
    bool silent_ = true;
    bool paused_ = false;
    bool may_pause_ = true;
};
