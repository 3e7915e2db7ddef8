// A desktop, a ragdoll in its world and a frame loop that drives it the way the
// character thread does: advance the physics when enabled, then the per-frame update.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/ragdoll_state.h"
#include "physics/mouse_data.h"
#include "physics/ragdoll_tables.h"
#include "physics/wobbleto_ragdoll.h"

// Sounds the ragdoll asked for, in order.
struct RecordedSounds : RagdollSounds {
    struct Impact {
        int group;
        float strength;
    };
    std::vector<Impact> impacts;
    int grabs = 0;
    void PlayImpact(int group, float strength) override { impacts.push_back({group, strength}); }
    void PlayGrabSound() override { ++grabs; }
    bool heard_group(int group) const {
        for (const Impact& i : impacts)
            if (i.group == group) return true;
        return false;
    }
};

inline void set_desktop(int width, int height) {
    App_State_Record& s = App_State;
    s.screen_width = width;
    s.screen_height = height;
    s.eye_position = D3DXVECTOR3(0, 0, -1000.0f * width / 1024.0f);
    D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&s.view_matrix, &s.eye_position, &at, &up);
    D3DXMatrixIdentity(&s.world_matrix);
    s.character_position = D3DXVECTOR3(0, 0, 0);
    s.frame_time = 0.016;
    s.physics_enabled = 1;
}

// A ragdoll built as start-up builds it on the desktop of the state record, with the
// record's frame.
inline std::unique_ptr<Wobbleto_Ragdoll> make_ragdoll(CCharacterMesh* mesh = nullptr) {
    auto r = std::make_unique<Wobbleto_Ragdoll>(nullptr, mesh, ragdoll_settings(App_State));
    r->SetFrame(ragdoll_frame_input(App_State));
    return r;
}

// The frame code's side of the ragdoll's update: the frame from the record, the
// requests back into it.
inline void update_ragdoll(Wobbleto_Ragdoll& r, CCharacterMesh* mesh, const mouse_data& m) {
    r.SetFrame(ragdoll_frame_input(App_State));
    r.Update(mesh, m, App_State.character_position);
    apply_ragdoll_requests(App_State, r.TakeRequests());
}

// The sequencer's question, with the stop it asks for applied as the frame code does.
inline int fade_out_request(Wobbleto_Ragdoll& r) {
    r.SetFrame(ragdoll_frame_input(App_State));
    const int answer = r.FadeOutRequest();
    apply_ragdoll_requests(App_State, r.TakeRequests());
    return answer;
}

class RagdollWorld : public ::testing::Test {
protected:
    static constexpr float kFrame = 0.016f;

    void SetUp() override { make(1024, 768); }

    void make(int width, int height) {
        set_desktop(width, height);
        ragdoll = make_ragdoll();
        ragdoll->SetSounds(&sounds);
    }

    // What the overlay does when its obstacles are hidden: move them out of the way.
    void clear_obstacles() {
        for (int i = 0; i < kObstacleBodyCount; ++i) ragdoll->MoveObstacle(i, D3DXVECTOR3(-10000, 0, 0), false);
    }

    // The home capture and the first frame's gravity.
    void ready_to_fall() {
        clear_obstacles();
        ragdoll->PlaceFloor();
        ragdoll->SetGravityFactor(9.0f);
        ragdoll->physics_weight = 1.0f;
    }

    void frame(const mouse_data& m = mouse_data{}) {
        if (App_State.physics_enabled && !ragdoll->PinnedToAnimation()) ragdoll->Advance(kFrame);
        update_ragdoll(*ragdoll, nullptr, m);
    }

    void run(float seconds, const mouse_data& m = mouse_data{}) {
        for (float t = 0; t < seconds; t += kFrame) frame(m);
    }

    float floor_top() const { return ragdoll->world_bodies[kFloorBody]->GetPos().y + 7.5f; }

    float worst_joint_violation() const {
        float worst = 0;
        for (PhysicsJoint* j : ragdoll->joints) worst = std::max(worst, j->LimitViolation());
        return worst;
    }

    float worst_joint_separation() const {
        float worst = 0;
        for (PhysicsJoint* j : ragdoll->joints) worst = std::max(worst, j->Separation());
        return worst;
    }

    float total_speed() const {
        float s = 0;
        for (RigidBody* b : ragdoll->rigid_bodies) {
            D3DXVECTOR3 v = b->GetVelocity();
            s += D3DXVec3Length(&v);
        }
        return s;
    }

    RecordedSounds sounds;
    std::unique_ptr<Wobbleto_Ragdoll> ragdoll;
};
