#include "tools/gen_sounds/sound_recipes.h"

#include <cmath>

namespace {

// A struck body: a few inharmonic modes that die quickly, on a short band-passed tick.
Signal knock(std::uint32_t seed, double f0, const std::vector<double>& ratios, double decay, double length,
             double tick_low, double tick_high) {
    Signal s = silence(length);
    Prng prng(seed);
    double amplitude = 1.0;
    for (double r : ratios) {
        add_partial(s, 0.0, amplitude, f0 * r * prng.range(0.99, 1.01), decay / std::sqrt(r));
        amplitude *= 0.55;
    }
    add_noise_burst(s, prng, 0.0, 2.2, tick_low, tick_high, 0.004);
    return s;
}

// A body dropped on the floor: a low tone falling in pitch, with a muffled thump of noise.
Signal thud(std::uint32_t seed, double hz0, double hz1, double decay, double length, double weight) {
    Signal s = silence(length);
    Prng prng(seed);
    add_glide(s, 0.0, 1.0, hz0, hz1, decay * 1.5, decay);
    add_glide(s, 0.0, 0.35, hz0 * 2.1, hz1 * 2.1, decay, decay * 0.5);
    add_noise_burst(s, prng, 0.0, weight, 40.0, 350.0, decay * 0.35);
    return s;
}

// A tuned chime bar: the note, its octave and a soft inharmonic shimmer, ringing out.
Signal chime(std::uint32_t seed, double hz) {
    Signal s = silence(1.4);
    Prng prng(seed);
    add_partial(s, 0.0, 1.0, hz, 0.45);
    add_partial(s, 0.0, 0.28, hz * 2.0, 0.25);
    add_partial(s, 0.0, 0.12, hz * 3.01, 0.12);
    add_partial(s, 0.0, 0.08, hz * 4.16, 0.07);
    add_noise_burst(s, prng, 0.0, 0.25, hz, hz * 4.0, 0.003);
    return s;
}

// Glass: bright inharmonic partials, the high ones shortest.
Signal glass(std::uint32_t seed, double hz) {
    Signal s = silence(0.9);
    Prng prng(seed);
    const double ratios[] = {1.0, 2.32, 4.25, 6.63};
    const double amplitudes[] = {1.0, 0.5, 0.3, 0.18};
    for (int i = 0; i < 4; ++i) add_partial(s, 0.0, amplitudes[i], hz * ratios[i], 0.28 / (1.0 + i));
    add_noise_burst(s, prng, 0.0, 0.3, 3000.0, 9000.0, 0.002);
    return s;
}

// Wood (Hit_01, Hit_03) rings low and short; plastic (Hit_02, the panel) higher and brighter.
Signal hit_01() { return knock(101, 520.0, {1.0, 2.57, 4.21}, 0.018, 0.09, 700.0, 3500.0); }
Signal hit_02() { return knock(102, 760.0, {1.0, 2.31, 3.93}, 0.020, 0.10, 1200.0, 5000.0); }
Signal hit_03() { return knock(103, 380.0, {1.0, 2.71, 5.12}, 0.022, 0.10, 500.0, 3000.0); }
Signal ui_hit_1() { return knock(111, 1150.0, {1.0, 1.87, 3.36}, 0.016, 0.08, 2000.0, 6500.0); }
Signal ui_hit_2() { return knock(112, 940.0, {1.0, 2.03, 3.61}, 0.018, 0.09, 1600.0, 6000.0); }

Signal drag_floor() { return thud(201, 110.0, 70.0, 0.045, 0.16, 0.8); }
Signal floor_1() { return thud(202, 85.0, 48.0, 0.09, 0.32, 1.6); }
Signal floor_2() { return thud(203, 68.0, 40.0, 0.12, 0.40, 1.9); }

// A spring: the pitch swings up and settles while it wobbles.
Signal boing_01() {
    Signal s = silence(0.62);
    add_glide(s, 0.0, 1.0, 150.0, 430.0, 0.32, 0.22, 11.0, 0.09);
    add_glide(s, 0.0, 0.25, 300.0, 860.0, 0.32, 0.14, 11.0, 0.09);
    return s;
}

Signal glass_ping_01() { return glass(301, 1850.0); }
Signal glass_ping_02() { return glass(302, 2350.0); }

Signal note_a4() { return chime(401, 440.0); }
Signal note_c5() { return chime(402, 523.25); }
Signal note_g5() { return chime(403, 784.0); }
Signal note_g6() { return chime(404, 1568.0); }
Signal note_d6() { return chime(405, 1174.66); }

// The grab or poke: a short rubbery squeak that rises.
Signal hit_1() {
    Signal s = silence(0.17);
    add_glide(s, 0.0, 1.0, 820.0, 1500.0, 0.08, 0.05, 38.0, 0.04);
    add_glide(s, 0.0, 0.3, 1640.0, 3000.0, 0.08, 0.035, 38.0, 0.04);
    return s;
}

// The appearance: a rising run of small bell blips over a soft upward sweep.
Signal intro_outro() {
    Signal s = silence(0.85);
    Prng prng(501);
    add_glide(s, 0.0, 0.18, 330.0, 990.0, 0.6, 0.35);
    // A major pentatonic run upwards from A5.
    const double steps[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 24};
    for (int i = 0; i < 11; ++i) {
        const double start = 0.045 * i + prng.range(0.0, 0.008);
        const double hz = 880.0 * std::pow(2.0, steps[i] / 12.0);
        add_partial(s, start, 0.5, hz, 0.09);
        add_partial(s, start, 0.12, hz * 2.76, 0.03);
    }
    add_noise_burst(s, prng, 0.0, 0.03, 4000.0, 8000.0, 0.25);
    return s;
}

}  // namespace

const std::vector<SoundRecipe>& sound_recipes() {
    static const std::vector<SoundRecipe> recipes = {
        {"Hit_01.wav", hit_01},         {"Hit_02.wav", hit_02},         {"Hit_03.wav", hit_03},
        {"drag_floor.wav", drag_floor}, {"floor_1.wav", floor_1},       {"floor_2.wav", floor_2},
        {"Boing_01.wav", boing_01},     {"GlassPing01.wav", glass_ping_01}, {"GlassPing02.wav", glass_ping_02},
        {"01_A.wav", note_a4},          {"02_C.wav", note_c5},          {"03_G.wav", note_g5},
        {"04_G-O.wav", note_g6},        {"05_D.wav", note_d6},          {"UI_hit_1.wav", ui_hit_1},
        {"UI_hit_2.wav", ui_hit_2},     {"hit_1.wav", hit_1},           {"intro_outro.wav", intro_outro},
    };
    return recipes;
}
