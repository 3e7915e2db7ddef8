#include "behaviour/mix_control_sequencer.h"

#include <algorithm>
#include <iterator>

#include "behaviour/wob_behavior.h"
#include "framework/maths/desktop_camera.h"
#include "physics/wobbleto_ragdoll.h"

namespace {

// One playlist: segment IDs, ended by the first 0 (no playlist uses segment 0).
struct Playlist {
    std::int32_t ids[21];
};

// The eight playlists, in playlist order.
constexpr Playlist kPlaylists[Mix_Control_Sequencer::kPlaylistCount] = {
    {{10, 9, 20, 10, 10, 9, 4, 9, 9, 9, 10, 10, 8, 7}},
    {{8, 2, 7, 2, 3, 8, 8, 4, 8, 2, 14, 11, 14, 8, 8, 4}},
    {{6, 7, 7, 11, 7, 7, 11, 8, 20, 11, 4, 7, 4, 8, 20, 6, 4, 8, 20, 11, 20}},
    {{19, 7, 6, 19, 20, 20, 19, 8, 4, 19, 8, 8, 19, 20, 8, 19, 7, 24, 19, 6}},
    {{8, 19, 11, 14, 16, 15, 15, 15, 21, 8, 8}},
    {{17, 18, 3, 16, 15, 15, 15, 16, 15, 15, 15, 4, 19, 19, 15, 15, 16, 15, 19, 20}},
    {{16, 15, 15, 15, 16, 15, 15, 15, 16, 15, 15, 15, 17, 18, 8, 19, 20}},
    {{14, 19, 11, 20, 14, 20, 14, 11, 14, 20, 20, 14, 11, 14, 20, 24, 23, 24}},
};

constexpr std::int32_t playlist_length(const Playlist& p) {
    std::int32_t n = 0;
    while (n < static_cast<std::int32_t>(std::size(p.ids)) && p.ids[n] != 0) ++n;
    return n;
}

static_assert(playlist_length(kPlaylists[0]) == 14 && playlist_length(kPlaylists[1]) == 16 &&
              playlist_length(kPlaylists[2]) == 21 && playlist_length(kPlaylists[3]) == 20 &&
              playlist_length(kPlaylists[4]) == 11 && playlist_length(kPlaylists[5]) == 20 &&
              playlist_length(kPlaylists[6]) == 17 && playlist_length(kPlaylists[7]) == 18);

constexpr float kOpaque = 255.0f;

// Gone only when no part of it can be seen: the boxes around its fifteen bodies all lie
// outside the desktop. (The centre leaving it would take a half-visible character away.)
bool off_screen(const BehaviourFrameInput& in) {
    const float w = static_cast<float>(in.camera.screen_width), h = static_cast<float>(in.screen_height);
    if (!in.ragdoll) {
        D3DXVECTOR2 p = in.character_screen_position;
        return p.x > w || p.y > h || p.x < 0.0f || p.y < 0.0f;
    }
    for (const RagdollBone& bone : in.ragdoll->bones) {
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        for (int corner = 0; corner < 8; ++corner) {
            const D3DXVECTOR3 c((corner & 1 ? 0.5f : -0.5f) * bone.picking_box_size.x,
                                (corner & 2 ? 0.5f : -0.5f) * bone.picking_box_size.y,
                                (corner & 4 ? 0.5f : -0.5f) * bone.picking_box_size.z);
            D3DXVECTOR3 world, pixel;
            D3DXVec3TransformCoord(&world, &c, &bone.world);
            pixel = project_to_desktop(in.camera, world);
            left = std::min(left, pixel.x);
            right = std::max(right, pixel.x);
            top = std::min(top, pixel.y);
            bottom = std::max(bottom, pixel.y);
        }
        if (right >= 0.0f && left <= w && bottom >= 0.0f && top <= h) return false;
    }
    return true;
}

}  // namespace

Segment_data* Mix_Control_Sequencer::next_segment(wob_behavior* behavior) {
    if (playlist < 0 || playlist >= kPlaylistCount) playlist = 0;
    const Playlist& list = kPlaylists[playlist];
    const std::int32_t length = playlist_length(list);
    if (position < 0 || position >= length) position = 0;
    if (!behavior) return nullptr;
    // An ID without a segment is passed over; one round at most, so an empty list holds.
    for (std::int32_t tried = 0; tried < length; ++tried) {
        std::int32_t id = list.ids[position];
        position = position + 1 < length ? position + 1 : 0;
        if (Segment_data* segment = behavior->find_segment(id)) {
            behavior->play_length = segment->play_length();
            return segment;
        }
    }
    return nullptr;
}

void Mix_Control_Sequencer::start_next_playlist(const BehaviourFrameInput& in, BehaviourFrameOutput& out) {
    // The ragdoll places the character itself; without one the same point is given back.
    if (in.ragdoll)
        in.ragdoll->PlaceCharacterAtStart();
    else
        out.character_position = character_start_position(in.camera, in.screen_height);
    out.character_alpha = 0.0f;
    if (in.ragdoll) in.ragdoll->physics_weight = 0.0f;
    fading_in = 1;
    // The fade-in always starts from transparent, even when it interrupts another fade.
    fade_clock = 0.0f;
    playlist = playlist + 1 < kPlaylistCount ? playlist + 1 : 0;
    position = 0;
    // Takes the first entry (or the first with a segment) and moves past it.
    if (Segment_data* first = next_segment(in.behavior); first && in.behavior) in.behavior->request_segment(first);
    if (in.ragdoll) in.ragdoll->rest_timer = 0.0f;
}

void Mix_Control_Sequencer::update(const BehaviourFrameInput& in, BehaviourFrameOutput& out) {
    const float dt = static_cast<float>(in.frame_time);
    const float rate = settings.fade_rate;

    if (in.ragdoll && in.ragdoll->FadeOutRequest()) {
        fade_clock += dt;
        float alpha = kOpaque - fade_clock * rate;
        out.character_alpha = alpha;
        if (alpha < 0.0f) {
            out.character_alpha = 0.0f;
            fade_clock = 0.0f;
            in.ragdoll->released = 0;
            start_next_playlist(in, out);
        }
    } else if (!fading_in && fade_clock > 0.0f) {
        // Caught or poked while it faded out: it is in play again, fully seen.
        out.character_alpha = kOpaque;
        fade_clock = 0.0f;
    }

    if (fading_in) {
        fade_clock += dt;
        float alpha = fade_clock * rate;
        out.character_alpha = alpha;
        if (alpha > kOpaque) {
            out.character_alpha = kOpaque;
            fading_in = 0;
            fade_clock = 0.0f;
        }
    }

    if (off_screen(in)) start_next_playlist(in, out);
}
