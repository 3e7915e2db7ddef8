// The overlay controls on windows that only record (no display), in the world of a
// ragdoll, with a cursor the test moves, on a 1280 x 800 desktop; images from the
// build's installation folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/overlay_state.h"
#include "app/ragdoll_state.h"
#include "framework/windows/cursor_position.h"
#include "framework/windows/widget_window.h"
#include "overlay/ui_components.h"
#include "physics/ragdoll_tables.h"
#include "physics/wobbleto_ragdoll.h"
#include "sound/sound_settings.h"

inline void reset_overlay_state(App_State_Record& s, int width, int height) {
    set_desktop_view(s, width, height);
    D3DXMatrixIdentity(&s.world_matrix);
    s.character_position = D3DXVECTOR3(0, 0, kCharacterPlaneZ);
    s.frame_time = 1.0 / 60.0;
    s.physics_enabled = 0;
    // A fresh run: its first frame gives the ragdoll the setting's gravity.
    s.gravity_level = 0;
    s.last_gravity_level = 100;
    s.fade_in = 0;
    s.fade_out = 0;
    s.fade_level = 1.0f;
    s.fade_elapsed = 0.0f;
    s.ui_hidden = 0;
    s.hold_opaque = 0;
    s.stop_character = 0;
    s.slow_mode = 0;
    s.slow_frame_count = 0;
    s.gdi_window = 0;
    s.sound = nullptr;
    s.master_volume = default_sound_settings().start_master_volume;
    // The frame gate starts afresh with each test's clock.
    s.timing_started = false;
    s.frame_accumulator = 0.0;
    s.physics_step = 0.0;
    s.last_absolute_time = 0.0;
    s.absolute_time_total = 0.0;
    s.character_alpha = 255.0f;
}

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_dir_ = get_current_dir_name();
        ASSERT_EQ(chdir(media_dir().c_str()), 0);
        reset_overlay_state(App_State, 1280, 800);
        ragdoll = std::make_unique<Wobbleto_Ragdoll>(nullptr, nullptr, ragdoll_settings(App_State));
        App_State.ragdoll = ragdoll.get();
        set_ragdoll_frame(App_State);
        ragdoll->PlaceFloor();
        // As after the first frame, which gives the ragdoll the setting's gravity.
        ragdoll->SetGravityFactor(9.0f);
        App_State.last_gravity_level = App_State.gravity_level;
        set_cursor_position_query(&OverlayTest::cursor_query, this);
    }

    void TearDown() override {
        close_overlay_controls(App_State, std::move(ui));
        App_State.ragdoll = nullptr;
        ragdoll.reset();
        set_cursor_position_query(nullptr, nullptr);
        reset_overlay_state(App_State, 1280, 800);
        if (!old_dir_.empty()) (void)chdir(old_dir_.c_str());
    }

    virtual std::string media_dir() const { return WOBBLETO_MEDIA_DIR; }

    void make() {
        windows.clear();
        ui = make_overlay_controls(App_State, [this](const WidgetWindowConfig& c) {
            auto w = std::make_unique<NullWidgetWindow>(c);
            windows.push_back(w.get());
            return w;
        });
    }

    static NullWidgetWindow& window_of(const GDI_BASE& widget) {
        return *static_cast<NullWidgetWindow*>(widget.window.get());
    }

    // Frames of the overlay's update at the given duration.
    void frames(int n, double seconds = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) {
            App_State.frame_time = seconds;
            set_ragdoll_frame(App_State);
            update_overlay_controls(App_State, *ui, false);
        }
    }

    void press(const GDI_BASE& widget) {
        overlay_window_event(App_State, *ui, widget.Handle(), WidgetMessage::left_button_down);
    }
    void release(const GDI_BASE& widget) {
        overlay_window_event(App_State, *ui, widget.Handle(), WidgetMessage::left_button_up);
    }

    // Shows the ten obstacles as the "on" button does.
    void show_obstacles() {
        press(*ui->buttons[2]);
        release(*ui->buttons[2]);
        for (int i = 0; i < 200 && ui->obstacles_hidden; ++i) frames(1);
        ASSERT_EQ(ui->obstacles_hidden, 0);
    }

    int total_changes() const {
        int n = 0;
        for (const NullWidgetWindow* w : windows) n += w->changes;
        return n;
    }

    D3DXVECTOR3 body_position(int body) const { return ragdoll->world_bodies[body]->GetPos(); }
    D3DXVECTOR3 ray_point(float x, float y) const {
        return unproject_to_plane(App_State, x, y, App_State.character_position.z);
    }

    static bool cursor_query(void* self, int& x, int& y) {
        auto* t = static_cast<OverlayTest*>(self);
        x = t->cursor_x;
        y = t->cursor_y;
        return true;
    }

    int cursor_x = 0, cursor_y = 0;
    std::unique_ptr<Wobbleto_Ragdoll> ragdoll;
    std::unique_ptr<UI_Components> ui;
    std::vector<NullWidgetWindow*> windows;  // in the order they were made: panel first

private:
    std::string old_dir_;
};
