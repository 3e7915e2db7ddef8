#include "app/character_thread.h"

#include "app/app_state.h"
#include "app/backends.h"
#include "app/camera.h"
#include "app/character_windows.h"
#include "app/commands.h"
#include "app/frame_timing.h"
#include "app/overlay_state.h"
#include "app/ragdoll_state.h"
#include "app/scene.h"
#include "app/settings_exchange.h"
#include "app/state_exchange.h"
#include "behaviour/mix_control_sequencer.h"
#include "behaviour/wob_behavior.h"
#include "model/character_mesh.h"
#include "physics/ragdoll_tables.h"
#include "physics/wobbleto_ragdoll.h"
#include "sound/sound_effects.h"
#include "framework/system/process_memory.h"
#include "framework/system/timer.h"

namespace {

void update_view_position(App_State_Record& s) {
    D3DXVECTOR3 p = project_to_desktop(s, s.character_position);
    s.character_view_position = D3DXVECTOR3(p.x, p.y, 0.0f);
}

void delete_overlay_controls(App_State_Record& s) {
    close_overlay_controls(s, std::unique_ptr<UI_Components>(s.ui_components));
    s.ui_components = nullptr;
}

// The player lives for one run of the thread; the ragdoll outlives it, so it lets go first.
void create_sound(App_State_Record& s) {
    s.sound = SoundEffects::Create(make_sound_device(), "");
    s.sound->SetMasterVolume(effective_master_volume(s));
    if (s.ragdoll) s.ragdoll->SetSounds(s.sound);
}

void delete_sound(App_State_Record& s) {
    if (s.ragdoll) s.ragdoll->SetSounds(nullptr);
    delete s.sound;
    s.sound = nullptr;
}

// The main thread asks for the appearance sound through a word; only this thread plays.
void play_requested_sound(App_State_Record& s) {
    if (s.appearance_sound_request.exchange(0) && s.sound) s.sound->PlayAppearanceSound();
}

// What the first frame needs; the sound player comes after it (finish_set_up).
bool set_up(App_State_Record& s, CharacterWindows& windows) {
    // A request left from before this run was for a player that is gone.
    s.appearance_sound_request = 0;
    // A run stopped in the middle of a fade leaves its flags behind; this one starts afresh.
    s.fade_out = 0;
    s.fade_out_stops = 0;
    s.hold_opaque = 0;
    s.fade_elapsed = 0.0f;
    s.fade_direction_seen = 0;
    s.fade_in = 1;
    s.fade_level = 0.0f;
    s.physics_enabled = 1;
    build_view_matrix(s);
    // The home capture of the first scene step places the floor on this view.
    set_ragdoll_frame(s);
    s.ui_window_x = 64;
    s.ui_window_y = 64;
    if (!windows.create(s)) return false;
    update_view_position(s);
    scene_step(s);
    s.ui_components =
        make_overlay_controls(s, [&windows](const WidgetWindowConfig& config) {
            return windows.create_widget_window(config);
        }).release();
    return true;
}

// Opening the audio device and loading the sounds take tens of milliseconds that the first
// frame need not wait for. Running is announced once the player is there.
void finish_set_up(App_State_Record& s) {
    create_sound(s);
    s.character_running = 1;
    wake_main_thread(s);
    if (s.sound) s.sound->PlayAppearanceSound();
}

void enter_slow_mode(App_State_Record& s) {
    // Deleting the controls closes the panel. All their bodies leave the world, the
    // obstacles' too, or the ragdoll would bump into obstacles no one sees.
    delete_overlay_controls(s);
    if (s.ragdoll)
        for (int body = 0; body < kObstacleBodyCount; ++body)
            s.ragdoll->MoveObstacle(body, D3DXVECTOR3(-10000, 0, 0), false);
}

void update(App_State_Record& s, CharacterWindows& windows) {
    if (s.sound) {
        s.sound->SetMasterVolume(effective_master_volume(s));
        s.sound->RefreshVolumes();
    }
    play_requested_sound(s);
    // The sequencer may start the next playlist, whose first segment the behaviour then starts.
    update_behaviour(s);
    if (s.mesh) update_character(s, *s.mesh, s.frame_time);
    scene_step(s);
    windows.place(s);
    update_view_position(s);
}

void tear_down(App_State_Record& s, CharacterWindows& windows) {
    s.stop_character = 0;
    take_kept_settings(s);
    delete_overlay_controls(s);
    delete_sound(s);
    windows.destroy(s);
    s.character_running = 0;
    wake_main_thread(s);
}

}  // namespace

bool set_up_character(App_State_Record& s, CharacterWindows& windows) {
    if (!set_up(s, windows)) return false;
    finish_set_up(s);
    return true;
}
void tear_down_character(App_State_Record& s, CharacterWindows& windows) { tear_down(s, windows); }

bool frame_step(App_State_Record& s, CharacterWindows& windows, FrameClock& clock) {
    if (!frame_timing_gate(s, clock.absolute_time())) return false;
    const bool faded_out = fade_step(s, s.ui_components && !s.slow_mode);
    const double physics_step = physics_step_update(s);
    // While the walk leads, the ragdoll follows the skeleton and its advance shows nowhere.
    if (s.physics_enabled && s.ragdoll && !s.ragdoll->PinnedToAnimation())
        s.ragdoll->Advance(static_cast<float>(physics_step));
    if (frame_time_update(s, clock.elapsed_time())) enter_slow_mode(s);
    set_ragdoll_frame(s);
    // The part under the cursor and the button edges, for the ragdoll's mouse control in the
    // render; before the model's update deforms the skin anew, so that the click meets the
    // skin the user saw.
    if (s.behavior) update_mouse(s.behavior->mouse, mouse_input(s));
    update(s, windows);
    windows.render(s);
    if (s.ui_components && !s.slow_mode) update_overlay_controls(s, *s.ui_components, faded_out);
    windows.present(s);
    float gravity_factor = 0.0f;
    if (gravity_update(s, &gravity_factor) && s.ragdoll) s.ragdoll->SetGravityFactor(gravity_factor);
    take_kept_settings(s);
    return true;
}

void run_character(App_State_Record& s, CharacterWindows& windows, FrameClock& clock) {
    if (set_up(s, windows)) {
        bool first_frame_shown = false;
        while (!s.stop_character) {
            if (!windows.dispatch_pending(s)) break;
            if (s.stop_character) break;
            // Sleep until the next frame is due or a window event arrives, instead of spinning.
            double wait = frame_time_until_due(s, clock.absolute_time());
            if (wait > 0.0) {
                windows.wait_for_events(wait);
                continue;
            }
            if (frame_step(s, windows, clock) && !first_frame_shown) {
                first_frame_shown = true;
                // Both cores are busy with the tray and the sound next: the X server gets
                // the first frame before they start.
                windows.wait_until_presented();
                finish_set_up(s);
                // Start-up's scratch memory (file text, shader compiles, sound files) is free now.
                return_freed_memory();
            }
        }
    }
    s.character_loop_active = 0;
    tear_down(s, windows);
}

void character_thread_main(App_State_Record& s) {
    auto windows = make_character_windows();
    SystemFrameClock clock;
    run_character(s, *windows, clock);
}
