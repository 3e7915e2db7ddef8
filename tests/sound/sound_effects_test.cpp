// The sound effects player rendered through OpenAL Soft's loopback device: mono float at
// 22050 Hz comes out as the file's samples times the gain, so mixes are checked exactly.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <set>

#include "framework/backends/openal/openal_sound_device.h"
#include "sound/sound_effects.h"
#include "tests/sound/sound_folder.h"

namespace {

// A voice in an expected mix: the file, where in it the render starts, the volume.
struct Voice {
    std::string file;
    int start;
    int volume;
};

// Each voice adds its file's 16-bit samples from its start, scaled to floats by 1/32768, times the
// gain 10^(volume/2000) for a volume in hundredths of a decibel; -1882 gives about 0.1146. Frames
// past the file's end add nothing, so a finished voice falls silent.
std::vector<float> mix(const SoundFolder& folder, const std::vector<Voice>& voices, int frames) {
    std::vector<float> out(frames, 0.0f);
    for (const Voice& v : voices) {
        const auto& s = folder.samples(v.file);
        const double gain = std::pow(10.0, v.volume / 2000.0);
        for (int i = 0; i < frames; ++i)
            if (v.start + i < static_cast<int>(s.size())) out[i] += static_cast<float>(s[v.start + i] / 32768.0 * gain);
    }
    return out;
}

// Each test gets the "player" folder and a fresh player on an OpenAL loopback device, which
// renders only when a test asks for samples.
class Player : public testing::Test {
protected:
    void SetUp() override { make(); }
    void make() {
        // Destroys the old player before the new one is created, rather than after the assignment.
        sound.reset();
        sound.reset(SoundEffects::Create(make_openal_loopback_device(), folder.path()));
        ASSERT_EQ(sound->SetUpResult(), S_OK);
    }
    std::vector<float> render(int frames) {
        // Prefilled with -99 so that frames the render leaves unwritten cannot pass for silence.
        std::vector<float> out(frames, -99.0f);
        EXPECT_TRUE(RenderLoopback(sound->Device(), out.data(), frames));
        return out;
    }
    void expect_mix(const std::vector<Voice>& voices, int frames, const char* what) {
        const std::vector<float> got = render(frames);
        const std::vector<float> want = mix(folder, voices, frames);
        int wrong = 0;
        // Stops after five wrong samples so that a wrong mix reports a few frames rather than
        // every frame.
        for (int i = 0; i < frames && wrong < 5; ++i)
            if (std::fabs(got[i] - want[i]) > 1e-5f) {
                ADD_FAILURE() << what << ": sample " << i << " is " << got[i] << ", expected " << want[i];
                ++wrong;
            }
    }
    std::set<int> playing() const {
        std::set<int> slots;
        for (int slot = 0; slot < kSoundSlotCount; ++slot)
            if (sound->SlotPlaying(slot)) slots.insert(slot);
        return slots;
    }

    SoundFolder folder{"player"};
    std::unique_ptr<SoundEffects> sound;
};

TEST_F(Player, LoadsEverySlotFromOneBufferPerFile) {
    for (int slot = 0; slot < kSoundSlotCount; ++slot) EXPECT_TRUE(sound->SlotLoaded(slot)) << slot;
    std::size_t bytes = 0;
    std::set<std::string> files(std::begin(kSoundSlotFiles), std::end(kSoundSlotFiles));
    // Two bytes per 16-bit sample, counted once for each distinct file name, so slots sharing a
    // file add no bytes of their own.
    for (const auto& name : files) bytes += 2 * folder.samples(name).size();
    EXPECT_EQ(files.size(), 18u);
    EXPECT_EQ(sound->LoadedBytes(), bytes);
    // The starting master volume, the same raw value the slider table gives for 0.5.
    EXPECT_EQ(sound->MasterVolume(), -1382);
    EXPECT_TRUE(playing().empty());
}

TEST_F(Player, AppearanceSoundAtTheStartVolume) {
    sound->PlayAppearanceSound();
    EXPECT_EQ(sound->SlotOffset(kAppearanceSlot), -500);
    const int length = static_cast<int>(folder.samples("intro_outro.wav").size());
    // Past its end it is silent and stops.
    expect_mix({{"intro_outro.wav", 0, -1882}}, length + 200, "slot 67 at -1882");
    sound->RefreshVolumes();
    EXPECT_TRUE(playing().empty());
}

TEST_F(Player, GrabSound) {
    sound->PlayGrabSound();
    EXPECT_EQ(playing(), std::set<int>{kGrabSlot});
    expect_mix({{"hit_1.wav", 0, -1882}}, 400, "slot 64");
}

TEST_F(Player, ObstacleHitsTakeTheirFourSlotsInTurnAndTheFifthRestartsTheFirst) {
    // Group 3 is the obstacle with collision ID 5: slots 12 to 15.
    for (int hit = 0; hit < 4; ++hit) {
        // Strengths 12 and 5 alternate, yet the hits still fill slots 12, 13, 14 and 15 in order.
        sound->PlayImpact(3, hit % 2 ? 5.0f : 12.0f);  // the strength does not matter here
        std::set<int> expected;
        for (int i = 0; i <= hit; ++i) expected.insert(12 + i);
        EXPECT_EQ(playing(), expected) << "hit " << hit;
        EXPECT_EQ(sound->SlotOffset(12 + hit), -500);
    }
    // Slot 15 plays Hit_01 again, as slot 12 does.
    expect_mix({{"Hit_01.wav", 0, -1882}, {"Hit_02.wav", 0, -1882}, {"Hit_03.wav", 0, -1882}, {"Hit_01.wav", 0, -1882}},
               100, "four hits");
    sound->PlayImpact(3, 12.0f);
    // The first 100 frames are rendered, so slot 12 restarts at 0 while slots 13 to 15 go on from
    // 100.
    expect_mix({{"Hit_01.wav", 0, -1882}, {"Hit_02.wav", 100, -1882}, {"Hit_03.wav", 100, -1882}, {"Hit_01.wav", 100, -1882}},
               100, "the fifth restarts slot 12");
    // Another group keeps its own turn.
    sound->PlayImpact(10, 12.0f);
    EXPECT_TRUE(sound->SlotPlaying(40));
    EXPECT_FALSE(sound->SlotPlaying(41));
}

TEST_F(Player, FloorAndCeilingHitsAlternateAndLoudAndSoftNeverShare) {
    // Loud hits (strength above 11) take slots 0 and 1, soft ones 2 and 3; the ceiling
    // (group 2) shares the floor's turns.
    struct Hit {
        int group;
        float strength;
        int slot;
        int offset;
    } hits[] = {
        {0, 12.0f, 0, -500}, {0, 5.0f, 2, -1500}, {2, 12.0f, 1, -500}, {2, 11.0f, 3, -1500},
        {0, 30.0f, 0, -500}, {0, 5.0f, 2, -1500}, {2, 5.0f, 3, -1500}, {0, 11.5f, 1, -500},
    };
    std::set<int> started;
    int index = 0;
    for (const Hit& h : hits) {
        sound->PlayImpact(h.group, h.strength);
        started.insert(h.slot);
        EXPECT_EQ(playing(), started) << "hit " << index;
        EXPECT_EQ(sound->SlotOffset(h.slot), h.offset) << "hit " << index;
        ++index;
    }
}

TEST_F(Player, FloorTurnsShownBySamples) {
    // Loud 0, soft 2, loud 1: then a loud hit restarts 0 while 1 and 2 play on.
    sound->PlayImpact(0, 12.0f);
    render(10);
    sound->PlayImpact(0, 5.0f);
    render(10);
    sound->PlayImpact(0, 12.0f);
    render(10);
    sound->PlayImpact(0, 12.0f);
    // Each render of 10 frames moves the earlier voices on. The soft drag_floor.wav started at
    // frame 10 is 20 frames in at -1500 - 1382 = -2882, slot 1 started at frame 20 is 10 frames
    // in, and slot 0 restarts at 0.
    expect_mix({{"Hit_01.wav", 0, -1882}, {"drag_floor.wav", 20, -2882}, {"Hit_01.wav", 10, -1882}}, 50, "floor turns");
}

TEST_F(Player, SilenceOutOfRangeGroupsAndClamps) {
    // Groups past the slot table play nothing (and, under the sanitizer, read nothing).
    for (int group : {-1, 14, 15, 16, 100, INT_MIN, INT_MAX}) sound->PlayImpact(group, 12.0f);
    EXPECT_TRUE(playing().empty());
    expect_mix({}, 100, "no slot for out-of-range groups");

    // -10000 gives gain 0, so the appearance sound plays silently until its end and then stops at
    // the refresh.
    sound->SetMasterVolume(-10000);
    sound->RefreshVolumes();
    sound->PlayAppearanceSound();
    expect_mix({}, 1000, "-10000 is silence, to the sound's end");
    sound->RefreshVolumes();
    EXPECT_TRUE(playing().empty());

    // Above 0 clamps to 0 at the refresh: the slot then plays at its offset alone.
    sound->SetMasterVolume(700);
    sound->RefreshVolumes();
    EXPECT_EQ(sound->MasterVolume(), 0);
    sound->PlayGrabSound();
    expect_mix({{"hit_1.wav", 0, -500}}, 200, "master clamped to 0");

    // Below the range clamps the other way, to -10000.
    sound->SetMasterVolume(-25000);
    sound->RefreshVolumes();
    EXPECT_EQ(sound->MasterVolume(), -10000);
}

TEST_F(Player, RefreshAppliesAChangedMasterToPlayingSlots) {
    sound->PlayAppearanceSound();
    render(100);
    // The write only stores the raw value. The playing slot keeps its -1882 gain until
    // RefreshVolumes.
    sound->SetMasterVolume(-3000);
    // Until the refresh the raw write changes nothing.
    expect_mix({{"intro_outro.wav", 100, -1882}}, 50, "before the refresh");
    sound->RefreshVolumes();
    // OpenAL ramps a gain change over its first mix; compare after that.
    render(64);
    // 100 + 50 + 64 frames rendered put the source at 214, now at -500 - 3000 = -3500.
    expect_mix({{"intro_outro.wav", 214, -3500}}, 100, "after the refresh");
}

TEST(PlayerVolume, SliderFractions) {
    struct Case {
        float fraction;
        int raw;
        int after_refresh;
    } cases[] = {
        {0.5f, -1382, -1382}, {1.0f, 1, 0},       {0.999f, 0, 0},          {0.0f, -13815, -10000},
        {0.25f, -2764, -2764}, {0.007f, -9656, -9656}, {-0.5f, -13815, -10000}, {2.0f, 1, 0},
        {std::nanf(""), -13815, -10000},
    };
    std::unique_ptr<SoundEffects> sound(SoundEffects::Create(make_openal_loopback_device(), "/nonexistent/"));
    for (const Case& c : cases) {
        const int raw = SoundEffects::MasterVolumeFromSlider(c.fraction);
        EXPECT_EQ(raw, c.raw) << c.fraction;
        sound->SetMasterVolume(raw);
        EXPECT_EQ(sound->MasterVolume(), raw);
        sound->RefreshVolumes();
        EXPECT_EQ(sound->MasterVolume(), c.after_refresh) << c.fraction;
    }
}

TEST(PlayerVolume, GainFromHundredthsOfADecibel) {
    struct Case {
        int volume;
        float gain;
    } cases[] = {{0, 1.0f}, {-2000, 0.1f}, {-600, 0.501187f}, {-1882, 0.114551f}, {-10000, 0.0f}, {-12000, 0.0f}, {500, 1.0f}};
    for (const Case& c : cases) EXPECT_NEAR(GainFromVolume(c.volume), c.gain, 1e-5f) << c.volume;
}

TEST(PlayerMedia, MissingSoundFolder) {
    SoundFolder folder("nofolder");
    folder.remove_sound_folder();
    testing::internal::CaptureStderr();
    // Without a Sound folder, set-up fails with a single message line and every slot stays empty.
    std::unique_ptr<SoundEffects> sound(SoundEffects::Create(make_openal_loopback_device(), folder.path()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sound->SetUpResult(), E_FAIL);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("Sound/"), std::string::npos) << err;
    for (int slot = 0; slot < kSoundSlotCount; ++slot) EXPECT_FALSE(sound->SlotLoaded(slot));
    sound->PlayAppearanceSound();
    sound->PlayImpact(3, 12.0f);
    sound->RefreshVolumes();
    // Prefilled with 1.0 so that the assert proves the device rendered zeros rather than leaving
    // the buffer unwritten.
    std::vector<float> out(100, 1.0f);
    ASSERT_TRUE(RenderLoopback(sound->Device(), out.data(), 100));
    for (float v : out) ASSERT_EQ(v, 0.0f);
}

TEST(PlayerMedia, MissingAndBrokenFilesSilenceOnlyTheirSlots) {
    SoundFolder folder("onefile");
    folder.remove("Boing_01.wav");
    // A six-byte file that starts like a RIFF header but stops there, so it cannot load.
    folder.write("hit_1.wav", {'R', 'I', 'F', 'F', 0, 0});
    testing::internal::CaptureStderr();
    std::unique_ptr<SoundEffects> sound(SoundEffects::Create(make_openal_loopback_device(), folder.path()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sound->SetUpResult(), E_FAIL);
    // One line for each bad file, though each fills several slots.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_NE(err.find("Boing_01.wav"), std::string::npos) << err;
    EXPECT_NE(err.find("hit_1.wav"), std::string::npos) << err;
    // Boing_01.wav fills slots 4 to 7 and 28 to 31, and hit_1.wav fills the grab slot.
    const std::set<int> empty = {4, 5, 6, 7, 28, 29, 30, 31, kGrabSlot};
    for (int slot = 0; slot < kSoundSlotCount; ++slot) EXPECT_EQ(sound->SlotLoaded(slot), !empty.count(slot)) << slot;
    sound->PlayImpact(1, 12.0f);  // side wall: its slot is empty
    sound->PlayGrabSound();
    sound->PlayImpact(1, 12.0f);
    sound->PlayImpact(1, 12.0f);
    sound->PlayImpact(1, 12.0f);
    sound->PlayImpact(1, 12.0f);
    sound->PlayImpact(3, 12.0f);  // the others still play
    std::vector<float> out(50);
    ASSERT_TRUE(RenderLoopback(sound->Device(), out.data(), 50));
    // Five side-wall hits and the grab sound add nothing. Only group 3's Hit_01 at -1882 is heard.
    const auto want = mix(folder, {{"Hit_01.wav", 0, -1882}}, 50);
    for (int i = 0; i < 50; ++i) ASSERT_NEAR(out[i], want[i], 1e-5f) << i;
}

TEST(PlayerDevice, LoopbackRefusesThePauseAndStillPlays) {
    SoundFolder folder("pause");
    std::unique_ptr<SoundEffects> sound(SoundEffects::Create(make_openal_loopback_device(), folder.path()));
    // The loopback device is never paused, not after the 2000 frames have played the grab sound
    // out and the refresh has run, and a later grab still sounds by frame 3.
    EXPECT_FALSE(sound->DevicePaused());
    sound->PlayGrabSound();
    std::vector<float> out(2000);
    RenderLoopback(sound->Device(), out.data(), 2000);
    sound->RefreshVolumes();
    EXPECT_FALSE(sound->DevicePaused());
    sound->PlayGrabSound();
    RenderLoopback(sound->Device(), out.data(), 10);
    EXPECT_NE(out[3], 0.0f);
}

}  // namespace
