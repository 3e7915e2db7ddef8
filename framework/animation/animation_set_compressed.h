// The compressed animation set: the keys of a keyframed set thinned out and packed
// to save memory, plus callback keys.
//
// Compression with lossiness L (clamped to 0..1) keeps every pose within:
//   rotation     L x 0.01 rad (0.29 degrees at the usual 0.5),
//   translation  L x 0.002 x the set's typical bone length (median length of the
//                animations' first translation key),
//   scale        L x 0.002,
// of the keyframed set at every time. Keys that interpolation from their neighbours
// reproduces within that tolerance are dropped; values are stored as 16-bit steps
// over each channel's range where the step stays well inside the tolerance (floats
// otherwise); key times as 16-bit multiples of the set's common tick step where they
// fit (floats otherwise).
//
// An animation whose keys are marked as already reduced within a lossiness no greater
// than L (a character file reduced at build time) keeps every key, with float values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/animation/animation_set.h"

class ID3DXKeyframedAnimationSet;

// The keys of one channel (scale, rotation or translation) after packing.
struct PackedChannel {
    std::uint8_t components = 0;  // 3 for vectors, 4 for rotations
    bool quantized_values = false;
    bool quantized_times = false;
    float time_step = 1.0f;  // ticks per unit of a quantized time
    float base[4] = {};
    float step[4] = {};
    std::vector<std::uint16_t> times16;
    std::vector<float> times32;
    std::vector<std::uint16_t> values16;
    std::vector<float> values32;

    std::size_t key_count() const { return quantized_times ? times16.size() : times32.size(); }
    float time(std::size_t i) const { return quantized_times ? times16[i] * time_step : times32[i]; }
    void value(std::size_t i, float* out) const;
    std::size_t memory_size() const;
};

struct CompressedAnimation {
    std::string name;
    PackedChannel scale, rotation, translation;
};

// What Compress produces and D3DXCreateCompressedAnimationSet consumes.
struct CompressedAnimationData {
    double end_ticks = 0.0;  // the keyframed set's period in ticks
    std::vector<CompressedAnimation> animations;
    std::size_t memory_size() const;
};

struct CompressionTolerance {
    float rotation_radians = 0;
    float translation = 0;  // units of the file
    float scale = 0;
    float lossiness = 0;  // what they were made from, clamped
};

CompressionTolerance compression_tolerance(const ID3DXKeyframedAnimationSet& set, float lossiness);

// Null when the set has nothing to compress into (no animations).
std::unique_ptr<CompressedAnimationData> compress_animation_set(const ID3DXKeyframedAnimationSet& set,
                                                               float lossiness);

class ID3DXCompressedAnimationSet final : public ID3DXAnimationSet {
public:
    ID3DXCompressedAnimationSet(const char* name, double ticks_per_second, D3DXPLAYBACK_TYPE playback,
                                const CompressedAnimationData& data, unsigned num_callback_keys,
                                const D3DXKEY_CALLBACK* callback_keys);

    const char* GetName() const override { return name_.c_str(); }
    double GetPeriod() const override { return period_; }
    unsigned GetNumAnimations() const override { return static_cast<unsigned>(data_.animations.size()); }
    HRESULT GetAnimationNameByIndex(unsigned index, const char** name) const override;
    HRESULT GetSRT(double periodic_position, unsigned animation, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                   D3DXVECTOR3* translation) const override;
    HRESULT GetCallback(double position, unsigned flags, double* callback_position,
                        void** callback_data) const override;
    double GetSourceTicksPerSecond() const override { return ticks_per_second_; }
    D3DXPLAYBACK_TYPE GetPlaybackType() const override { return playback_; }
    std::size_t GetMemorySize() const override;

    unsigned GetNumCallbackKeys() const { return static_cast<unsigned>(callbacks_.size()); }
    // Copies the callback keys (ticks) in time order.
    HRESULT GetCallbackKeys(D3DXKEY_CALLBACK* keys) const;

private:
    std::string name_;
    double ticks_per_second_ = 4800.0;
    double period_ = 0.0;
    D3DXPLAYBACK_TYPE playback_ = D3DXPLAY_LOOP;
    CompressedAnimationData data_;
    std::vector<D3DXKEY_CALLBACK> callbacks_;
};

HRESULT D3DXCreateCompressedAnimationSet(const char* name, double ticks_per_second, D3DXPLAYBACK_TYPE playback,
                                         const CompressedAnimationData* data, unsigned num_callback_keys,
                                         const D3DXKEY_CALLBACK* callback_keys, ID3DXCompressedAnimationSet** out);
