// Contact sounds, poke and grab, moving obstacles and the fade-out request test,
// driven frame by frame.
#include "ragdoll_fixture.h"

namespace {

class Control : public RagdollWorld {
protected:
    // The ragdoll in play (thrown or held): its contacts sound.
    void SetUp() override {
        RagdollWorld::SetUp();
        ragdoll->physics_weight = 1.0f;
    }

    // One reported contact between ragdoll body k and world body w.
    void touch(int k, int w) {
        CollisionInfo info;
        info.body_a = ragdoll->rigid_bodies[k];
        info.kind_a = BodyKind::rigid;
        info.body_b = ragdoll->world_bodies[w];
        info.kind_b = BodyKind::animated;
        info.id_a = 1;
        info.id_b = ragdoll->world_bodies[w]->GetCollisionID();
        info.normal = D3DXVECTOR3(0, 1, 0);
        ragdoll->OnCollision(info);
    }
    // A frame without stepping the world, so only the contacts given here count.
    void still_frame(const mouse_data& m = mouse_data{}) { update_ragdoll(*ragdoll, nullptr, m); }

    // The ragdoll's mean velocity: what the joints cannot change.
    D3DXVECTOR3 mean_velocity() const {
        D3DXVECTOR3 sum(0, 0, 0);
        for (RigidBody* b : ragdoll->rigid_bodies) sum += b->GetVelocity();
        return sum / 15.0f;
    }

    static mouse_data left(int part, int down) {
        mouse_data m;
        m.picked_part = part;
        m.left_down = down;
        m.left_changed = 1;
        return m;
    }
};

TEST_F(Control, ImpactGroupIsTheCollisionIdMinusTwo) {
    const int world_body_of_id[][2] = {{2, 13}, {3, 16}, {4, 14}, {5, 3}, {9, 7}, {10, 8}, {14, 12}, {15, 0}};
    for (auto [id, w] : world_body_of_id) {
        sounds.impacts.clear();
        touch(0, w);
        still_frame();
        ASSERT_EQ(sounds.impacts.size(), 1u) << id;
        EXPECT_EQ(sounds.impacts[0].group, id - 2);
        for (int i = 0; i < 10; ++i) still_frame();  // let the contact end
    }
}

// A new contact sounds once; a touch within 0.1 s of the end does not sound again;
// a touch after a longer pause does.
TEST_F(Control, ContactSoundsOncePerTouch) {
    struct Step {
        bool touching;
        int frames;
        size_t impacts_after;
    };
    const Step script[] = {
        {true, 5, 1},    // a new contact: one sound, however long it lasts
        {false, 4, 1},   // ended 0.064 s ago
        {true, 2, 1},    // touching again within 0.1 s: silent
        {false, 8, 1},   // ended 0.128 s ago
        {true, 1, 2},    // a new touch: sounds
    };
    for (const Step& s : script) {
        for (int f = 0; f < s.frames; ++f) {
            if (s.touching) touch(4, kFloorBody);
            still_frame();
        }
        EXPECT_EQ(sounds.impacts.size(), s.impacts_after);
    }
}

// Pinned to the walk (weight 0) the feet's steps make no sound; a contact that began then
// stays silent when the ragdoll takes over, and a new one sounds.
TEST_F(Control, WalkingContactsAreSilent) {
    ragdoll->physics_weight = 0.0f;
    for (int f = 0; f < 30; ++f) {
        if (f % 10 < 6) touch(13, kFloorBody);  // steps
        touch(14, kFloorBody);                  // the other foot stays down
        still_frame();
    }
    EXPECT_TRUE(sounds.impacts.empty());
    ragdoll->physics_weight = 1.0f;
    touch(14, kFloorBody);
    still_frame();
    EXPECT_TRUE(sounds.impacts.empty()) << "the foot already stood on the floor";
    touch(2, kFloorBody);
    still_frame();
    EXPECT_EQ(sounds.impacts.size(), 1u);
}

// The floor sounds loud when the character moves faster than 30 units per second.
TEST_F(Control, FastCharacterHitsLoud) {
    struct Case {
        float step_per_frame, strength;
    };
    for (Case c : {Case{1.0f, 12.0f}, Case{0.1f, 5.0f}}) {  // 62.5 and 6.25 units/s
        sounds.impacts.clear();
        still_frame();
        App_State.character_position.x += c.step_per_frame;
        touch(2, kFloorBody);
        still_frame();
        ASSERT_EQ(sounds.impacts.size(), 1u);
        EXPECT_EQ(sounds.impacts[0].strength, c.strength);
        for (int i = 0; i < 10; ++i) still_frame();
    }
}

TEST_F(Control, ClickingBesideTheCharacterNeitherGrabsNorPokes) {
    ragdoll->physics_weight = 0.0f;  // walking
    mouse_data m = left(mouse_data::kNoPart, 1);
    m.right_down = 1;
    m.right_changed = 1;
    App_State.physics_enabled = 0;
    still_frame(m);
    EXPECT_EQ(ragdoll->picked_body, -1);
    EXPECT_EQ(ragdoll->physics_weight, 0.0f);
    EXPECT_EQ(ragdoll->released, 0);
    EXPECT_EQ(App_State.physics_enabled, 0);
    EXPECT_EQ(sounds.grabs, 0);
}

TEST_F(Control, PokeThrowsThePartUpAndAway) {
    App_State.physics_enabled = 0;
    mouse_data m;
    m.picked_part = 3;
    m.right_down = 1;
    m.right_changed = 1;
    update_ragdoll(*ragdoll, nullptr, m);
    D3DXVECTOR3 v = ragdoll->rigid_bodies[3]->GetVelocity();
    EXPECT_NEAR(v.x, 0, 1e-4f);
    EXPECT_NEAR(v.y, 200, 1e-3f);  // 20 x throw scale
    EXPECT_NEAR(v.z, 500, 1e-3f);  // 50 x throw scale
    EXPECT_EQ(ragdoll->physics_weight, 1.0f);
    EXPECT_EQ(ragdoll->released, 1);
    EXPECT_EQ(App_State.physics_enabled, 1);
    EXPECT_EQ(sounds.grabs, 1);
    // Holding the button down does not poke again.
    m.right_changed = 0;
    still_frame(m);
    EXPECT_EQ(sounds.grabs, 1);
}

// The first grab spins the chest with (0, 15, 0), each later one the other way.
TEST_F(Control, EachGrabSpinsTheChestTheOtherWay) {
    for (float expected : {15.0f, -15.0f, 15.0f}) {
        still_frame(left(2, 1));
        EXPECT_EQ(ragdoll->picked_body, 2);
        EXPECT_EQ(ragdoll->grab_active, 1);
        EXPECT_EQ(ragdoll->released, 0);
        EXPECT_NEAR(ragdoll->rigid_bodies[1]->GetAngularMomentum().y, expected, 1e-3f);
        still_frame(left(2, 0));
        EXPECT_EQ(ragdoll->picked_body, -1);
        EXPECT_EQ(ragdoll->released, 1);
        EXPECT_EQ(ragdoll->grab_active, 0);
    }
}

// Only the held body's own contacts mark it as touching.
TEST_F(Control, GrabContactFollowsTheHeldBodyOnly) {
    still_frame(left(5, 1));
    mouse_data holding = left(5, 1);
    holding.left_changed = 0;
    touch(9, kFloorBody);  // another body, later in the list
    still_frame(holding);
    EXPECT_EQ(ragdoll->grab_contact, 0);
    EXPECT_EQ(ragdoll->contacts[9].grab_contact_mark, 0);
    touch(5, kFloorBody);
    still_frame(holding);
    EXPECT_EQ(ragdoll->grab_contact, 1);
    for (int i = 0; i < 8; ++i) still_frame(holding);  // contact over for more than 0.1 s
    EXPECT_EQ(ragdoll->grab_contact, 0);
}

// Moves every body by d and turns the head about z to angle, as a frame of motion would.
void move_bodies(Wobbleto_Ragdoll& r, const D3DXVECTOR3& d, float head_angle) {
    for (RigidBody* b : r.rigid_bodies) b->SetPos(b->GetPos() + d);
    r.rigid_bodies[2]->SetRotation(D3DXQUATERNION(0, 0, std::sin(head_angle / 2), std::cos(head_angle / 2)));
}

float pixels_per_unit(const Wobbleto_Ragdoll& r) {
    const DesktopCamera& cam = r.Frame().camera;
    return project_to_desktop(cam, D3DXVECTOR3(1, 0, kCharacterPlaneZ)).x -
           project_to_desktop(cam, D3DXVECTOR3(0, 0, kCharacterPlaneZ)).x;
}

// Rest is what the user sees: the fade-out request answers 1 after more than 3 s in which
// no point of the figure moves 2 pixels a second on screen, turning included, and only
// then stops the physics; slow but visible motion (a drift of 26 px/s, a slow turn of the
// head) neither rests nor stops the physics, while a velocity the solver leaves on bodies
// that do not move does not keep it from resting; motion that shows starts the count again.
TEST_F(Control, FadeOutAfterThreeSecondsWithoutVisibleMotion) {
    struct Case {
        float pixels_per_second;  // every body's motion on screen
        float head_tip_turn;      // pixels a second the head's top moves by turning alone
        float velocity_without_motion;  // units/s the bodies report but do not move by
        bool rests;
    };
    const Case cases[] = {{0.0f, 0.0f, 0.0f, true},   {1.5f, 0.0f, 0.0f, true},  {2.5f, 0.0f, 0.0f, false},
                          {26.0f, 0.0f, 0.0f, false}, {0.0f, 3.0f, 0.0f, false}, {0.0f, 30.0f, 0.0f, false},
                          {0.0f, 0.0f, 3.0f, true}};
    for (int width : {1024, 1920}) {
        make(width, width * 3 / 4);
        ragdoll->physics_weight = 1.0f;
        EXPECT_EQ(fade_out_request(*ragdoll), 0);  // not released
        ragdoll->released = 1;
        ragdoll->SetGravityFactor(9.0f);
        const float scale = pixels_per_unit(*ragdoll);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << width << " px, " << c.pixels_per_second << " px/s, head turn "
                                            << c.head_tip_turn << " px/s, velocity " << c.velocity_without_motion);
            ragdoll->rest_timer = 0.0f;
            App_State.physics_enabled = 1;
            for (RigidBody* b : ragdoll->rigid_bodies) b->SetVelocity(D3DXVECTOR3(c.velocity_without_motion, 0, 0));
            // The top of the head lies 1.1 units above its centre (the drawn head reaches
            // farther): turned about z it moves head_tip_turn across the screen.
            const float turn = c.head_tip_turn / scale / 1.1f;
            float head_angle = 0;
            int frames = 0;
            while (frames < 400) {
                head_angle += turn * kFrame;
                move_bodies(*ragdoll, D3DXVECTOR3(c.pixels_per_second / scale * kFrame, 0, 0), head_angle);
                if (fade_out_request(*ragdoll)) break;
                ASSERT_EQ(App_State.physics_enabled, 1) << "stopped while it moves";
                ++frames;
            }
            if (c.rests) {
                EXPECT_NEAR(frames * kFrame, 3.0f, kFrame * 1.5f);
                EXPECT_EQ(App_State.physics_enabled, 0);
            } else {
                EXPECT_EQ(frames, 400);
            }
        }
        // Moving again during the wait: the 3 s start over.
        ragdoll->rest_timer = 0.0f;
        App_State.physics_enabled = 1;
        for (int f = 0; f < 120; ++f) ASSERT_EQ(fade_out_request(*ragdoll), 0);
        RigidBody* head = ragdoll->rigid_bodies[2];
        head->SetPos(head->GetPos() + D3DXVECTOR3(0, 0.5f * kFrame, 0));
        EXPECT_EQ(fade_out_request(*ragdoll), 0);
        EXPECT_EQ(ragdoll->rest_timer, 0.0f);
        int frames = 0;
        while (!fade_out_request(*ragdoll)) ASSERT_LT(++frames, 1000);
        EXPECT_NEAR(frames * kFrame, 3.0f, kFrame * 1.5f);
    }
}

// What the ragdoll asks of the shared state waits in its requests until taken, once; a
// later call of the same frame overrides an earlier one, as a write to the state would.
TEST_F(Control, RequestsWaitUntilTakenAndTheLastOfAFrameHolds) {
    const D3DXVECTOR3 at(3, 4, -30);
    RagdollRequests r = ragdoll->TakeRequests();
    EXPECT_EQ(r.physics_enabled, -1);
    EXPECT_FALSE(r.move_character);

    // The update moves the character from where it was given; the state is not touched.
    App_State.character_position = D3DXVECTOR3(50, 50, 50);
    ragdoll->physics_weight = 0.0f;
    ragdoll->Update(nullptr, mouse_data{}, at);
    EXPECT_EQ(App_State.character_position, D3DXVECTOR3(50, 50, 50));
    r = ragdoll->TakeRequests();
    EXPECT_TRUE(r.move_character);
    EXPECT_EQ(r.character_position, at);  // no root motion without a model, weight 0
    EXPECT_EQ(r.physics_enabled, -1);
    EXPECT_FALSE(ragdoll->TakeRequests().move_character);  // taken once

    // At rest it asks to stop; a grab later in the same frame asks to run again.
    ragdoll->released = 1;
    ragdoll->SetGravityFactor(9.0f);
    for (RigidBody* b : ragdoll->rigid_bodies) b->SetVelocity(D3DXVECTOR3(0, 0, 0));
    ragdoll->FadeOutRequest();  // the first look has nothing to compare with
    ragdoll->rest_timer = 3.5f;
    ASSERT_EQ(ragdoll->FadeOutRequest(), 1);
    EXPECT_EQ(ragdoll->TakeRequests().physics_enabled, 0);
    ragdoll->rest_timer = 3.5f;
    ASSERT_EQ(ragdoll->FadeOutRequest(), 1);
    ragdoll->Update(nullptr, left(2, 1), at);
    EXPECT_EQ(ragdoll->TakeRequests().physics_enabled, 1);

    // The start point comes back as a move, on the frame's view.
    ragdoll->PlaceCharacterAtStart();
    r = ragdoll->TakeRequests();
    EXPECT_TRUE(r.move_character);
    EXPECT_EQ(r.character_position, ragdoll->StartPosition());
}

// A spin about the middle (head and foot moving opposite ways) is not rest.
TEST_F(Control, SpinningRagdollIsNotAtRest) {
    ragdoll->released = 1;
    ragdoll->SetGravityFactor(9.0f);
    RigidBody* head = ragdoll->rigid_bodies[2];
    RigidBody* foot = ragdoll->rigid_bodies[14];
    for (int i = 0; i < 300; ++i) {
        head->SetPos(head->GetPos() + D3DXVECTOR3(4 * kFrame, 0, 0));
        foot->SetPos(foot->GetPos() - D3DXVECTOR3(4 * kFrame, 0, 0));
        EXPECT_EQ(fade_out_request(*ragdoll), 0);
    }
    EXPECT_EQ(App_State.physics_enabled, 1);
}

// Without gravity a drifting ragdoll counts as settled 10 s after the last grab, however
// slowly it drifts (here 5 and 21 pixels a second); with gravity one that keeps moving
// visibly is never faded out.
TEST_F(Control, DriftingRagdollSettlesOnlyWithoutGravity) {
    clear_obstacles();
    for (float k : {0.0f, 9.0f}) {
        for (float drift : {0.5f, 2.0f}) {
            SCOPED_TRACE(testing::Message() << "gravity factor " << k << ", " << drift << " units/s");
            ragdoll->SetGravityFactor(k);
            ragdoll->time_since_grab = 0.0f;
            ragdoll->rest_timer = 0.0f;
            ragdoll->released = 1;
            ragdoll->physics_weight = 1.0f;
            App_State.physics_enabled = 1;
            int answered_at = -1;
            for (int f = 0; f < 62 * 12 && answered_at < 0; ++f) {
                move_bodies(*ragdoll, D3DXVECTOR3(drift * kFrame, 0, 0), 0.0f);
                still_frame();
                if (fade_out_request(*ragdoll)) answered_at = f;
                ASSERT_TRUE(answered_at >= 0 || App_State.physics_enabled == 1) << "stopped while it drifts";
            }
            if (k == 0.0f) EXPECT_NEAR(answered_at * kFrame, 10.0f, 0.05f);
            else EXPECT_EQ(answered_at, -1);
        }
    }
}

// Dragging an obstacle up under a ragdoll lying on it flicks the ragdoll along.
TEST_F(Control, DraggingAnObstacleUpFlicksTheRagdollLyingOnIt) {
    struct Case {
        bool dragging, lying_on_it;
        float dy;
        bool flicked;
    };
    const Case cases[] = {{true, true, 2.0f, true},
                          {true, true, -2.0f, false},
                          {false, true, 2.0f, false},
                          {true, false, 2.0f, false}};
    for (const Case& c : cases) {
        make(1024, 768);
        clear_obstacles();
        ragdoll->SetGravityFactor(9.0f);
        ragdoll->MoveObstacle(9, D3DXVECTOR3(0, -50, 0), false);
        if (c.lying_on_it) touch(6, 9);
        still_frame();
        D3DXVECTOR3 before = mean_velocity();
        ragdoll->MoveObstacle(9, D3DXVECTOR3(1.0f, -50 + c.dy, 0), c.dragging);
        EXPECT_EQ(ragdoll->world_bodies[9]->GetPos(), D3DXVECTOR3(1.0f, -50 + c.dy, 0));
        D3DXVECTOR3 v = mean_velocity();
        if (c.flicked) {
            // The window moved (1, 2) units in 0.016 s; each body got that times a factor
            // between 1 and 2, then one frame passed under gravity.
            EXPECT_GT(v.y, 125.0f - 88.2f * kFrame - 1.0f);
            EXPECT_LT(v.y, 250.0f);
            EXPECT_GT(v.x, 62.5f - 1.0f);
            EXPECT_LT(v.x, 125.0f);
        } else {
            EXPECT_EQ(v, before);
        }
    }
    // Bodies beyond the obstacles are not moved this way.
    D3DXVECTOR3 floor = ragdoll->world_bodies[kFloorBody]->GetPos();
    ragdoll->MoveObstacle(kFloorBody, D3DXVECTOR3(0, 100, 0), false);
    EXPECT_EQ(ragdoll->world_bodies[kFloorBody]->GetPos(), floor);
}

}  // namespace
