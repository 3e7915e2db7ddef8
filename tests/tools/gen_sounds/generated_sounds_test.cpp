// The effects the build generates, read back from the installation folder of the build tree.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "framework/formats/wave_file.h"
#include "sound/sound_slot_table.h"

namespace {

std::vector<double> read_samples(const std::string& name, WaveData* wave) {
    const std::string path = std::string(WOBBLETO_MEDIA_DIR) + "/Sound/" + name;
    EXPECT_EQ(ReadWaveFile(path, wave), S_OK) << path;
    std::vector<double> s(wave->data.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(wave->data[2 * i] | wave->data[2 * i + 1] << 8) / 32767.0;
    return s;
}

// Power at one frequency over a window (Goertzel).
double power_at(const std::vector<double>& s, std::size_t from, std::size_t to, double hz) {
    const double w = 2.0 * M_PI * hz / 22050.0, c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = from; i < to && i < s.size(); ++i) {
        const double s0 = s[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The semitone (from A2 up) with the most power in the window.
double strongest_semitone(const std::vector<double>& s, std::size_t from, std::size_t to) {
    double best_hz = 0.0, best = -1.0;
    for (int k = 0; k < 72; ++k) {
        const double hz = 110.0 * std::pow(2.0, k / 12.0);
        const double p = power_at(s, from, to, hz);
        if (p > best) best = p, best_hz = hz;
    }
    return best_hz;
}

TEST(GeneratedSounds, EveryFileIsMono16At22050WithPeakAndFades) {
    const std::set<std::string> names(std::begin(kSoundSlotFiles), std::end(kSoundSlotFiles));
    for (const std::string& name : names) {
        WaveData wave;
        const auto s = read_samples(name, &wave);
        ASSERT_FALSE(s.empty()) << name;
        EXPECT_EQ(wave.format.nChannels, 1) << name;
        EXPECT_EQ(wave.format.wBitsPerSample, 16) << name;
        EXPECT_EQ(wave.format.nSamplesPerSec, 22050u) << name;
        double peak = 0.0;
        for (double v : s) peak = std::max(peak, std::fabs(v));
        EXPECT_NEAR(20.0 * std::log10(peak), -1.0, 0.05) << name;
        // Faded ends, so nothing clicks: silent at both ends, still quiet half a millisecond in.
        EXPECT_LE(std::fabs(s.front()), 1.0 / 32767.0) << name;
        EXPECT_LE(std::fabs(s.back()), 1.0 / 32767.0) << name;
        for (std::size_t i = 0; i < 11; ++i) {
            EXPECT_LE(std::fabs(s[i]), 0.25) << name << " start " << i;
            EXPECT_LE(std::fabs(s[s.size() - 1 - i]), 0.25) << name << " end " << i;
        }
        // Rung out before the end: a tone cut short clicks even through a fade.
        double tail = 0.0;
        for (std::size_t i = s.size() - 220; i < s.size(); ++i) tail += s[i] * s[i];
        EXPECT_LT(10.0 * std::log10(tail / 220.0 + 1e-20), -50.0) << name << ": the last 10 ms are loud";
        EXPECT_LT(s.size(), 22050u * 3 / 2) << name << " is longer than 1.5 s";
    }
}

TEST(GeneratedSounds, ShortSoundsStayShort) {
    struct Case {
        const char* name;
        double max_seconds;
    } cases[] = {
        {"Hit_01.wav", 0.1},  // ten fade ticks a second stay apart
        {"Hit_02.wav", 0.15}, {"Hit_03.wav", 0.15}, {"UI_hit_1.wav", 0.15}, {"UI_hit_2.wav", 0.15},
        {"hit_1.wav", 0.2},   {"drag_floor.wav", 0.25}, {"intro_outro.wav", 0.99},
    };
    for (const Case& c : cases) {
        WaveData wave;
        const auto s = read_samples(c.name, &wave);
        EXPECT_LE(s.size() / 22050.0, c.max_seconds) << c.name;
    }
}

TEST(GeneratedSounds, ChimesSoundTheirNotes) {
    struct Case {
        const char* name;
        double hz;
    } cases[] = {{"01_A.wav", 440.0}, {"02_C.wav", 523.25}, {"03_G.wav", 784.0}, {"04_G-O.wav", 1568.0}, {"05_D.wav", 1174.66}};
    for (const Case& c : cases) {
        WaveData wave;
        const auto s = read_samples(c.name, &wave);
        EXPECT_NEAR(strongest_semitone(s, 0, s.size()), c.hz, c.hz * 0.01) << c.name;
        // In tune: the note itself outweighs a quarter-tone either side.
        const double p = power_at(s, 0, s.size(), c.hz);
        EXPECT_GT(p, 4.0 * power_at(s, 0, s.size(), c.hz * std::pow(2.0, 0.5 / 12.0))) << c.name;
        EXPECT_GT(p, 4.0 * power_at(s, 0, s.size(), c.hz * std::pow(2.0, -0.5 / 12.0))) << c.name;
    }
}

TEST(GeneratedSounds, SweepsRise) {
    // The spring and the squeak rise in pitch; the sparkle climbs.
    struct Case {
        const char* name;
        double early_from, early_to, late_from, late_to;
    } cases[] = {
        {"Boing_01.wav", 0.0, 0.06, 0.25, 0.4},
        {"hit_1.wav", 0.0, 0.03, 0.07, 0.11},
        {"intro_outro.wav", 0.0, 0.1, 0.4, 0.5},
    };
    for (const Case& c : cases) {
        WaveData wave;
        const auto s = read_samples(c.name, &wave);
        const auto at = [](double t) { return static_cast<std::size_t>(t * 22050); };
        const double early = strongest_semitone(s, at(c.early_from), at(c.early_to));
        const double late = strongest_semitone(s, at(c.late_from), at(c.late_to));
        EXPECT_GT(late, early * 1.3) << c.name << ": " << early << " Hz then " << late << " Hz";
    }
}

}  // namespace
