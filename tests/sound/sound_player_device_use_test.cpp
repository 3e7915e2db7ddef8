// What the player asks of its device: gains only where they changed, the pause while idle,
// and one message and silence once the device has gone.
#include <gtest/gtest.h>

#include <memory>

#include "sound/sound_effects.h"
#include "tests/sound/sound_device_fake.h"
#include "tests/sound/sound_folder.h"

namespace {

class DeviceUse : public testing::Test {
protected:
    void SetUp() override {
        sound.reset(SoundEffects::Create(std::make_unique<FakeSoundDevice>(log), folder.path()));
        ASSERT_EQ(sound->SetUpResult(), S_OK);
        sound->RefreshVolumes();  // the first refresh sets every slot
    }
    SoundFolder folder{"deviceuse"};
    std::shared_ptr<FakeDeviceLog> log = std::make_shared<FakeDeviceLog>();
    std::unique_ptr<SoundEffects> sound;
};

TEST_F(DeviceUse, RefreshTouchesOnlyChangedGains) {
    struct Step {
        const char* what;
        int master;  // written before the refresh
        int expected_calls;
    } steps[] = {
        {"nothing changed", -1382, 0},
        {"master moved", -1500, kSoundSlotCount},
        {"same again", -1500, 0},
        {"above 0, clamped", 300, kSoundSlotCount},
        {"clamped to the same 0", 900, 0},
        {"below silence, clamped", -20000, kSoundSlotCount},
        {"clamped to the same -10000", -10001, 0},
    };
    for (const Step& step : steps) {
        log->set_volume_calls = 0;
        sound->SetMasterVolume(step.master);
        sound->RefreshVolumes();
        EXPECT_EQ(log->set_volume_calls, step.expected_calls) << step.what;
    }
    // A play sets its own slot's gain; the next refresh need not set it again unless its
    // offset changed the sum.
    sound->SetMasterVolume(-2000);
    sound->RefreshVolumes();
    log->set_volume_calls = 0;
    sound->PlayGrabSound();  // offset -500, as the refresh assumed 0 before
    EXPECT_EQ(log->set_volume_calls, 1);
    log->set_volume_calls = 0;
    sound->RefreshVolumes();
    EXPECT_EQ(log->set_volume_calls, 0);
}

TEST_F(DeviceUse, PausedWhileIdleResumedByThePlay) {
    EXPECT_TRUE(sound->DevicePaused());
    EXPECT_EQ(log->pauses, 1);
    // Idle frames neither poll the sources nor touch the device.
    log->is_playing_calls = log->connected_calls = 0;
    for (int i = 0; i < 10; ++i) sound->RefreshVolumes();
    EXPECT_EQ(log->is_playing_calls, 0);
    EXPECT_EQ(log->connected_calls, 0);

    log->playing = true;
    sound->PlayImpact(5, 12.0f);
    sound->PlayImpact(5, 12.0f);
    EXPECT_EQ(log->resumes, 1);
    EXPECT_FALSE(sound->DevicePaused());
    sound->RefreshVolumes();
    EXPECT_EQ(log->pauses, 1);
    log->playing = false;
    sound->RefreshVolumes();
    EXPECT_TRUE(sound->DevicePaused());
    EXPECT_EQ(log->pauses, 2);
    sound->RefreshVolumes();
    EXPECT_EQ(log->pauses, 2);
}

TEST_F(DeviceUse, DisconnectedDeviceGoesSilentWithOneMessage) {
    log->playing = true;
    sound->PlayAppearanceSound();
    log->connected = false;
    testing::internal::CaptureStderr();
    log->play_calls = 0;
    for (int i = 0; i < 20; ++i) {
        sound->RefreshVolumes();
        sound->PlayImpact(3, 12.0f);
        sound->PlayGrabSound();
        sound->PlayAppearanceSound();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("disconnected"), std::string::npos) << err;
    EXPECT_EQ(log->play_calls, 0);
    // Silent for good: nothing waits for the device to come back.
    log->connected = true;
    sound->PlayGrabSound();
    EXPECT_EQ(log->play_calls, 0);
}

}  // namespace

namespace {

// The start volume, the offsets and the loud-impact threshold are the player's settings.
TEST(SoundSettings, VolumesAndThresholdComeFromTheSettings) {
    SoundFolder folder{"settings"};
    auto log = std::make_shared<FakeDeviceLog>();
    SoundSettings settings = default_sound_settings();
    settings.start_master_volume = -2500;
    settings.loud_offset = -300;
    settings.soft_offset = -900;
    settings.loud_strength = 20.0f;
    std::unique_ptr<SoundEffects> sound(
        SoundEffects::Create(std::make_unique<FakeSoundDevice>(log), folder.path(), settings));
    ASSERT_EQ(sound->SetUpResult(), S_OK);
    EXPECT_EQ(sound->MasterVolume(), -2500);
    sound->PlayGrabSound();
    EXPECT_EQ(sound->SlotOffset(kGrabSlot), -300);
    sound->PlayImpact(0, 15.0f);  // loud by the default threshold, soft by this one: slot 2
    EXPECT_EQ(sound->SlotOffset(2), -900);
    EXPECT_EQ(sound->SlotOffset(0), 0);
    sound->PlayImpact(0, 25.0f);
    EXPECT_EQ(sound->SlotOffset(0), -300);
}

}  // namespace
