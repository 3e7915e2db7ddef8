// A whole session of the toy without a display: the generated character, behaviour,
// ragdoll and sequencer in App_State, the character thread's set-up and frame steps
// on a fake clock at 60 frames a second, the render step's order without drawing, and
// a scripted cursor and buttons that reach the ragdoll through the real picking.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/character_alpha.h"
#include "app/character_thread.h"
#include "app/character_windows.h"
#include "app/ragdoll_state.h"
#include "app/state_exchange.h"
#include "behaviour/mix_control_sequencer.h"
#include "behaviour/wob_behavior.h"
#include "framework/windows/cursor_position.h"
#include "framework/render/null_render_device.h"
#include "framework/system/timer.h"
#include "model/character_mesh.h"
#include "model/mesh_hierarchy.h"
#include "physics/ragdoll_tables.h"
#include "physics/wobbleto_ragdoll.h"

// Impact and grab sounds the ragdoll asked for.
struct CountedSounds : RagdollSounds {
    int impacts = 0, grabs = 0;
    void PlayImpact(int, float) override { ++impacts; }
    void PlayGrabSound() override { ++grabs; }
};

class ToySession {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    ToySession(int width, int height) {
        App_State_Record& s = App_State;
        reset_state(s, width, height);
        loaded = SUCCEEDED(load_character(App_State, &device, mesh, WOBBLETO_MEDIA_DIR "/Wob_Idles.X"));
        behavior.load_file(WOBBLETO_MEDIA_DIR "/walk_test.xml");
        ragdoll = std::make_unique<Wobbleto_Ragdoll>(nullptr, &mesh, ragdoll_settings(s));
        ragdoll->SetSounds(&sounds);
        s.mesh = &mesh;
        s.behavior = &behavior;
        s.ragdoll = ragdoll.get();
        s.mixer = &mixer;
        set_up = set_up_character(s, windows);
        ragdoll->SetSounds(&sounds);  // the run's player takes them at set-up; count them here
    }

    ~ToySession() {
        App_State_Record& s = App_State;
        tear_down_character(s, windows);
        s.mesh = nullptr;
        s.behavior = nullptr;
        s.ragdoll = nullptr;
        s.mixer = nullptr;
    }

    bool ready() const { return loaded && set_up && mesh.root; }

    // One frame step per call, as the loop runs them.
    void frame() {
        clock.now += kFrame;
        frame_step(App_State, windows, clock);
    }
    void run(double seconds) {
        for (double t = 0; t < seconds; t += kFrame) frame();
    }
    // Frames until done() or the time runs out; false on the time-out.
    template <typename Done>
    bool run_until(double max_seconds, Done done) {
        for (double t = 0; t < max_seconds; t += kFrame) {
            if (done()) return true;
            frame();
        }
        return done();
    }

    // The cursor and the buttons over the character window.
    void cursor_to(float x, float y) {
        cursor_x = x;
        cursor_y = y;
    }
    void cursor_to(const D3DXVECTOR3& pixel) { cursor_to(pixel.x, pixel.y); }
    void left(bool down) { App_State.left_button_down = down ? 1 : 0; }
    void right(bool down) { App_State.right_button_down = down ? 1 : 0; }

    // Desktop pixel of a ragdoll body's centre.
    D3DXVECTOR3 pixel_of_body(int k) const { return project_to_desktop(App_State, ragdoll->rigid_bodies[k]->GetPos()); }
    // A desktop pixel near the body's centre where the picking finds that body.
    bool pixel_on_part(int k, D3DXVECTOR3* pixel) const {
        // Whole pixels, as the cursor reports them.
        D3DXVECTOR3 centre = pixel_of_body(k);
        centre.x = std::floor(centre.x);
        centre.y = std::floor(centre.y);
        for (int r = 0; r < 30; ++r)
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                    mouse_data probe;
                    // At the pixel's centre, as the picking of a cursor on it.
                    pick_part(probe, desktop_camera_of(App_State), ragdoll->bones, mouse_input(App_State).skin,
                              centre.x + dx + 0.5f, centre.y + dy + 0.5f);
                    if (probe.picked_part == k) {
                        *pixel = D3DXVECTOR3(centre.x + dx, centre.y + dy, 0);
                        return true;
                    }
                }
        return false;
    }
    // Pixels per world unit where the pelvis is: how big the character is drawn.
    float drawn_scale() const {
        const D3DXVECTOR3 p = ragdoll->rigid_bodies[0]->GetPos();
        const D3DXVECTOR3 a = project_to_desktop(App_State, p);
        const D3DXVECTOR3 b = project_to_desktop(App_State, p + D3DXVECTOR3(0, 10, 0));
        return (a.y - b.y) / 10.0f;
    }
    // Desktop rectangle (left, top, right, bottom) around the character's bodies.
    void body_extent(float* l, float* t, float* r, float* b) const {
        *l = *t = 1e9f;
        *r = *b = -1e9f;
        for (int k = 0; k < kRagdollBodyCount; ++k) {
            const RagdollBone& bone = ragdoll->bones[k];
            for (int corner = 0; corner < 8; ++corner) {
                D3DXVECTOR3 c((corner & 1 ? 0.5f : -0.5f) * bone.picking_box_size.x,
                              (corner & 2 ? 0.5f : -0.5f) * bone.picking_box_size.y,
                              (corner & 4 ? 0.5f : -0.5f) * bone.picking_box_size.z),
                    w;
                D3DXVec3TransformCoord(&w, &c, &bone.world);
                D3DXVECTOR3 p = project_to_desktop(App_State, w);
                *l = std::min(*l, p.x);
                *r = std::max(*r, p.x);
                *t = std::min(*t, p.y);
                *b = std::max(*b, p.y);
            }
        }
    }

    NullRenderDevice device;
    CCharacterMesh mesh;
    wob_behavior behavior;
    std::unique_ptr<Wobbleto_Ragdoll> ragdoll;
    Mix_Control_Sequencer mixer;
    CountedSounds sounds;
    float cursor_x = -1000, cursor_y = -1000;

private:
    struct Clock final : FrameClock {
        double now = 1.0;
        double absolute_time() override { return now; }
        double elapsed_time() override { return kFrame; }
    };

    // The render step without drawing; the present step's alpha.
    struct Windows final : CharacterWindows {
        explicit Windows(ToySession* session) : session_(session) {}
        bool create(App_State_Record&) override {
            set_cursor_position_query(&Windows::cursor, session_);
            return true;
        }
        bool dispatch_pending(App_State_Record&) override { return true; }
        void wait_for_events(double) override {}
        void place(App_State_Record&) override {}
        void render(App_State_Record& s) override {
            if (!s.mesh || !s.mesh->root || !s.ragdoll) return;
            s.mesh->ComposeAnimated(s.mesh->root, &s.world_matrix);
            s.ragdoll->Update(s.mesh, s.behavior->mouse, s.character_position);
            apply_ragdoll_requests(s);
            s.mesh->ComposePose(s.mesh->root, &s.world_matrix);
        }
        void present(App_State_Record& s) override { update_character_alpha(s); }
        void destroy(App_State_Record&) override { set_cursor_position_query(nullptr, nullptr); }

        static bool cursor(void* context, int& x, int& y) {
            auto* session = static_cast<ToySession*>(context);
            x = static_cast<int>(session->cursor_x);
            y = static_cast<int>(session->cursor_y);
            return true;
        }
        ToySession* session_;
    };

    static void reset_state(App_State_Record& s, int width, int height) {
        s.screen_width = width;
        s.screen_height = height;
        s.screen_aspect = static_cast<float>(width) / static_cast<float>(height);
        // As the device choice does: the eye moves back on wider desktops.
        s.eye_position = D3DXVECTOR3(0, 0, -1000.0f * static_cast<float>(width) / 1024.0f);
        D3DXMatrixIdentity(&s.world_matrix);
        s.character_position = D3DXVECTOR3(0, 0, 0);
        s.home_capture_pending = 1;
        s.stop_character = 0;
        s.fade_in = 0;
        s.fade_out = 0;
        s.fade_level = s.fade_elapsed = 0.0f;
        s.ui_hidden = 0;
        s.hold_opaque = 0;
        s.slow_mode = 0;
        s.slow_frame_count = 0;
        s.character_alpha = 255.0f;
        s.gravity_level = 0;
        s.last_gravity_level = 100;
        s.left_button_down = s.middle_button_down = s.right_button_down = 0;
        s.app_time = s.frame_time = s.frame_accumulator = s.physics_step = 0.0;
        s.last_absolute_time = s.absolute_time_total = 0.0;
        s.timing_started = false;
    }

    Clock clock;
    Windows windows{this};
    bool loaded = false, set_up = false;
};
