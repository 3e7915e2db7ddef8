#include "tools/gen_sounds/synth.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kTwoPi = 6.283185307179586;
// A partial that starts at full strength clicks; one millisecond of rise is inaudible as such.
constexpr double kAttack = 0.001;

double attack_gain(double t) { return t < kAttack ? t / kAttack : 1.0; }
}  // namespace

Signal silence(double seconds) { return Signal(static_cast<std::size_t>(std::lround(seconds * kRate)), 0.0); }

void add_partial(Signal& s, double start, double amplitude, double hz, double decay) {
    if (hz <= 0.0 || hz >= kRate * 0.45) return;  // keep clear of the Nyquist frequency
    const std::size_t first = static_cast<std::size_t>(std::lround(start * kRate));
    for (std::size_t i = first; i < s.size(); ++i) {
        const double t = static_cast<double>(i - first) / kRate;
        s[i] += amplitude * attack_gain(t) * std::exp(-t / decay) * std::sin(kTwoPi * hz * t);
    }
}

void add_glide(Signal& s, double start, double amplitude, double hz0, double hz1, double glide, double decay,
               double vibrato_hz, double vibrato_depth) {
    const std::size_t first = static_cast<std::size_t>(std::lround(start * kRate));
    double phase = 0.0;
    for (std::size_t i = first; i < s.size(); ++i) {
        const double t = static_cast<double>(i - first) / kRate;
        const double k = std::min(t / glide, 1.0);
        double hz = hz0 * std::pow(hz1 / hz0, k);
        if (vibrato_hz > 0.0) hz *= 1.0 + vibrato_depth * std::sin(kTwoPi * vibrato_hz * t);
        if (hz >= kRate * 0.45) break;
        phase += kTwoPi * hz / kRate;
        s[i] += amplitude * attack_gain(t) * std::exp(-t / decay) * std::sin(phase);
    }
}

void add_noise_burst(Signal& s, Prng& prng, double start, double amplitude, double low_hz, double high_hz,
                     double decay) {
    const std::size_t first = static_cast<std::size_t>(std::lround(start * kRate));
    // Two one-pole low-passes at high_hz, minus a one-pole low-pass at low_hz: a band-pass
    // that falls off steeply enough above it for dull thuds.
    const double a_high = 1.0 - std::exp(-kTwoPi * high_hz / kRate);
    const double a_low = 1.0 - std::exp(-kTwoPi * low_hz / kRate);
    double lp1 = 0.0, lp2 = 0.0, lp_low = 0.0;
    for (std::size_t i = first; i < s.size(); ++i) {
        const double t = static_cast<double>(i - first) / kRate;
        const double n = prng.bipolar();
        lp1 += a_high * (n - lp1);
        lp2 += a_high * (lp1 - lp2);
        lp_low += a_low * (lp2 - lp_low);
        s[i] += amplitude * attack_gain(t) * std::exp(-t / decay) * (lp2 - lp_low);
    }
}

void finish(Signal& s, double peak_dbfs, double fade) {
    // A smooth release over the last 30 %, so that no file stops on a ringing tone.
    const std::size_t release = s.size() * 3 / 10;
    for (std::size_t i = 0; i < release; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(release);
        s[s.size() - release + i] *= 0.5 * (1.0 + std::cos(x * 3.141592653589793));
    }
    // Fade next, so the level is that of what remains.
    const std::size_t n = std::min(s.size() / 2, static_cast<std::size_t>(std::lround(fade * kRate)));
    for (std::size_t i = 0; i < n; ++i) {
        const double g = static_cast<double>(i) / static_cast<double>(n);
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
    double peak = 0.0;
    for (double v : s) peak = std::max(peak, std::fabs(v));
    if (peak > 0.0) {
        const double scale = std::pow(10.0, peak_dbfs / 20.0) / peak;
        for (double& v : s) v *= scale;
    }
}

std::vector<std::int16_t> to_pcm16(const Signal& s) {
    std::vector<std::int16_t> out(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(std::lround(s[i] * 32767.0), -32767L, 32767L));
    return out;
}
