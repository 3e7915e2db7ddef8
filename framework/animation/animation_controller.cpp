/*
 * Implements a reference-counted controller that plays registered animation sets on a fixed number
 * of tracks, plus a builder for the controller of a loaded character file. Callers register output
 * matrices by frame name and register sets, put a set on a track, then call AdvanceTime each
 * frame. For each track, AdvanceTime runs the keyed events that are due, moves an enabled track by
 * the average of its old and new speed, fires the callback keys it passes and samples scale,
 * rotation and translation per output. write_outputs then mixes the tracks by weight within two
 * priority groups and blends the groups. map_outputs caches which output each animation of a
 * track's set writes, and is redone whenever outputs or that track's set change.
 */
#include "framework/animation/animation_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "framework/animation/animation_data.h"
#include "framework/animation/animation_set_keyframed.h"

namespace {

// u is clamped to 0..1 first. Ease-in-ease-out is 3u²−2u³: u=0.25 gives 0.0625·2.5=0.15625. Linear
// returns u unchanged.
double ease(D3DXTRANSITION_TYPE transition, double u) {
    u = std::clamp(u, 0.0, 1.0);
    return transition == D3DXTRANSITION_EASEINEASEOUT ? u * u * (3.0 - 2.0 * u) : u;
}

// A callback handler must not be able to keep one advance busy for ever.
constexpr int kMaxCallbacksPerAdvance = 64;

}  // namespace

// At least one track exists even for max_tracks 0, so track 0 is always valid.
ID3DXAnimationController::ID3DXAnimationController(unsigned max_tracks) : tracks_(std::max(1u, max_tracks)) {}

// Track sets and registered sets are released separately because each place holds its own
// reference. The destructor is private and is reached through Release.
ID3DXAnimationController::~ID3DXAnimationController() {
    for (Track& t : tracks_)
        if (t.set) t.set->Release();
    for (ID3DXAnimationSet* s : sets_) s->Release();
}

// The count starts at 1 from construction. Once this returns 0 the object is gone.
unsigned long ID3DXAnimationController::Release() {
    unsigned long left = --references_;
    if (left == 0) delete this;
    return left;
}

// Registering a name again repoints the existing output, so names stay unique and output indices
// stay stable. Every track is then remapped, since the new name may match animations already on a
// track.
HRESULT ID3DXAnimationController::RegisterAnimationOutput(const char* frame_name, D3DXMATRIX* matrix) {
    if (!frame_name || !matrix) return E_INVALIDARG;
    auto same = [&](const Output& o) { return o.name == frame_name; };
    auto it = std::find_if(outputs_.begin(), outputs_.end(), same);
    if (it != outputs_.end())
        it->matrix = matrix;
    else
        outputs_.push_back({frame_name, matrix});
    for (Track& t : tracks_) map_outputs(t);
    return S_OK;
}

// A set that is already registered is refused, and no second reference is taken.
HRESULT ID3DXAnimationController::RegisterAnimationSet(ID3DXAnimationSet* set) {
    if (!set) return E_INVALIDARG;
    if (std::find(sets_.begin(), sets_.end(), set) != sets_.end()) return E_INVALIDARG;
    set->AddRef();
    sets_.push_back(set);
    return S_OK;
}

// A set still on a track keeps playing there, because the track holds its own reference.
HRESULT ID3DXAnimationController::UnregisterAnimationSet(ID3DXAnimationSet* set) {
    auto it = std::find(sets_.begin(), sets_.end(), set);
    if (!set || it == sets_.end()) return E_INVALIDARG;
    sets_.erase(it);
    set->Release();
    return S_OK;
}

HRESULT ID3DXAnimationController::GetAnimationSet(unsigned index, ID3DXAnimationSet** set) const {
    if (!set) return E_INVALIDARG;
    *set = nullptr;
    if (index >= sets_.size()) return E_INVALIDARG;
    *set = sets_[index];
    (*set)->AddRef();
    return S_OK;
}

// Linear search, so the first set in registration order with that name wins. An unknown name gives
// D3DERR_NOTFOUND rather than E_INVALIDARG.
HRESULT ID3DXAnimationController::GetAnimationSetByName(const char* name, ID3DXAnimationSet** set) const {
    if (!set || !name) return E_INVALIDARG;
    *set = nullptr;
    for (ID3DXAnimationSet* s : sets_) {
        if (std::strcmp(s->GetName(), name) == 0) {
            *set = s;
            s->AddRef();
            return S_OK;
        }
    }
    return D3DERR_NOTFOUND;
}

// Fills output_of_animation with -1 for every animation, then records the output named like each
// one. With outputs [hip, knee] and animations [knee, tail] the result is [1, -1]. A track without
// a set gets an empty mapping.
void ID3DXAnimationController::map_outputs(Track& t) const {
    t.output_of_animation.assign(t.set ? t.set->GetNumAnimations() : 0, -1);
    for (unsigned a = 0; a < t.output_of_animation.size(); ++a) {
        const char* name = nullptr;
        // An animation whose name cannot be read stays -1 and is never sampled.
        if (FAILED(t.set->GetAnimationNameByIndex(a, &name)) || !name) continue;
        for (std::size_t o = 0; o < outputs_.size(); ++o)
            if (outputs_[o].name == name) t.output_of_animation[a] = static_cast<int>(o);
    }
}

// The new set is referenced before the old one is released, so putting the same set back on its
// track cannot drop its last reference.
HRESULT ID3DXAnimationController::SetTrackAnimationSet(unsigned track, ID3DXAnimationSet* set) {
    if (!valid_track(track)) return E_INVALIDARG;
    Track& t = tracks_[track];
    if (set) set->AddRef();
    if (t.set) t.set->Release();
    t.set = set;
    map_outputs(t);
    return S_OK;
}

HRESULT ID3DXAnimationController::GetTrackAnimationSet(unsigned track, ID3DXAnimationSet** set) const {
    if (!set) return E_INVALIDARG;
    *set = nullptr;
    if (!valid_track(track)) return E_INVALIDARG;
    *set = tracks_[track].set;
    if (*set) (*set)->AddRef();
    return S_OK;
}

// Only floating-point fields are checked for finiteness. Enums and ints are stored as given, and a
// negative weight is kept here but counted as 0 when mixing.
template <class Field>
HRESULT ID3DXAnimationController::set_track_field(unsigned track, Field D3DXTRACK_DESC::*field, Field value) {
    if (!valid_track(track)) return E_INVALIDARG;
    if constexpr (std::is_floating_point_v<Field>)
        if (!std::isfinite(value)) return E_INVALIDARG;
    tracks_[track].desc.*field = value;
    return S_OK;
}

HRESULT ID3DXAnimationController::SetTrackEnable(unsigned track, int enable) {
    return set_track_field(track, &D3DXTRACK_DESC::Enable, enable ? 1 : 0);
}

HRESULT ID3DXAnimationController::SetTrackPosition(unsigned track, double position) {
    return set_track_field(track, &D3DXTRACK_DESC::Position, position);
}

HRESULT ID3DXAnimationController::SetTrackSpeed(unsigned track, float speed) {
    return set_track_field(track, &D3DXTRACK_DESC::Speed, speed);
}

HRESULT ID3DXAnimationController::SetTrackWeight(unsigned track, float weight) {
    return set_track_field(track, &D3DXTRACK_DESC::Weight, weight);
}

HRESULT ID3DXAnimationController::SetTrackPriority(unsigned track, D3DXPRIORITY_TYPE priority) {
    return set_track_field(track, &D3DXTRACK_DESC::Priority, priority);
}

// The whole description is copied, Priority unchecked. Enable is then folded to 0 or 1, as
// SetTrackEnable does.
HRESULT ID3DXAnimationController::SetTrackDesc(unsigned track, const D3DXTRACK_DESC* desc) {
    if (!valid_track(track) || !desc || !std::isfinite(desc->Position) || !std::isfinite(desc->Speed) ||
        !std::isfinite(desc->Weight))
        return E_INVALIDARG;
    tracks_[track].desc = *desc;
    tracks_[track].desc.Enable = desc->Enable ? 1 : 0;
    return S_OK;
}

HRESULT ID3DXAnimationController::GetTrackDesc(unsigned track, D3DXTRACK_DESC* desc) const {
    if (!valid_track(track) || !desc) return E_INVALIDARG;
    *desc = tracks_[track].desc;
    return S_OK;
}

// NaN and infinity are refused; finite values are clamped, so 1.5 becomes 1.
HRESULT ID3DXAnimationController::SetPriorityBlend(float blend) {
    if (!std::isfinite(blend)) return E_INVALIDARG;
    priority_blend_ = std::clamp(blend, 0.0f, 1.0f);
    return S_OK;
}

// Returns 0 for a bad track or a non-finite number. A negative duration becomes 0. upper_bound
// puts a new event after others with the same start, which keeps keying order for equal starts and
// the start order run_events stops on.
D3DXEVENTHANDLE ID3DXAnimationController::add_event(unsigned track, EventKind kind, double start, double target,
                                                    double duration, D3DXTRANSITION_TYPE transition) {
    if (!valid_track(track) || !std::isfinite(start) || !std::isfinite(duration) || !std::isfinite(target)) return 0;
    Event e;
    e.kind = kind;
    e.start = start;
    e.duration = std::max(0.0, duration);
    e.transition = transition;
    e.target = target;
    e.handle = next_event_++;
    // Skips 0 when the counter wraps, since 0 marks failure.
    if (next_event_ == 0) next_event_ = 1;
    std::vector<Event>& events = tracks_[track].events;
    auto at = std::upper_bound(events.begin(), events.end(), e.start,
                               [](double at_time, const Event& x) { return at_time < x.start; });
    events.insert(at, e);
    return e.handle;
}

D3DXEVENTHANDLE ID3DXAnimationController::KeyTrackEnable(unsigned track, int enable, double start_time) {
    return add_event(track, EventKind::enable, start_time, enable ? 1.0 : 0.0);
}

D3DXEVENTHANDLE ID3DXAnimationController::KeyTrackPosition(unsigned track, double position, double start_time) {
    return add_event(track, EventKind::position, start_time, position);
}

D3DXEVENTHANDLE ID3DXAnimationController::KeyTrackSpeed(unsigned track, float speed, double start_time,
                                                        double duration, D3DXTRANSITION_TYPE transition) {
    return add_event(track, EventKind::speed, start_time, speed, duration, transition);
}

D3DXEVENTHANDLE ID3DXAnimationController::KeyTrackWeight(unsigned track, float weight, double start_time,
                                                         double duration, D3DXTRANSITION_TYPE transition) {
    return add_event(track, EventKind::weight, start_time, weight, duration, transition);
}

// Handles are unique over all tracks, so the first match is the only one. Removing a running ramp
// leaves the value where it got to.
HRESULT ID3DXAnimationController::UnkeyEvent(D3DXEVENTHANDLE event) {
    for (Track& t : tracks_) {
        auto it = std::find_if(t.events.begin(), t.events.end(), [&](const Event& e) { return e.handle == event; });
        if (it != t.events.end()) {
            t.events.erase(it);
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

HRESULT ID3DXAnimationController::UnkeyAllTrackEvents(unsigned track) {
    if (!valid_track(track)) return E_INVALIDARG;
    tracks_[track].events.clear();
    return S_OK;
}

unsigned ID3DXAnimationController::GetNumTrackEvents(unsigned track) const {
    return valid_track(track) ? static_cast<unsigned>(tracks_[track].events.size()) : 0;
}

// Due events are applied in start order, so for the same field the last one due wins in this
// advance. Enable and position act at once, and their duration is set to 0 so the erase below
// drops them now. Speed and weight record their starting value on the first run, then interpolate.
// A weight ramp from 1 to 0 starting at 2 s over 1 s, linear, gives 0.5 at now=2.5.
void ID3DXAnimationController::run_events(Track& t, double now) {
    for (Event& e : t.events) {
        if (e.start > now) break;  // sorted by start
        switch (e.kind) {
            case EventKind::enable:
                t.desc.Enable = e.target != 0.0;
                e.started = true;
                e.duration = 0;
                break;
            case EventKind::position:
                t.desc.Position = e.target;
                e.started = true;
                e.duration = 0;
                break;
            case EventKind::speed:
            case EventKind::weight: {
                float& value = e.kind == EventKind::speed ? t.desc.Speed : t.desc.Weight;
                if (!e.started) {
                    e.from = value;
                    e.started = true;
                }
                // A zero duration gives u=1, a jump straight to the target. ease clamps u past the
                // end, so a step that overshoots lands exactly on the target.
                double u = e.duration > 0 ? (now - e.start) / e.duration : 1.0;
                value = static_cast<float>(e.from + (e.target - e.from) * ease(e.transition, u));
                break;
            }
        }
    }
    // An event is dropped only once it has run and its ramp has finished by now.
    std::erase_if(t.events, [now](const Event& e) { return e.started && e.start + e.duration <= now; });
}

// Asks the set for the next callback strictly after the cursor. It stops when there is none, when
// the next lies beyond to, or when the search does not move forward. A callback exactly at to
// fires; nothing fires for a track standing still, moving backwards or reaching NaN.
void ID3DXAnimationController::fire_callbacks(unsigned track, double from, double to,
                                              ID3DXAnimationCallbackHandler* handler) const {
    const Track& t = tracks_[track];
    if (!handler || !t.set || !(to > from)) return;
    double cursor = from;
    for (int i = 0; i < kMaxCallbacksPerAdvance; ++i) {
        double at = 0;
        void* data = nullptr;
        if (FAILED(t.set->GetCallback(cursor, D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION, &at, &data)) ||
            at > to || !(at > cursor))
            return;
        handler->HandleCallback(track, data);
        cursor = at;
    }
}

// Samples are reset to invalid for every output on each advance, so a disabled track, or one
// without a set, drops out of mixing. The unwrapped position is mapped into the set's period
// first.
void ID3DXAnimationController::sample_track(Track& t) const {
    t.samples.assign(outputs_.size(), Sample{});
    if (!t.desc.Enable || !t.set) return;
    double p = t.set->GetPeriodicPosition(t.desc.Position);
    for (unsigned a = 0; a < t.output_of_animation.size(); ++a) {
        int o = t.output_of_animation[a];
        if (o < 0) continue;
        Sample& s = t.samples[o];
        s.valid = SUCCEEDED(t.set->GetSRT(p, a, &s.scale, &s.rotation, &s.translation));
    }
}

// For each output, a first pass sums the clamped weights and counts the valid tracks per priority.
// A second pass adds the normalised weights. Scale and translation become weighted sums. Rotation
// is built by repeated slerp with fraction w/(sum so far + w): weights 3 and 1 give 0.75 and 0.25,
// and the second slerp uses 0.25/1.0.
void ID3DXAnimationController::write_outputs() {
    struct Mix {
        int count = 0;
        float weight = 0;
        D3DXVECTOR3 scale, translation;
        D3DXQUATERNION rotation;
    };
    for (std::size_t o = 0; o < outputs_.size(); ++o) {
        Mix mix[2];  // by priority
        // Weights are normalised within each priority: tracks whose weights all fell to
        // zero share equally, so a pose never collapses towards a zero matrix.
        float total[2] = {0, 0};
        int count[2] = {0, 0};
        for (const Track& t : tracks_) {
            if (!t.samples.empty() && t.samples[o].valid) {
                int g = t.desc.Priority == D3DXPRIORITY_HIGH ? 1 : 0;
                total[g] += std::max(0.0f, t.desc.Weight);
                ++count[g];
            }
        }
        for (const Track& t : tracks_) {
            if (t.samples.empty() || !t.samples[o].valid) continue;
            const Sample& s = t.samples[o];
            int g = t.desc.Priority == D3DXPRIORITY_HIGH ? 1 : 0;
            // count[g] is at least 1 here, because this track was counted in the first pass.
            float w = total[g] > 0 ? std::max(0.0f, t.desc.Weight) / total[g] : 1.0f / count[g];
            Mix& m = mix[g];
            if (m.count == 0) {
                m.rotation = s.rotation;
            } else if (m.weight + w > 0) {
                D3DXQuaternionSlerp(&m.rotation, &m.rotation, &s.rotation, w / (m.weight + w));
            }
            m.scale += s.scale * w;
            m.translation += s.translation * w;
            m.weight += w;
            ++m.count;
        }
        // An output that no valid track touches keeps the matrix it already had.
        if (mix[0].count == 0 && mix[1].count == 0) continue;  // no playing track animates this frame
        Mix out;
        // With only one priority group playing, that group is used as it is and priority_blend_
        // has no effect.
        if (mix[0].count == 0 || mix[1].count == 0) {
            out = mix[0].count ? mix[0] : mix[1];
        } else {
            // Blends from the high group towards the low one: 0 keeps only the high tracks, 1 only
            // the low ones.
            float low = priority_blend_;
            D3DXVec3Lerp(&out.scale, &mix[1].scale, &mix[0].scale, low);
            D3DXVec3Lerp(&out.translation, &mix[1].translation, &mix[0].translation, low);
            D3DXQuaternionSlerp(&out.rotation, &mix[1].rotation, &mix[0].rotation, low);
        }
        D3DXQuaternionNormalize(&out.rotation, &out.rotation);
        D3DXMatrixTransformation(outputs_[o].matrix, &out.scale, &out.rotation, &out.translation);
    }
}

// A non-finite delta is refused before anything changes. Each track runs its events at the new
// time before it moves, and outputs are written once, after all tracks are sampled.
HRESULT ID3DXAnimationController::AdvanceTime(double time_delta, ID3DXAnimationCallbackHandler* handler) {
    if (!std::isfinite(time_delta)) return E_INVALIDARG;
    const double now = time_ + time_delta;
    for (unsigned k = 0; k < tracks_.size(); ++k) {
        Track& t = tracks_[k];
        const float speed_before = t.desc.Speed;
        run_events(t, now);
        if (t.desc.Enable) {
            // Trapezoid of the speed over the step, so keyed speed ramps move the track smoothly.
            double from = t.desc.Position;
            // Moves the track by the average of its old and new speed. A ramp from speed 1 to 2
            // within a 0.1 s step moves it 0.15 s.
            t.desc.Position += time_delta * 0.5 * (double(speed_before) + double(t.desc.Speed));
            fire_callbacks(k, from, t.desc.Position, handler);
        }
        sample_track(t);
    }
    time_ = now;
    write_outputs();
    return S_OK;
}

// Event starts are shifted by the old clock so each stays the same distance from now. Track
// positions are not touched.
HRESULT ID3DXAnimationController::ResetTime() {
    for (Track& t : tracks_)
        for (Event& e : t.events) e.start -= time_;
    time_ = 0.0;
    return S_OK;
}

// The controller of a loaded character file.

namespace {

// A channel the file leaves without keys holds the frame's own value from the file,
// so an animation of rotations only does not pull its frame to the origin.
XAnimationData with_rest_values(const XAnimationData& a, const D3DXMATRIX& rest) {
    XAnimationData out = a;
    D3DXVECTOR3 s(1, 1, 1), t(0, 0, 0);
    D3DXQUATERNION r;
    // If the rest matrix cannot be decomposed, the animation is kept without the added keys.
    if (!D3DXMatrixDecompose(&s, &r, &t, &rest)) return out;
    if (out.scale_keys.empty()) out.scale_keys.push_back({0.0, s});
    if (out.rotation_keys.empty()) out.rotation_keys.push_back({0.0, r});
    if (out.translation_keys.empty()) out.translation_keys.push_back({0.0, t});
    return out;
}

}  // namespace

// Returns null when there are no sets. Animations with no output matrix are left unregistered and
// without rest keys, so map_outputs leaves them at -1. Rest values come from what each matrix
// holds when this runs.
ID3DXAnimationController* create_animation_controller(
    const std::vector<XAnimationSetData>& sets,
    const std::function<D3DXMATRIX*(const std::string& frame_name)>& output_for_frame) {
    if (sets.empty()) return nullptr;
    auto* controller = new ID3DXAnimationController(2);
    for (const XAnimationSetData& data : sets) {
        XAnimationSetData filled = data;
        for (XAnimationData& a : filled.animations) {
            D3DXMATRIX* m = output_for_frame ? output_for_frame(a.frame_name) : nullptr;
            if (!m) continue;
            controller->RegisterAnimationOutput(a.frame_name.c_str(), m);
            a = with_rest_values(a, *m);
        }
        auto* set = new ID3DXKeyframedAnimationSet(filled, D3DXPLAY_LOOP);
        controller->RegisterAnimationSet(set);
        // The local reference is given up once the controller holds its own.
        set->Release();
    }
    // The first set waits on track 0; the tracks stay idle until a clip is started.
    ID3DXAnimationSet* first = nullptr;
    if (SUCCEEDED(controller->GetAnimationSet(0, &first))) {
        controller->SetTrackAnimationSet(0, first);
        // SetTrackAnimationSet took its own reference, so the one GetAnimationSet added is
        // released.
        first->Release();
    }
    return controller;
}
