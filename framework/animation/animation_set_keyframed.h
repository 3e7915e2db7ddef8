// An animation set that holds its keys as read from the character file: linear
// interpolation of scale and translation, spherical (shortest arc) of rotation.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/animation/animation_data.h"
#include "framework/animation/animation_set.h"

struct D3DXKEY_VECTOR3 {
    float Time = 0;  // ticks
    D3DXVECTOR3 Value;
};

struct D3DXKEY_QUATERNION {
    float Time = 0;  // ticks
    D3DXQUATERNION Value;
};

// Compress flags
constexpr unsigned D3DXCOMPRESS_DEFAULT = 0;

struct CompressedAnimationData;

class ID3DXKeyframedAnimationSet final : public ID3DXAnimationSet {
public:
    // Keys are sorted by time; keys with a time that is not finite are dropped.
    ID3DXKeyframedAnimationSet(const XAnimationSetData& data, D3DXPLAYBACK_TYPE playback = D3DXPLAY_LOOP);

    const char* GetName() const override { return name_.c_str(); }
    double GetPeriod() const override { return period_; }
    unsigned GetNumAnimations() const override { return static_cast<unsigned>(animations_.size()); }
    HRESULT GetAnimationNameByIndex(unsigned index, const char** name) const override;
    HRESULT GetSRT(double periodic_position, unsigned animation, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                   D3DXVECTOR3* translation) const override;
    double GetSourceTicksPerSecond() const override { return ticks_per_second_; }
    D3DXPLAYBACK_TYPE GetPlaybackType() const override { return playback_; }
    std::size_t GetMemorySize() const override;

    const std::vector<D3DXKEY_VECTOR3>& ScaleKeys(unsigned animation) const { return animations_[animation].scale; }
    const std::vector<D3DXKEY_QUATERNION>& RotationKeys(unsigned animation) const {
        return animations_[animation].rotation;
    }
    const std::vector<D3DXKEY_VECTOR3>& TranslationKeys(unsigned animation) const {
        return animations_[animation].translation;
    }
    // The lossiness the animation's keys were already reduced with; negative when they are
    // as sampled (see XAnimationData).
    float KeysReducedWithin(unsigned animation) const { return animations_[animation].keys_reduced_within; }

    // Packs the keys into the compressed form; lossiness 0..1 sets the tolerance
    // (see animation_set_compressed.h).
    HRESULT Compress(unsigned flags, float lossiness, std::unique_ptr<CompressedAnimationData>* out) const;

private:
    struct Animation {
        std::string name;
        std::vector<D3DXKEY_VECTOR3> scale;
        std::vector<D3DXKEY_QUATERNION> rotation;
        std::vector<D3DXKEY_VECTOR3> translation;
        float keys_reduced_within = -1.0f;
    };

    std::string name_;
    double ticks_per_second_ = 4800.0;
    double period_ = 0.0;
    D3DXPLAYBACK_TYPE playback_ = D3DXPLAY_LOOP;
    std::vector<Animation> animations_;
};

// Value of a vector channel at time t (ticks): linear between keys, held outside them.
D3DXVECTOR3 sample_vector_keys(const std::vector<D3DXKEY_VECTOR3>& keys, float t, const D3DXVECTOR3& fallback);
// Value of a rotation channel at time t (ticks): shortest-arc slerp between keys.
D3DXQUATERNION sample_rotation_keys(const std::vector<D3DXKEY_QUATERNION>& keys, float t);
