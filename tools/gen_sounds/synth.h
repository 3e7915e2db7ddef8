// Small sound-building blocks for the effect generator: a PRNG of our own (the standard
// distributions differ between libraries, the bytes must not), decaying partials, noise,
// and the finish every file gets (peak level and short fades).
#pragma once

#include <cstdint>
#include <vector>

constexpr int kRate = 22050;
using Signal = std::vector<double>;

// xorshift32: the same numbers on every platform.
class Prng {
public:
    explicit Prng(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    /// Uniform in [-1, 1).
    double bipolar() { return (next() >> 8) * (2.0 / 16777216.0) - 1.0; }
    /// Uniform in [lo, hi).
    double range(double lo, double hi) { return lo + (hi - lo) * (next() >> 8) / 16777216.0; }

private:
    std::uint32_t state_;
};

Signal silence(double seconds);

/// Adds a sine partial starting at `start` s: amplitude, frequency, decay time constant (s).
void add_partial(Signal& s, double start, double amplitude, double hz, double decay);

/// Adds a sine whose frequency glides exponentially from hz0 to hz1 over glide seconds,
/// with an exponential decay and an optional vibrato (depth as a frequency ratio).
void add_glide(Signal& s, double start, double amplitude, double hz0, double hz1, double glide, double decay,
               double vibrato_hz = 0.0, double vibrato_depth = 0.0);

/// Adds a burst of noise through a band-pass (two one-pole sections) with a decay.
void add_noise_burst(Signal& s, Prng& prng, double start, double amplitude, double low_hz, double high_hz,
                     double decay);

/// Releases the last 30 % smoothly, fades both ends linearly over fade seconds and scales
/// to the peak level in dBFS.
void finish(Signal& s, double peak_dbfs, double fade);

/// 16-bit samples, rounded.
std::vector<std::int16_t> to_pcm16(const Signal& s);
