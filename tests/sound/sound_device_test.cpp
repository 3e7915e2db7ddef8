// The player on the default device, as the program opens it. ctest runs this twice:
// ALSOFT_DRIVERS=none (no device opens) and ALSOFT_DRIVERS=null (a silent real device
// with its own mixer thread).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/backends.h"
#include "sound/sound_effects.h"
#include "tests/sound/sound_folder.h"

namespace {

TEST(NoDevice, PlayerStaysSilentWithOneMessage) {
    SoundFolder folder("nodevice");
    testing::internal::CaptureStderr();
    std::unique_ptr<SoundEffects> sound(SoundEffects::Create(make_sound_device(), folder.path()));
    std::unique_ptr<SoundEffects> defaults(SoundEffects::Create(make_sound_device(), ""));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(FAILED(sound->SetUpResult()));
    EXPECT_TRUE(FAILED(defaults->SetUpResult()));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_NE(err.find("no audio device"), std::string::npos) << err;
    for (int slot = 0; slot < kSoundSlotCount; ++slot) EXPECT_FALSE(sound->SlotLoaded(slot));
    testing::internal::CaptureStderr();
    for (int i = 0; i < 10; ++i) {
        sound->PlayAppearanceSound();
        sound->PlayGrabSound();
        sound->PlayImpact(i, 12.0f);
        sound->SetMasterVolume(500);
        sound->RefreshVolumes();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(sound->MasterVolume(), 0);
}

bool wait_for(SoundEffects& sound, bool paused, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        sound.RefreshVolumes();
        if (sound.DevicePaused() == paused) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(NullDevice, MixerPausesWhileNothingPlays) {
    SoundFolder folder("nulldevice");
    std::unique_ptr<SoundEffects> sound(SoundEffects::Create(make_sound_device(), folder.path()));
    ASSERT_EQ(sound->SetUpResult(), S_OK);
    // Nothing plays after the set-up: paused at once.
    EXPECT_TRUE(sound->DevicePaused());
    for (int round = 0; round < 3; ++round) {
        sound->PlayAppearanceSound();
        EXPECT_FALSE(sound->DevicePaused()) << round;
        EXPECT_TRUE(sound->SlotPlaying(kAppearanceSlot)) << round;
        // The test files last about 40 ms; the null mixer plays them in real time.
        EXPECT_TRUE(wait_for(*sound, true, 5.0)) << round;
        EXPECT_FALSE(sound->SlotPlaying(kAppearanceSlot)) << round;
    }
    // Overlapping sounds: the pause waits for the last one.
    sound->PlayImpact(3, 12.0f);
    sound->PlayImpact(3, 12.0f);
    sound->PlayImpact(3, 12.0f);
    sound->RefreshVolumes();
    EXPECT_FALSE(sound->DevicePaused());
    EXPECT_TRUE(wait_for(*sound, true, 5.0));
    for (int slot = 12; slot < 16; ++slot) EXPECT_FALSE(sound->SlotPlaying(slot)) << slot;
}

}  // namespace
