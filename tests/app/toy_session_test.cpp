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
        // Swinging from the held chest the pelvis leaves the plane a little, never by more
        // than 6 units: under 0.7 % of its distance from the eye, so its size hardly changes.
        EXPECT_GT(nearest, kCharacterPlaneZ - 6.0f) << "the grab drew the character towards the eye";
        EXPECT_LT(farthest, kCharacterPlaneZ + 6.0f) << "the grab pushed the character away";
    }
}

}  // namespace
