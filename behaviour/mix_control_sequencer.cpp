#include "behaviour/mix_control_sequencer.h"

#include <algorithm>
#include <iterator>

#include "app/app_state.h"
#include "app/camera.h"
#include "behaviour/wob_behavior.h"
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

constexpr float kFadeRate = 180.0f;   // alpha units per second, each way (255 in about 1.42 s)
constexpr float kOpaque = 255.0f;
constexpr float kStartX = 0.9f, kStartY = 0.8f;  // start position, as fractions of the desktop

void place_character_at_start(App_State_Record& s) {
    if (s.ragdoll) {
        s.ragdoll->PlaceCharacterAtStart();
        return;
    }
    // Without a ragdoll the same unprojection places the character directly.
    s.character_position = unproject_to_plane(s, kStartX * static_cast<float>(s.screen_width),
                                              kStartY * static_cast<float>(s.screen_height), kCharacterPlaneZ);
}

// Gone only when no part of it can be seen: the boxes around its fifteen bodies all lie
// outside the desktop. (The centre leaving it would take a half-visible character away.)
bool off_screen(const App_State_Record& s) {
    const float w = static_cast<float>(s.screen_width), h = static_cast<float>(s.screen_height);
    if (!s.ragdoll) {
        D3DXVECTOR2 p = s.character_screen_position;
        return p.x > w || p.y > h || p.x < 0.0f || p.y < 0.0f;
    }
    for (const RagdollBone& bone : s.ragdoll->bones) {
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        for (int corner = 0; corner < 8; ++corner) {
            const D3DXVECTOR3 c((corner & 1 ? 0.5f : -0.5f) * bone.picking_box_size.x,
                                (corner & 2 ? 0.5f : -0.5f) * bone.picking_box_size.y,
                                (corner & 4 ? 0.5f : -0.5f) * bone.picking_box_size.z);
            D3DXVECTOR3 world, pixel;
            D3DXVec3TransformCoord(&world, &c, &bone.world);
            pixel = project_to_desktop(s, world);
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

Segment_data* Mix_Control_Sequencer::next_segment() {
    if (playlist < 0 || playlist >= kPlaylistCount) playlist = 0;
    const Playlist& list = kPlaylists[playlist];
    const std::int32_t length = playlist_length(list);
    if (position < 0 || position >= length) position = 0;
    wob_behavior* behavior = App_State.behavior;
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

void Mix_Control_Sequencer::start_next_playlist() {
    App_State_Record& s = App_State;
    place_character_at_start(s);
    s.character_alpha = 0.0f;
    if (s.ragdoll) s.ragdoll->physics_weight = 0.0f;
    fading_in = 1;
    // The fade-in always starts from transparent, even when it interrupts another fade.
    fade_clock = 0.0f;
    playlist = playlist + 1 < kPlaylistCount ? playlist + 1 : 0;
    position = 0;
    // Takes the first entry (or the first with a segment) and moves past it.
    if (Segment_data* first = next_segment(); first && s.behavior) s.behavior->request_segment(first);
    if (s.ragdoll) s.ragdoll->rest_timer = 0.0f;
}

void Mix_Control_Sequencer::update() {
    App_State_Record& s = App_State;
    const float dt = static_cast<float>(s.frame_time);

    if (s.ragdoll && s.ragdoll->FadeOutRequest()) {
        fade_clock += dt;
        s.character_alpha = kOpaque - fade_clock * kFadeRate;
        if (s.character_alpha < 0.0f) {
            s.character_alpha = 0.0f;
            fade_clock = 0.0f;
            s.ragdoll->released = 0;
            start_next_playlist();
        }
    } else if (!fading_in && fade_clock > 0.0f) {
        // Caught or poked while it faded out: it is in play again, fully seen.
        s.character_alpha = kOpaque;
        fade_clock = 0.0f;
    }

    if (fading_in) {
        fade_clock += dt;
        s.character_alpha = fade_clock * kFadeRate;
        if (s.character_alpha > kOpaque) {
            s.character_alpha = kOpaque;
            fading_in = 0;
            fade_clock = 0.0f;
        }
    }

    if (off_screen(s)) start_next_playlist();
}
