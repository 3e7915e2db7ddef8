#include "framework/animation/animation_set_compressed.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "framework/animation/animation_set_keyframed.h"

namespace {

// Longest run of keys one interpolated span may replace; bounds the work of the
// greedy key reduction (quadratic in the span) on long, straight channels.
constexpr std::size_t kMaxSpan = 128;

std::size_t string_heap_bytes(const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; }

struct Key4 {
    float time;
    float v[4];
};

double vector_error(const float* a, const float* b) {
    double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Whether two rotations lie within an angle, compared by cosines: the key reduction asks
// this for every dropped key of every span it tries, and an acos, two square roots and a
// division each time were a third of loading the character. A zero rotation matches all.
class RotationTolerance {
public:
    explicit RotationTolerance(double radians)
        : min_cosine_(radians >= 2.0 * D3DX_PI ? -1.0 : std::cos(radians * 0.5)) {}
    static double norm2(const float* a) {
        return double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2] + double(a[3]) * a[3];
    }
    // |a.b| / (|a| |b|) >= cos(angle / 2), squared so that no root is needed; bb is norm2(b).
    bool within(const float* a, const float* b, double bb) const {
        const double aa = norm2(a);
        if (aa <= 0 || bb <= 0 || min_cosine_ <= 0) return true;
        const double ab = double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2] + double(a[3]) * b[3];
        return ab * ab >= min_cosine_ * min_cosine_ * aa * bb;
    }

private:
    double min_cosine_;
};

// Tolerance checks against the original keys, whose lengths are worked out once.
class KeyTolerance {
public:
    KeyTolerance(int components, double tolerance, const std::vector<Key4>& keys)
        : components_(components), tolerance_(tolerance), rotation_(tolerance), keys_(keys) {
        if (components == 4)
            for (const Key4& k : keys) norms_.push_back(RotationTolerance::norm2(k.v));
    }
    bool within(const float* v, std::size_t key) const {
        return components_ == 4 ? rotation_.within(v, keys_[key].v, norms_[key])
                                : vector_error(v, keys_[key].v) <= tolerance_;
    }

private:
    int components_;
    double tolerance_;
    RotationTolerance rotation_;
    const std::vector<Key4>& keys_;
    std::vector<double> norms_;
};

// The slerp from one key to another with its arc worked out once, for sampling it at many
// times: the arithmetic of D3DXQuaternionSlerp, so the same directions.
class KeyArc {
public:
    KeyArc() = default;
    KeyArc(const float* a, const float* b) : a_(a), b_(b) {
        float cosom = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
        if (cosom < 0) {
            cosom = -cosom;
            sign_ = -1.0f;
        }
        curved_ = 1.0f - cosom > 1e-5f;
        if (curved_) {
            omega_ = std::acos(std::min(cosom, 1.0f));
            sinom_ = std::sin(omega_);
        }
    }
    void at(float t, float* out) const {
        float s0 = 1.0f - t, s1 = t;
        if (curved_) {
            s0 = std::sin((1.0f - t) * omega_) / sinom_;
            s1 = std::sin(t * omega_) / sinom_;
        }
        s1 *= sign_;
        for (int c = 0; c < 4; ++c) out[c] = s0 * a_[c] + s1 * b_[c];
        // D3DXQuaternionNormalize's arithmetic, inline.
        const float len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + out[3] * out[3]);
        if (len == 0.0f || !std::isfinite(len)) {
            for (int c = 0; c < 4; ++c) out[c] = 0.0f;
        } else {
            for (int c = 0; c < 4; ++c) out[c] = out[c] / len;
        }
    }

private:
    const float* a_ = nullptr;
    const float* b_ = nullptr;
    float sign_ = 1.0f, omega_ = 0.0f, sinom_ = 1.0f;
    bool curved_ = false;
};

void interpolate(int components, const float* a, const float* b, float s, float* out) {
    if (components == 4) {
        D3DXQUATERNION qa(a[0], a[1], a[2], a[3]), qb(b[0], b[1], b[2], b[3]), q;
        D3DXQuaternionSlerp(&q, &qa, &qb, s);
        D3DXQuaternionNormalize(&q, &q);
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
    } else {
        for (int c = 0; c < components; ++c) out[c] = a[c] + (b[c] - a[c]) * s;
    }
}

// Worst error that 16-bit steps of the given sizes can add to one key.
double quantization_error(int components, const float* step) {
    double sum = 0;
    for (int c = 0; c < components; ++c) sum += double(step[c]) * step[c];
    // Half a step per component; a rotation's angle moves twice as far as its quaternion.
    return components == 4 ? std::sqrt(sum) : 0.5 * std::sqrt(sum);
}

// Time base shared by the channels of a set: the greatest common divisor of the key
// times when they are all whole ticks, 0 when they are not.
struct TimeBase {
    float step = 0;
};

std::uint64_t gcd64(std::uint64_t a, std::uint64_t b) { return std::gcd(a, b); }

// Writes the kept keys' times and values in the channel's chosen forms.
void store_keys(const std::vector<Key4>& keys, const std::vector<std::size_t>& kept, const TimeBase& base,
                PackedChannel* out) {
    PackedChannel& ch = *out;
    const int components = ch.components;
    ch.quantized_times = base.step > 0 && keys.back().time / base.step <= 65535.0f;
    if (ch.quantized_times) ch.time_step = base.step;
    for (std::size_t k : kept) {
        if (ch.quantized_times)
            ch.times16.push_back(static_cast<std::uint16_t>(std::lround(keys[k].time / base.step)));
        else
            ch.times32.push_back(keys[k].time);
        for (int c = 0; c < components; ++c) {
            if (ch.quantized_values)
                ch.values16.push_back(static_cast<std::uint16_t>(
                    ch.step[c] > 0
                        ? std::lround(std::clamp((keys[k].v[c] - ch.base[c]) / ch.step[c], 0.0f, 65535.0f))
                        : 0));
            else
                ch.values32.push_back(keys[k].v[c]);
        }
    }
    ch.times16.shrink_to_fit();
    ch.times32.shrink_to_fit();
    ch.values16.shrink_to_fit();
    ch.values32.shrink_to_fit();
}

PackedChannel pack_channel(const std::vector<Key4>& keys, int components, double tolerance, const TimeBase& base) {
    PackedChannel ch;
    ch.components = static_cast<std::uint8_t>(components);
    const std::size_t n = keys.size();
    if (n == 0) return ch;

    // Value quantization, chosen only where its error is a small part of the tolerance.
    float lo[4], hi[4];
    for (int c = 0; c < components; ++c) lo[c] = hi[c] = keys[0].v[c];
    for (const Key4& k : keys)
        for (int c = 0; c < components; ++c) lo[c] = std::min(lo[c], k.v[c]), hi[c] = std::max(hi[c], k.v[c]);
    float step[4] = {};
    for (int c = 0; c < components; ++c) step[c] = (hi[c] - lo[c]) / 65535.0f;
    ch.quantized_values = quantization_error(components, step) <= tolerance * 0.25;
    for (int c = 0; c < components; ++c) ch.base[c] = lo[c], ch.step[c] = step[c];

    // What the packed keys will decode to.
    std::vector<Key4> stored = keys;
    if (ch.quantized_values) {
        for (Key4& k : stored)
            for (int c = 0; c < components; ++c) {
                float q = step[c] > 0 ? std::round((k.v[c] - lo[c]) / step[c]) : 0.0f;
                k.v[c] = lo[c] + std::clamp(q, 0.0f, 65535.0f) * step[c];
            }
    }

    // Key reduction: keep a key only where interpolating over it would leave the tolerance.
    // Checked at the dropped keys' times; a rotation's arc between them can bulge a
    // little further than the chord of the checks, hence the margin.
    const KeyTolerance reduce_within(components, components == 4 ? tolerance * 0.9 : tolerance, keys);
    std::vector<std::size_t> kept{0};
    bool constant = true;
    for (std::size_t k = 1; k < n && constant; ++k) constant = reduce_within.within(stored[0].v, k);
    if (!constant) {
        std::size_t i = 0;
        while (i + 1 < n) {
            std::size_t best = i + 1;
            for (std::size_t j = i + 2; j < n && j - i <= kMaxSpan; ++j) {
                float span = keys[j].time - keys[i].time;
                bool fits = span > 0;
                const KeyArc arc = components == 4 ? KeyArc(stored[i].v, stored[j].v) : KeyArc();
                for (std::size_t k = i + 1; k < j && fits; ++k) {
                    float v[4];
                    const float t = (keys[k].time - keys[i].time) / span;
                    if (components == 4) arc.at(t, v);
                    else interpolate(components, stored[i].v, stored[j].v, t, v);
                    fits = reduce_within.within(v, k);
                }
                if (!fits) break;
                best = j;
            }
            kept.push_back(best);
            i = best;
        }
    }

    store_keys(keys, kept, base, &ch);
    return ch;
}

// Keys that an earlier run of the reduction above left: each one is needed, so all are
// kept with their values as they are (16-bit steps over their own range would move
// them). A channel whose keys all hold one value keeps one, as the reduction does.
PackedChannel pack_reduced_channel(const std::vector<Key4>& keys, int components, const TimeBase& base) {
    PackedChannel ch;
    ch.components = static_cast<std::uint8_t>(components);
    if (keys.empty()) return ch;
    bool constant = true;
    for (std::size_t k = 1; k < keys.size() && constant; ++k)
        constant = std::memcmp(keys[k].v, keys[0].v, sizeof(float) * components) == 0;
    std::vector<std::size_t> kept(constant ? 1 : keys.size());
    std::iota(kept.begin(), kept.end(), std::size_t{0});
    store_keys(keys, kept, base, &ch);
    return ch;
}

std::vector<Key4> vector_keys(const std::vector<D3DXKEY_VECTOR3>& src) {
    std::vector<Key4> keys(src.size());
    for (std::size_t i = 0; i < src.size(); ++i)
        keys[i] = {src[i].Time, {src[i].Value.x, src[i].Value.y, src[i].Value.z, 0}};
    return keys;
}

// Rotations as the file gives them (reduced keys are stored normalised already).
std::vector<Key4> given_rotation_keys(const std::vector<D3DXKEY_QUATERNION>& src) {
    std::vector<Key4> keys(src.size());
    for (std::size_t i = 0; i < src.size(); ++i) {
        const D3DXQUATERNION& q = src[i].Value;
        keys[i] = {src[i].Time, {q.x, q.y, q.z, q.w}};
    }
    return keys;
}

// Rotations with each key on the same side as the one before, so that the value
// ranges stay narrow; q and -q are the same rotation.
std::vector<Key4> rotation_keys(const std::vector<D3DXKEY_QUATERNION>& src) {
    std::vector<Key4> keys(src.size());
    for (std::size_t i = 0; i < src.size(); ++i) {
        D3DXQUATERNION q;
        D3DXQuaternionNormalize(&q, &src[i].Value);
        if (i > 0) {
            const float* p = keys[i - 1].v;
            if (p[0] * q.x + p[1] * q.y + p[2] * q.z + p[3] * q.w < 0) q = D3DXQUATERNION(-q.x, -q.y, -q.z, -q.w);
        }
        keys[i] = {src[i].Time, {q.x, q.y, q.z, q.w}};
    }
    return keys;
}

TimeBase common_time_base(const ID3DXKeyframedAnimationSet& set) {
    std::uint64_t g = 0;
    auto add = [&g](float t) {
        if (t < 0 || std::fabs(t - std::round(t)) > 1e-3f) return false;
        g = gcd64(g, static_cast<std::uint64_t>(std::llround(t)));
        return true;
    };
    for (unsigned a = 0; a < set.GetNumAnimations(); ++a) {
        for (const auto& k : set.ScaleKeys(a))
            if (!add(k.Time)) return {};
        for (const auto& k : set.RotationKeys(a))
            if (!add(k.Time)) return {};
        for (const auto& k : set.TranslationKeys(a))
            if (!add(k.Time)) return {};
    }
    return {g > 0 ? static_cast<float>(g) : 1.0f};
}

// Index of the first key after t.
std::size_t first_after(const PackedChannel& ch, float t) {
    std::size_t lo = 0, hi = ch.key_count();
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (ch.time(mid) <= t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool sample(const PackedChannel& ch, float t, float* out) {
    std::size_t n = ch.key_count();
    if (n == 0) return false;
    std::size_t i = first_after(ch, t);
    if (i == 0 || i == n) {
        ch.value(i == 0 ? 0 : n - 1, out);
        if (ch.components == 4) interpolate(4, out, out, 0.0f, out);  // normalise
        return true;
    }
    float a[4], b[4];
    ch.value(i - 1, a);
    ch.value(i, b);
    float t0 = ch.time(i - 1), t1 = ch.time(i);
    interpolate(ch.components, a, b, t1 > t0 ? (t - t0) / (t1 - t0) : 1.0f, out);
    return true;
}

}  // namespace

void PackedChannel::value(std::size_t i, float* out) const {
    for (int c = 0; c < components; ++c)
        out[c] = quantized_values ? base[c] + values16[i * components + c] * step[c] : values32[i * components + c];
}

std::size_t PackedChannel::memory_size() const {
    return times16.capacity() * sizeof(std::uint16_t) + times32.capacity() * sizeof(float) +
           values16.capacity() * sizeof(std::uint16_t) + values32.capacity() * sizeof(float);
}

std::size_t CompressedAnimationData::memory_size() const {
    std::size_t bytes = sizeof(*this) + animations.capacity() * sizeof(CompressedAnimation);
    for (const CompressedAnimation& a : animations)
        bytes += string_heap_bytes(a.name) + a.scale.memory_size() + a.rotation.memory_size() +
                 a.translation.memory_size();
    return bytes;
}

CompressionTolerance compression_tolerance(const ID3DXKeyframedAnimationSet& set, float lossiness) {
    float l = std::isfinite(lossiness) ? std::clamp(lossiness, 0.0f, 1.0f) : 0.5f;
    std::vector<float> lengths;
    for (unsigned a = 0; a < set.GetNumAnimations(); ++a) {
        const auto& keys = set.TranslationKeys(a);
        if (keys.empty()) continue;
        float len = D3DXVec3Length(&keys.front().Value);
        if (len > 1e-6f) lengths.push_back(len);
    }
    float reference = 1.0f;
    if (!lengths.empty()) {
        std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
        reference = lengths[lengths.size() / 2];
    }
    return {l * 0.01f, l * 0.002f * reference, l * 0.002f, l};
}

std::unique_ptr<CompressedAnimationData> compress_animation_set(const ID3DXKeyframedAnimationSet& set,
                                                               float lossiness) {
    if (set.GetNumAnimations() == 0) return nullptr;
    CompressionTolerance tol = compression_tolerance(set, lossiness);
    TimeBase base = common_time_base(set);
    auto data = std::make_unique<CompressedAnimationData>();
    data->end_ticks = set.GetPeriod() * set.GetSourceTicksPerSecond();
    data->animations.resize(set.GetNumAnimations());
    for (unsigned a = 0; a < set.GetNumAnimations(); ++a) {
        CompressedAnimation& out = data->animations[a];
        const char* name = nullptr;
        set.GetAnimationNameByIndex(a, &name);
        out.name = name ? name : "";
        // Keys reduced within this lossiness or less are what the reduction would keep;
        // going through them again would drop keys whose reason lay between them.
        const float reduced = set.KeysReducedWithin(a);
        if (reduced >= 0.0f && reduced <= tol.lossiness) {
            out.scale = pack_reduced_channel(vector_keys(set.ScaleKeys(a)), 3, base);
            out.rotation = pack_reduced_channel(given_rotation_keys(set.RotationKeys(a)), 4, base);
            out.translation = pack_reduced_channel(vector_keys(set.TranslationKeys(a)), 3, base);
            continue;
        }
        out.scale = pack_channel(vector_keys(set.ScaleKeys(a)), 3, tol.scale, base);
        out.rotation = pack_channel(rotation_keys(set.RotationKeys(a)), 4, tol.rotation_radians, base);
        out.translation = pack_channel(vector_keys(set.TranslationKeys(a)), 3, tol.translation, base);
    }
    return data;
}

ID3DXCompressedAnimationSet::ID3DXCompressedAnimationSet(const char* name, double ticks_per_second,
                                                         D3DXPLAYBACK_TYPE playback,
                                                         const CompressedAnimationData& data,
                                                         unsigned num_callback_keys,
                                                         const D3DXKEY_CALLBACK* callback_keys)
    : name_(name ? name : ""), playback_(playback), data_(data) {
    ticks_per_second_ = (std::isfinite(ticks_per_second) && ticks_per_second > 0) ? ticks_per_second : 4800.0;
    period_ = data.end_ticks / ticks_per_second_;
    if (callback_keys) callbacks_.assign(callback_keys, callback_keys + num_callback_keys);
    std::stable_sort(callbacks_.begin(), callbacks_.end(),
                     [](const D3DXKEY_CALLBACK& a, const D3DXKEY_CALLBACK& b) { return a.Time < b.Time; });
}

HRESULT ID3DXCompressedAnimationSet::GetAnimationNameByIndex(unsigned index, const char** name) const {
    if (!name || index >= data_.animations.size()) return E_INVALIDARG;
    *name = data_.animations[index].name.c_str();
    return S_OK;
}

HRESULT ID3DXCompressedAnimationSet::GetSRT(double periodic_position, unsigned animation, D3DXVECTOR3* scale,
                                            D3DXQUATERNION* rotation, D3DXVECTOR3* translation) const {
    if (animation >= data_.animations.size()) return E_INVALIDARG;
    const CompressedAnimation& a = data_.animations[animation];
    float t = static_cast<float>(periodic_position * ticks_per_second_);
    float v[4];
    if (scale) *scale = sample(a.scale, t, v) ? D3DXVECTOR3(v[0], v[1], v[2]) : D3DXVECTOR3(1, 1, 1);
    if (rotation) *rotation = sample(a.rotation, t, v) ? D3DXQUATERNION(v[0], v[1], v[2], v[3]) : D3DXQUATERNION();
    if (translation) *translation = sample(a.translation, t, v) ? D3DXVECTOR3(v[0], v[1], v[2]) : D3DXVECTOR3();
    return S_OK;
}

HRESULT ID3DXCompressedAnimationSet::GetCallback(double position, unsigned flags, double* callback_position,
                                                 void** callback_data) const {
    if (callbacks_.empty() || !std::isfinite(position)) return D3DERR_NOTFOUND;
    const bool exclude = flags & D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION;
    auto after = [&](double key_position) { return exclude ? key_position > position : key_position >= position; };
    auto found = [&](double key_position, void* data) {
        if (callback_position) *callback_position = key_position;
        if (callback_data) *callback_data = data;
        return S_OK;
    };
    const double p = period_;
    if (playback_ == D3DXPLAY_ONCE || !(p > 0)) {
        for (const D3DXKEY_CALLBACK& k : callbacks_)
            if (after(k.Time / ticks_per_second_)) return found(k.Time / ticks_per_second_, k.pCallbackData);
        return D3DERR_NOTFOUND;
    }
    // A loop repeats its keys every period; ping-pong plays them forwards, then mirrored.
    const double cycle = playback_ == D3DXPLAY_PINGPONG ? 2 * p : p;
    double start = std::floor(position / cycle) * cycle;
    for (int pass = 0; pass < 2; ++pass, start += cycle) {
        double best = 0;
        void* best_data = nullptr;
        bool any = false;
        for (const D3DXKEY_CALLBACK& k : callbacks_) {
            double local = k.Time / ticks_per_second_;
            double candidates[2] = {start + local, start + 2 * p - local};
            int count = playback_ == D3DXPLAY_PINGPONG ? 2 : 1;
            for (int c = 0; c < count; ++c)
                if (after(candidates[c]) && (!any || candidates[c] < best))
                    best = candidates[c], best_data = k.pCallbackData, any = true;
        }
        if (any) return found(best, best_data);
    }
    return D3DERR_NOTFOUND;
}

std::size_t ID3DXCompressedAnimationSet::GetMemorySize() const {
    return sizeof(*this) + string_heap_bytes(name_) + data_.memory_size() - sizeof(data_) +
           callbacks_.capacity() * sizeof(D3DXKEY_CALLBACK);
}

HRESULT ID3DXCompressedAnimationSet::GetCallbackKeys(D3DXKEY_CALLBACK* keys) const {
    if (!keys) return E_INVALIDARG;
    std::copy(callbacks_.begin(), callbacks_.end(), keys);
    return S_OK;
}

HRESULT D3DXCreateCompressedAnimationSet(const char* name, double ticks_per_second, D3DXPLAYBACK_TYPE playback,
                                         const CompressedAnimationData* data, unsigned num_callback_keys,
                                         const D3DXKEY_CALLBACK* callback_keys, ID3DXCompressedAnimationSet** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!data || (num_callback_keys > 0 && !callback_keys)) return E_INVALIDARG;
    *out = new ID3DXCompressedAnimationSet(name, ticks_per_second, playback, *data, num_callback_keys, callback_keys);
    return S_OK;
}
