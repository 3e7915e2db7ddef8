// The toy as a user meets it, simulated frame by frame with the generated media: a
// grab, a hang and a throw, the rest and the hand-back, and long walks.
#include <algorithm>
#include <cstdio>

#include "toy_session.h"

namespace {

struct Desktop {
    int width, height;
};

// Held by the chest, dragged up, released: the character stays on its plane, so it is
// drawn the same size before the grab and when it walks again.
TEST(ToySession, GrabKeepsTheCharacterOnItsPlaneAndItsSize) {
    for (Desktop d : {Desktop{1024, 768}, Desktop{1920, 1080}}) {
        SCOPED_TRACE(d.width);
        ToySession toy(d.width, d.height);
        ASSERT_TRUE(toy.ready());
        toy.run(4.0);  // faded in and walking
        const float scale_before = toy.drawn_scale();
        const float depth_before = toy.ragdoll->rigid_bodies[0]->GetPos().z;
        float nearest = depth_before, farthest = depth_before;
        auto note_depth = [&] {
            const float z = toy.ragdoll->rigid_bodies[0]->GetPos().z;
            nearest = std::min(nearest, z);
            farthest = std::max(farthest, z);
        };

        D3DXVECTOR3 chest;
        ASSERT_TRUE(toy.pixel_on_part(1, &chest)) << "the chest is hidden";
        toy.cursor_to(chest);
        toy.left(true);
        toy.frame();
        toy.frame();
        ASSERT_EQ(toy.ragdoll->picked_body, 1) << "the click at the chest caught another part";
        for (int f = 1; f <= 30; ++f) {
            toy.cursor_to(chest.x - 2.0f * f, chest.y - 5.0f * f);
            toy.frame();
            note_depth();
        }
        for (int f = 0; f < 120; ++f) {  // hanging for 2 s
            toy.frame();
            note_depth();
        }
        toy.left(false);
        toy.cursor_to(-1000, -1000);
        bool handed_back = false;
        ASSERT_TRUE(toy.run_until(30.0, [&] {
            note_depth();
            if (toy.ragdoll->released == 0 && toy.ragdoll->physics_weight == 0.0f) handed_back = true;
            return handed_back && !toy.mixer.fading_in;
        })) << "never came to rest and walked again";
        toy.run(2.0);
        note_depth();
        const float scale_after = toy.drawn_scale();
        std::printf("%d px: drawn at %.4f px/unit before the grab, %.4f after; pelvis depth %.2f to %.2f\n", d.width,
                    scale_before, scale_after, nearest, farthest);
        EXPECT_NEAR(scale_after / scale_before, 1.0f, 0.01f);
        // Swinging from the held chest the pelvis leaves the plane a little (about 9 units from
        // the chest's middle), never by more than 10: 1 % of its distance from the eye on the
        // smallest desktop, so its size hardly changes.
        EXPECT_GT(nearest, kCharacterPlaneZ - 10.0f) << "the grab drew the character towards the eye";
        EXPECT_LT(farthest, kCharacterPlaneZ + 10.0f) << "the grab pushed the character away";
    }
}

}  // namespace

namespace {

// Walking for two minutes, pinned to the animation: the feet meet the floor at every
// step, and none of it makes a sound.
TEST(ToySession, WalkingMakesNoImpactSounds) {
    ToySession toy(1280, 800);
    ASSERT_TRUE(toy.ready());
    toy.run(120.0);
    EXPECT_EQ(toy.sounds.impacts, 0);
    EXPECT_EQ(toy.ragdoll->physics_weight, 0.0f);
}

// Dropped from a hold, the character lies still and fades out about 3 s after its
// motion stops showing (no body faster than 2 pixels a second); caught again during
// that fade-out, it is fully seen at once and the rest starts over.
TEST(ToySession, RestFadeStartsAboutThreeSecondsAfterItLooksStillAndACatchCancelsIt) {
    ToySession toy(1280, 800);
    ASSERT_TRUE(toy.ready());
    toy.run(4.0);
    D3DXVECTOR3 at;
    ASSERT_TRUE(toy.pixel_on_part(1, &at));
    toy.cursor_to(at);
    toy.left(true);
    for (int f = 1; f <= 30; ++f) {
        toy.cursor_to(at.x, at.y - 4.0f * f);
        toy.frame();
    }
    toy.left(false);
    toy.cursor_to(-1000, -1000);

    // Frames until the fade-out begins, noting the last frame that moved a body visibly.
    D3DXVECTOR3 last[kRagdollBodyCount];
    for (int k = 0; k < kRagdollBodyCount; ++k) last[k] = toy.pixel_of_body(k);
    double t = 0, last_visible_motion = 0;
    ASSERT_TRUE(toy.run_until(20.0, [&] {
        float moved = 0;
        for (int k = 0; k < kRagdollBodyCount; ++k) {
            D3DXVECTOR3 p = toy.pixel_of_body(k), d = p - last[k];
            moved = std::max(moved, D3DXVec3Length(&d));
            last[k] = p;
        }
        if (moved >= 2.0f * ToySession::kFrame) last_visible_motion = t;
        t += ToySession::kFrame;
        return App_State.character_alpha < 250.0f;
    })) << "never faded out";
    const double wait = t - last_visible_motion;
    std::printf("fade-out began %.2f s after the last visible motion, %.2f s after the release\n", wait, t);
    EXPECT_GT(wait, 2.5);
    EXPECT_LT(wait, 3.6);

    // Half-way through the fade: caught by the chest.
    toy.run(0.7);
    ASSERT_LT(App_State.character_alpha, 180.0f);
    ASSERT_GT(App_State.character_alpha, 0.0f);
    ASSERT_TRUE(toy.pixel_on_part(1, &at));
    toy.cursor_to(at);
    toy.left(true);
    toy.frame();
    toy.frame();
    EXPECT_EQ(toy.ragdoll->picked_body, 1);
    EXPECT_EQ(App_State.character_alpha, 255.0f);
    EXPECT_EQ(toy.ragdoll->rest_timer, 0.0f);
    toy.run(1.0);
    EXPECT_EQ(App_State.character_alpha, 255.0f) << "the fade went on while it was held";
    // Let go, it rests again and then fades from full opacity.
    toy.left(false);
    toy.cursor_to(-1000, -1000);
    float lowest_before_fade = 255.0f;
    ASSERT_TRUE(toy.run_until(20.0, [&] {
        if (toy.mixer.fade_clock == 0.0f) lowest_before_fade = std::min(lowest_before_fade, App_State.character_alpha);
        return toy.ragdoll->released == 0;
    }));
    EXPECT_EQ(lowest_before_fade, 255.0f);
}

}  // namespace

namespace {

// Ten minutes of the toy left alone: it is seen most of the time, and every playlist
// shows a few of its entries before the character walks off.
TEST(ToySession, TheCharacterStaysInSightAndEachPlaylistShowsSeveralEntries) {
    for (Desktop d : {Desktop{1280, 800}, Desktop{1920, 1080}}) {
        SCOPED_TRACE(d.width);
        ToySession toy(d.width, d.height);
        ASSERT_TRUE(toy.ready());
        long frames = 0, seen = 0;
        int entries = 0, fewest = 1000, playlists_ended = 0;
        int playlist = toy.mixer.playlist;
        const Segment_data* segment = nullptr;
        for (double t = 0; t < 600.0; t += ToySession::kFrame) {
            toy.frame();
            ++frames;
            // Seen: at least half of the box around its bodies lies on the desktop.
            float l, top, r, b;
            toy.body_extent(&l, &top, &r, &b);
            const float inside_w = std::max(0.0f, std::min(r, float(d.width)) - std::max(l, 0.0f));
            const float inside_h = std::max(0.0f, std::min(b, float(d.height)) - std::max(top, 0.0f));
            if (inside_w * inside_h >= 0.5f * (r - l) * (b - top)) ++seen;
            if (toy.mesh.current_segment != segment) {
                segment = toy.mesh.current_segment;
                ++entries;
            }
            if (toy.mixer.playlist != playlist) {
                // The first entry of the new playlist was already counted as this one's.
                fewest = std::min(fewest, entries - 1);
                ++playlists_ended;
                entries = 1;
                playlist = toy.mixer.playlist;
            }
        }
        const double share = 100.0 * seen / frames;
        std::printf("%d px: seen %.1f %% of 10 minutes, %d playlists walked off, fewest entries shown %d\n",
                    d.width, share, playlists_ended, fewest);
        EXPECT_GE(share, 85.0);
        EXPECT_GE(playlists_ended, 2) << "the character never walks off";
        EXPECT_GE(fewest, 3);
    }
}

}  // namespace
