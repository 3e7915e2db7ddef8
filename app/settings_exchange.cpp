/*
 * Moves values between the kept record and the live state, in both directions. Start-up copies the
 * record in. The character thread copies the sliders, the panel and the toys back through the
 * keeper's Change.
 */
#include "app/settings_exchange.h"

#include "app/overlay_state.h"
#include "app/settings_keeper.h"
#include "overlay/ui_components.h"
#include "physics/wobbleto_ragdoll.h"

void apply_kept_settings(App_State_Record& s, const Settings& kept) {
    s.master_volume = kept.master_volume;
    s.sound_on = kept.sound_on ? 1 : 0;
    if (s.ragdoll) {
        s.ragdoll->SetGravityFactor(kept.gravity);
        // Records the current gravity level as already applied.
        s.last_gravity_level = s.gravity_level;
    }
}

void take_kept_settings(App_State_Record& s) {
    if (!s.settings) return;
    const int volume = s.master_volume;
    const float gravity = gravity_in_force(s);
    // In slow mode there is no UI to read, so only the volume and gravity are taken. The panel and
    // toy places keep their kept values.
    const UI_Components* ui = s.slow_mode ? nullptr : s.ui_components;
    s.settings->Change([&](Settings& kept) {
        kept.master_volume = volume;
        kept.gravity = gravity;
        if (!ui) return;
        // A panel that was not placed by hand is stored as unknown, so no line is written for it.
        kept.panel = ui->panel_placed_by_hand ? KeptPlace{true, ui->panel.x, ui->panel.y} : KeptPlace{};
        // A fade in either direction shows where it is going.
        kept.toys_shown = ui->obstacle_fade_in || (!ui->obstacles_hidden && !ui->obstacle_fade_out);
        for (int i = 0; i < kObstacleCount; ++i)
            kept.toys[i] =
                ui->placed_by_hand[i] ? KeptPlace{true, ui->obstacles[i]->x, ui->obstacles[i]->y} : KeptPlace{};
    });
}

// The stored volume is left as it is, so switching the sound back on restores it.
int effective_master_volume(const App_State_Record& s) { return s.sound_on ? s.master_volume : kSilentMasterVolume; }
