/*
 * Links the state record and the overlay controls. Their settings and per-frame input are built
 * from the record. After each call into the controls, their queued requests are taken and applied
 * back at once. gdi_window names the panel's window while a set of controls exists.
 */
#include "app/overlay_state.h"

#include "app/camera.h"
#include "app/frame_timing.h"
#include "app/settings_keeper.h"
#include "physics/wobbleto_ragdoll.h"
#include "sound/sound_effects.h"

namespace {

// An obstacle fading in or out ticks as an impact of group 0 at strength 12.
constexpr int kTickGroup = 0;
constexpr float kTickStrength = 12.0f;

}  // namespace

// Panel and toy places come from the kept settings only when a settings keeper exists; otherwise
// the defaults stand.
OverlaySettings overlay_settings(const App_State_Record& s) {
    OverlaySettings settings = default_overlay_settings();
    settings.screen_width = s.screen_width;
    settings.screen_height = s.screen_height;
    settings.ragdoll = s.ragdoll;
    settings.master_volume = s.master_volume;
    if (s.settings) {
        const Settings kept = s.settings->Current();
        settings.panel_place = kept.panel;
        settings.toys_shown = kept.toys_shown;
        for (int i = 0; i < kObstacleCount; ++i) settings.toy_places[i] = kept.toys[i];
    }
    return settings;
}

float gravity_in_force(const App_State_Record& s) {
    // Until the frame loop has applied the gravity setting (at the end of the first frame,
    // after the controls are made), the setting's is the one about to hold.
    if (!s.ragdoll || s.gravity_level != s.last_gravity_level) return gravity_factor_for_level(s.gravity_level);
    return s.ragdoll->gravity_factor;
}

OverlayFrameInput overlay_frame_input(const App_State_Record& s) {
    OverlayFrameInput in;
    in.frame_time = static_cast<float>(s.frame_time);
    in.camera = desktop_camera_of(s);
    in.character_z = s.character_position.z;
    in.fade_level = s.fade_level;
    in.fade_in = s.fade_in != 0;
    in.fade_out = s.fade_out != 0;
    in.fade_out_stops = s.fade_out_stops != 0;
    in.ui_hidden = s.ui_hidden != 0;
    in.gravity_factor = gravity_in_force(s);
    return in;
}

std::unique_ptr<UI_Components> make_overlay_controls(App_State_Record& s, WidgetWindowMaker make_window) {
    auto ui = std::make_unique<UI_Components>(overlay_settings(s), overlay_frame_input(s), std::move(make_window));
    s.gdi_window = ui->panel.Handle();
    return ui;
}

// The set is destroyed before gdi_window is cleared, so the handle is never cleared while the
// panel still exists.
void close_overlay_controls(App_State_Record& s, std::unique_ptr<UI_Components> ui) {
    ui.reset();
    s.gdi_window = 0;
}

void update_overlay_controls(App_State_Record& s, UI_Components& ui, bool fade_out_ran_out) {
    ui.Update(overlay_frame_input(s), fade_out_ran_out);
    apply_overlay_requests(s, ui.TakeRequests());
}

bool overlay_window_event(App_State_Record& s, UI_Components& ui, unsigned long window, WidgetMessage message) {
    const bool handled = ui.WindowProc(window, message);
    apply_overlay_requests(s, ui.TakeRequests());
    return handled;
}

// end_fade_out is applied before start_fade_out, so a batch with both leaves fade_out on. The
// volume is taken even without sound, but the queued sounds are dropped then.
void apply_overlay_requests(App_State_Record& s, const OverlayRequests& r) {
    if (r.physics_enabled) s.physics_enabled = 1;
    if (r.end_fade_out) s.fade_out = 0;
    if (r.start_fade_out) {
        // A fade request replaces the opposite one.
        s.fade_in = 0;
        s.fade_out = 1;
    }
    if (r.hide_interface) {
        s.ui_hidden = 1;
        s.hold_opaque = 1;
    }
    if (r.set_volume) s.master_volume = r.master_volume;
    if (!s.sound) return;
    for (int i = 0; i < r.appearance_sounds; ++i) s.sound->PlayAppearanceSound();
    for (int i = 0; i < r.obstacle_ticks; ++i) s.sound->PlayImpact(kTickGroup, kTickStrength);

}
