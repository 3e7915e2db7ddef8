#include "model/character_playback.h"

#include <cmath>
#include <memory>
#include <vector>

#include "model/segment_data.h"
#include "framework/animation/animation_controller.h"
#include "framework/animation/animation_set_compressed.h"
#include "framework/animation/animation_set_keyframed.h"
#include "model/character_mesh.h"
#include "model/clip_lossiness.h"
#include "model/mesh_hierarchy.h"

namespace {

// Where the callback keys of the clip sit, as a share of its period.
constexpr double kFirstCallbackKey = 0.6502;

// The segment of the walk-off run that climbs out of the desktop.
constexpr int kWalkOffSegment = 23;

// Root-motion extraction, one set for the program.
struct RootMotionState {
    D3DXVECTOR3 last_translation[2];
    double switch_time = 0.0;
    std::uint32_t last_track = 0;
};
RootMotionState root_motion_state;
int update_counter = 0;

D3DXTRACK_DESC track_desc(ID3DXAnimationController* controller, unsigned track) {
    D3DXTRACK_DESC desc;
    controller->GetTrackDesc(track, &desc);
    return desc;
}

// The root-motion bone's translation on a track; zero when the track is off or its
// set has no such animation.
D3DXVECTOR3 root_translation(ID3DXAnimationController* controller, unsigned track) {
    D3DXVECTOR3 t(0, 0, 0);
    D3DXTRACK_DESC desc = track_desc(controller, track);
    if (!desc.Enable) return t;
    ID3DXAnimationSet* set = nullptr;
    if (FAILED(controller->GetTrackAnimationSet(track, &set)) || !set) return t;
    if (kRootMotionAnimation < set->GetNumAnimations()) {
        D3DXVECTOR3 scale;
        D3DXQUATERNION rotation;
        set->GetSRT(set->GetPeriodicPosition(desc.Position), kRootMotionAnimation, &scale, &rotation, &t);
    }
    set->Release();
    return t;
}

// This frame's displacement of the root-motion bone in animation space, cross-faded
// between the tracks while a clip change is blending.
D3DXVECTOR3 extract_root_motion(const CCharacterMesh& mesh, double frame_time) {
    RootMotionState& st = root_motion_state;
    D3DXVECTOR3 t[2];
    bool enabled[2];
    for (unsigned k = 0; k < 2; ++k) {
        enabled[k] = track_desc(mesh.controller, k).Enable != 0;
        t[k] = root_translation(mesh.controller, k);
    }
    const unsigned current = mesh.current_track & 1u, other = 1u - current;
    double s = st.switch_time;
    if (current != st.last_track) {
        s = 0.0;
        st.last_translation[current] = t[current];  // the new track starts without a jump
    }
    st.switch_time = s + frame_time / mesh.time_divisor;
    st.last_track = current;

    D3DXVECTOR3 d[2];
    for (unsigned k = 0; k < 2; ++k) {
        // A track that has stopped moves nothing; taking its zero as a position would
        // throw the character back by the bone's whole offset in the frame it stops.
        d[k] = enabled[k] ? t[k] - st.last_translation[k] : D3DXVECTOR3(0, 0, 0);
        st.last_translation[k] = t[k];
    }
    if (st.switch_time < mesh.transition_time) {
        float f = static_cast<float>(st.switch_time / mesh.transition_time), g = 1.0f - f;
        return d[current] * f + d[other] * g;
    }
    return d[current];
}

// Holds the depth inside its range and tells whether the moved character stays inside
// the desktop's side and bottom margins (there is none at the top).
bool screen_test(const PlaybackSettings& p, const CharacterFrameInput& in, D3DXVECTOR3& position, D3DXVECTOR3& v) {
    float z = position.z + v.z;
    if (z > p.farthest_depth) {
        position.z = p.farthest_depth;
        v.z = 0.0f;
    } else if (z < p.nearest_depth) {
        position.z = p.nearest_depth;
        v.z = 0.0f;
    }
    D3DXVECTOR3 pixel = project_to_desktop(in.camera, position + v);
    return pixel.x >= p.screen_margin && pixel.x <= in.camera.screen_width - p.screen_margin &&
           pixel.y <= in.screen_height - p.screen_margin;
}

bool in_walk_off(const CCharacterMesh& mesh, const CharacterFrameInput& in) {
    return in.leaving && mesh.current_segment && mesh.current_segment->segment_id == kWalkOffSegment;
}

void limit_root_motion(CCharacterMesh& mesh, const CharacterFrameInput& in, CharacterFrameOutput& out) {
    const PlaybackSettings& p = mesh.playback;
    // Off screen: the motion goes on, so it can walk away.
    if (!screen_test(p, in, out.character_position, mesh.root_motion)) return;
    const bool walk_off = in_walk_off(mesh, in);
    // Near the top the character does not climb further, except when leaving: on a
    // desktop narrower than about 1800 pixels the top comes before the walk-off's
    // finishing height, and holding it there would never let the run end.
    if (!walk_off && in.view_position_y < p.top_of_screen && mesh.root_motion.y > 0.0f) mesh.root_motion.y = 0.0f;
    if (walk_off && mesh.root_motion.y > 0.0f) {
        mesh.root_motion.y *= p.walk_off_lift;
        if (out.character_position.y > p.walk_off_done_height) out.walk_off_complete = true;
    }
}

// The animation's own travel of the body is replaced by root motion.
void zero_top_bone_translation(CCharacterMesh& mesh) {
    if (!mesh.root || !mesh.root->pFrameFirstChild) return;
    auto* top = static_cast<MeshFrame*>(mesh.root->pFrameFirstChild);
    for (D3DXMATRIX* m : {&top->TransformationMatrix, &top->pose_local}) m->_41 = m->_42 = m->_43 = 0.0f;
}

// When a cross-fade is still running, the outgoing track is faded out quickly and the
// new clip is refused. True when refused.
bool refuse_during_cross_fade(CCharacterMesh& mesh, double fade) {
    ID3DXAnimationController* c = mesh.controller;
    if (!c || !track_desc(c, 0).Enable || !track_desc(c, 1).Enable) return false;
    const unsigned other = 1u - (mesh.current_track & 1u);
    const double now = mesh.anim_time;
    c->UnkeyAllTrackEvents(other);
    c->KeyTrackEnable(other, 0, now + fade);
    c->KeyTrackSpeed(other, 0.0f, now, fade, D3DXTRANSITION_EASEINEASEOUT);
    c->KeyTrackWeight(other, 0.0f, now, fade, D3DXTRANSITION_EASEINEASEOUT);
    return true;
}

// Puts the set on the idle track at the position and cross-fades to it over transition_time.
void start_clip(CCharacterMesh& mesh, int set_index, double position) {
    ID3DXAnimationController* c = mesh.controller;
    if (!c) return;
    const double T = mesh.transition_time, now = mesh.anim_time;
    const unsigned current = mesh.current_track & 1u, next = 1u - current;
    ID3DXAnimationSet* set = nullptr;
    if (set_index >= 0 && SUCCEEDED(c->GetAnimationSet(static_cast<unsigned>(set_index), &set))) {
        c->SetTrackAnimationSet(next, set);
        set->Release();
    }
    c->UnkeyAllTrackEvents(current);
    c->UnkeyAllTrackEvents(next);
    c->KeyTrackEnable(current, 0, now + T);
    c->KeyTrackSpeed(current, 0.0f, now, T, D3DXTRANSITION_LINEAR);
    c->KeyTrackWeight(current, 0.0f, now, T, D3DXTRANSITION_LINEAR);
    c->SetTrackEnable(next, 1);
    c->SetTrackPosition(next, position);
    c->KeyTrackSpeed(next, 1.0f, now, T, D3DXTRANSITION_LINEAR);
    c->KeyTrackWeight(next, 1.0f, now, T, D3DXTRANSITION_LINEAR);
    mesh.current_track = next;
}

}  // namespace

void reset_playback_state() {
    root_motion_state = RootMotionState{};
    update_counter = 0;
}

int CCharacterMesh::PlaySegment(int set_index, Segment_data* segment, int force, double transition_seconds) {
    transition_time = (current_segment && !force) ? current_segment->transition_out_time : transition_seconds;
    if (!force && refuse_during_cross_fade(*this, playback.refusal_fade_segment)) return 0;
    start_clip(*this, set_index, segment ? segment->start_time : 0.0);
    current_segment = segment;
    return 1;
}

int CCharacterMesh::PlayClip(int set_index, double position, double transition_seconds, int force,
                             Segment_data* segment) {
    transition_time = transition_seconds;
    if (!force && refuse_during_cross_fade(*this, playback.refusal_fade_clip)) return 0;
    start_clip(*this, set_index, position);
    current_segment = segment;
    return 1;
}

double CCharacterMesh::TrackPeriod(unsigned track) const {
    if (!controller) return 0.0;
    ID3DXAnimationSet* set = nullptr;
    if (FAILED(controller->GetTrackAnimationSet(track, &set)) || !set) return 0.0;
    double period = set->GetPeriod();
    set->Release();
    return period;
}

double CCharacterMesh::TrackPosition(unsigned track) const {
    if (!controller) return 0.0;
    D3DXTRACK_DESC desc;
    if (FAILED(controller->GetTrackDesc(track, &desc))) return 0.0;
    const double period = TrackPeriod(track);
    // A track without time (no set, or a still set) has no place inside a period.
    return period > 0.0 ? std::fmod(desc.Position, period) : 0.0;
}

CharacterFrameOutput CCharacterMesh::Update(const CharacterFrameInput& in) {
    CharacterFrameOutput out;
    out.character_position = in.character_position;
    const double t = in.frame_time / time_divisor;
    if (controller) controller->AdvanceTime(t, nullptr);
    // The displayed pose starts from an animated one once the clip has had time to play.
    if (update_counter < 3 && ++update_counter == 3 && root) CopyAnimatedToPose(root);
    anim_time += t;

    root_motion = D3DXVECTOR3(0, 0, 0);
    if (controller && root) {
        D3DXVECTOR3 d = extract_root_motion(*this, in.frame_time);
        D3DXVec3TransformNormal(&root_motion, &d, &root->TransformationMatrix);
    }
    limit_root_motion(*this, in, out);
    zero_top_bone_translation(*this);
    SkinCharacter();
    return out;
}

HRESULT compress_first_animation_set(CCharacterMesh& mesh) {
    ID3DXAnimationController* c = mesh.controller;
    if (!c || c->GetNumAnimationSets() == 0) return S_FALSE;
    std::vector<ID3DXAnimationSet*> sets(c->GetNumAnimationSets(), nullptr);
    for (unsigned i = 0; i < sets.size(); ++i) c->GetAnimationSet(i, &sets[i]);
    auto release_all = [&sets] {
        for (ID3DXAnimationSet* s : sets) s->Release();
    };
    auto* keyed = dynamic_cast<ID3DXKeyframedAnimationSet*>(sets[0]);
    std::unique_ptr<CompressedAnimationData> data;
    if (!keyed || FAILED(keyed->Compress(D3DXCOMPRESS_DEFAULT, kClipLossiness, &data))) {
        release_all();
        return S_FALSE;
    }
    const double p = keyed->GetPeriod() * keyed->GetSourceTicksPerSecond();  // key times are ticks
    const D3DXKEY_CALLBACK keys[2] = {{static_cast<float>(p * kFirstCallbackKey), &mesh.callback_data},
                                      {static_cast<float>(p), &mesh.callback_data}};
    ID3DXCompressedAnimationSet* compressed = nullptr;
    HRESULT hr = D3DXCreateCompressedAnimationSet(keyed->GetName(), keyed->GetSourceTicksPerSecond(),
                                                  keyed->GetPlaybackType(), data.get(), 2, keys, &compressed);
    data.reset();
    if (FAILED(hr)) {
        release_all();
        return hr;
    }
    // The clip stays set 0, which is the index the behaviour plays: the others are
    // registered again after it in their old order.
    for (ID3DXAnimationSet* s : sets) c->UnregisterAnimationSet(s);
    c->RegisterAnimationSet(compressed);
    for (std::size_t i = 1; i < sets.size(); ++i) c->RegisterAnimationSet(sets[i]);
    c->SetTrackAnimationSet(0, compressed);
    compressed->Release();
    release_all();
    return S_OK;
}
