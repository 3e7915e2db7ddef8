/*
 * Builds the keyframed set from parsed file data and samples it. The constructor copies each
 * animation's scale, rotation and translation keys and sorts them by tick time. It takes the
 * period from the latest key of any channel. GetSRT converts seconds to ticks and samples each
 * requested channel with the free sampling functions, and Compress hands the whole set to the
 * compressor. Sampling holds the first or last key outside the keyed range, and uses the caller's
 * fallback when a channel has no keys.
 */
#include "framework/animation/animation_set_keyframed.h"

#include <algorithm>
#include <cmath>

#include "framework/animation/animation_set_compressed.h"

namespace {

// Counts a string's heap block only when its capacity is over 15, taken here as what a string
// holds without allocating; the +1 is the terminator. For example, capacity 31 counts 32 bytes and
// capacity 15 counts 0.
std::size_t heap_bytes(const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; }

// Drops keys whose time is NaN or infinite and narrows times to float. The sort runs only when the
// keys are out of order, and it is stable, so keys at equal times keep file order.
template <typename Key, typename Source>
std::vector<Key> sorted_keys(const std::vector<Source>& source) {
    std::vector<Key> keys;
    keys.reserve(source.size());
    for (const Source& s : source) {
        if (!std::isfinite(s.time)) continue;
        Key k;
        k.Time = static_cast<float>(s.time);
        k.Value = s.value;
        keys.push_back(k);
    }
    auto by_time = [](const Key& a, const Key& b) { return a.Time < b.Time; };
    if (!std::is_sorted(keys.begin(), keys.end(), by_time)) std::stable_sort(keys.begin(), keys.end(), by_time);
    return keys;
}

// Zero for an empty channel, so an animation with no keys in a channel does not move the period.
template <typename Key>
float last_time(const std::vector<Key>& keys) {
    return keys.empty() ? 0.0f : keys.back().Time;
}

// Index of the first key after t; keys are sorted.
template <typename Key>
std::size_t first_after(const std::vector<Key>& keys, float t) {
    // upper_bound gives the first key strictly after t. For key times 0, 10 and 20, t = 10 gives
    // 2, so sampling starts from the key at 10 with s = 0. t = -5 gives 0 and t = 25 gives 3.
    // Among equal-time keys, this makes the last of them the left end of a span.
    return static_cast<std::size_t>(
        std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.Time; }) -
        keys.begin());
}

}  // namespace

// i == 0 means t lies before the first key, and i == size means t lies at or after the last key;
// both hold the nearest end value.
D3DXVECTOR3 sample_vector_keys(const std::vector<D3DXKEY_VECTOR3>& keys, float t, const D3DXVECTOR3& fallback) {
    if (keys.empty()) return fallback;
    std::size_t i = first_after(keys, t);
    if (i == 0) return keys.front().Value;
    if (i == keys.size()) return keys.back().Value;
    const D3DXKEY_VECTOR3& a = keys[i - 1];
    const D3DXKEY_VECTOR3& b = keys[i];
    float span = b.Time - a.Time;
    // The fraction of the way from a to b; keys at ticks 0 and 100 with t = 25 give s = 0.25.
    float s = span > 0 ? (t - a.Time) / span : 1.0f;
    D3DXVECTOR3 out;
    D3DXVec3Lerp(&out, &a.Value, &b.Value, s);
    return out;
}

D3DXQUATERNION sample_rotation_keys(const std::vector<D3DXKEY_QUATERNION>& keys, float t) {
    if (keys.empty()) return D3DXQUATERNION();
    std::size_t i = first_after(keys, t);
    D3DXQUATERNION out;
    if (i == 0) {
        out = keys.front().Value;
    } else if (i == keys.size()) {
        out = keys.back().Value;
    } else {
        const D3DXKEY_QUATERNION& a = keys[i - 1];
        const D3DXKEY_QUATERNION& b = keys[i];
        float span = b.Time - a.Time;
        float s = span > 0 ? (t - a.Time) / span : 1.0f;
        D3DXQuaternionSlerp(&out, &a.Value, &b.Value, s);
    }
    // Normalising keeps the result unit length even when the stored keys or the slerp drift from
    // it.
    D3DXQuaternionNormalize(&out, &out);
    return out;
}

// Ticks per second that are not finite or not positive become 4800, so the period division below
// never divides by zero or NaN.
ID3DXKeyframedAnimationSet::ID3DXKeyframedAnimationSet(const XAnimationSetData& data, D3DXPLAYBACK_TYPE playback)
    : name_(data.name), playback_(playback) {
    ticks_per_second_ = (std::isfinite(data.ticks_per_second) && data.ticks_per_second > 0) ? data.ticks_per_second
                                                                                           : 4800.0;
    float end = 0.0f;
    animations_.reserve(data.animations.size());
    for (const XAnimationData& a : data.animations) {
        Animation anim;
        anim.name = a.frame_name;
        anim.scale = sorted_keys<D3DXKEY_VECTOR3>(a.scale_keys);
        anim.rotation = sorted_keys<D3DXKEY_QUATERNION>(a.rotation_keys);
        anim.translation = sorted_keys<D3DXKEY_VECTOR3>(a.translation_keys);
        anim.keys_reduced_within = a.keys_reduced_within;
        end = std::max({end, last_time(anim.scale), last_time(anim.rotation), last_time(anim.translation)});
        animations_.push_back(std::move(anim));
    }
    // The period is in seconds: a last key at tick 9600 with 4800 ticks per second gives 2.0.
    period_ = end / ticks_per_second_;
}

// A null output or an index past the end gives E_INVALIDARG. The returned pointer lives as long as
// the set.
HRESULT ID3DXKeyframedAnimationSet::GetAnimationNameByIndex(unsigned index, const char** name) const {
    if (!name || index >= animations_.size()) return E_INVALIDARG;
    *name = animations_[index].name.c_str();
    return S_OK;
}

HRESULT ID3DXKeyframedAnimationSet::GetSRT(double periodic_position, unsigned animation, D3DXVECTOR3* scale,
                                           D3DXQUATERNION* rotation, D3DXVECTOR3* translation) const {
    if (animation >= animations_.size()) return E_INVALIDARG;
    const Animation& a = animations_[animation];
    // periodic_position is in seconds: 0.5 s at 4800 ticks per second samples tick 2400. A null
    // output pointer skips its channel.
    float t = static_cast<float>(periodic_position * ticks_per_second_);
    if (scale) *scale = sample_vector_keys(a.scale, t, D3DXVECTOR3(1, 1, 1));
    if (rotation) *rotation = sample_rotation_keys(a.rotation, t);
    if (translation) *translation = sample_vector_keys(a.translation, t, D3DXVECTOR3(0, 0, 0));
    return S_OK;
}

std::size_t ID3DXKeyframedAnimationSet::GetMemorySize() const {
    // This is an estimate. It counts vectors by capacity rather than size, plus the heap blocks of
    // the set and animation names.
    std::size_t bytes = sizeof(*this) + heap_bytes(name_) + animations_.capacity() * sizeof(Animation);
    for (const Animation& a : animations_) {
        bytes += heap_bytes(a.name) + (a.scale.capacity() + a.translation.capacity()) * sizeof(D3DXKEY_VECTOR3) +
                 a.rotation.capacity() * sizeof(D3DXKEY_QUATERNION);
    }
    return bytes;
}

HRESULT ID3DXKeyframedAnimationSet::Compress(unsigned, float lossiness,
                                             std::unique_ptr<CompressedAnimationData>* out) const {
    // The flags argument is ignored. E_FAIL means compress_animation_set returned null, which its
    // header gives for a set with no animations.
    if (!out) return E_INVALIDARG;
    *out = compress_animation_set(*this, lossiness);
    return *out ? S_OK : E_FAIL;
}
