// The overlay controls' rules on windows that only record: the set and its places, the
// window procedure and the button actions, the per-frame fades, drags and sliders, and the
// link to the ragdoll's world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "app/character_thread.h"
#include "app/character_windows.h"
#include "app/frame_timing.h"
#include "physics/mouse_data.h"
#include "framework/system/timer.h"
#include "app/settings_keeper.h"
#include "sound/sound_settings.h"
#include "overlay/gdi_slider.h"
#include "overlay/toy_fan.h"
#include "overlay/widget_table.h"
#include "tests/overlay/overlay_fixture.h"
#include "tests/support/manual_clock.h"

namespace {

constexpr float kAway = -10000.0f;

TEST_F(OverlayTest, MakesThePanelAndItsWidgetsHiddenAtTheirPlaces) {
    make();
    ASSERT_EQ(windows.size(), 18u);  // panel, 5 buttons, 10 obstacles, 2 sliders
    const NullWidgetWindow& panel = window_of(ui->panel);
    EXPECT_EQ(panel.config.class_name, "GDI_INTERFACE");
    EXPECT_EQ(panel.config.owner, 0ul);
    EXPECT_EQ(App_State.gdi_window, panel.id());
    EXPECT_EQ(ui->panel.x, 1280 - 190);
    EXPECT_EQ(ui->panel.y, 30);
    EXPECT_LE(ui->panel.width, 190);

    for (int i = 0; i < kButtonCount; ++i) {
        const GDI_Button& b = *ui->buttons[i];
        EXPECT_EQ(b.id, kButtons[i].id);
        EXPECT_EQ(b.x, ui->panel.x + kButtons[i].offset_x) << b.id;
        EXPECT_EQ(b.y, ui->panel.y + kButtons[i].offset_y) << b.id;
    }
    for (int i = 0; i < kSliderCount; ++i) {
        const GDI_Slider& sl = *ui->sliders[i];
        // The gravity handle shows the full gravity in force at the track's right end; the
        // volume handle starts in the middle of its track.
        const int start = i == 0 ? 128 : 86;
        EXPECT_EQ(sl.offset_x, start) << sl.id;
        EXPECT_EQ(sl.x, ui->panel.x + start) << sl.id;
        EXPECT_EQ(sl.y, ui->panel.y + (i == 0 ? 190 : 228));
        EXPECT_EQ(sl.value, i == 0 ? 1.0f : 0.5f);
        EXPECT_EQ(sl.minimum, 44);
        EXPECT_EQ(sl.maximum, 128);
    }
    // The toys wait in the fan below the panel, where they come in.
    for (int i = 0; i < kObstacleCount; ++i) {
        const GDI_BASE& o = *ui->obstacles[i];
        EXPECT_EQ(o.id, 3 + i);
        const ToyBox want = toy_fan_place(i, o.width, o.height,
                                          {ui->panel.x, ui->panel.y, ui->panel.width, ui->panel.height}, 1280, 800);
        EXPECT_EQ(o.x, want.x) << o.id;
        EXPECT_EQ(o.y, want.y) << o.id;
    }
    // Class names and owners; nothing is shown before the character fades in.
    for (const NullWidgetWindow* w : windows) {
        EXPECT_FALSE(w->shown) << w->config.class_name;
        if (w == &panel) continue;
        EXPECT_EQ(w->config.owner, panel.id()) << w->config.class_name;
    }
    EXPECT_EQ(window_of(*ui->buttons[0]).config.class_name, "GDI_017");
    EXPECT_EQ(window_of(*ui->obstacles[0]).config.class_name, "GDI_003");
    EXPECT_EQ(window_of(*ui->sliders[1]).config.class_name, "GDI_023");
    EXPECT_EQ(ui->obstacles_hidden, 1);

    // The windows take their images' sizes.
    EXPECT_EQ(panel.width, ui->panel.width);
    EXPECT_EQ(window_of(*ui->buttons[4]).height, ui->buttons[4]->height);

    close_overlay_controls(App_State, std::move(ui));
    EXPECT_EQ(App_State.gdi_window, 0ul);
}

// Each window gets its widget's image; the set keeps no decoded copy of its own (the window
// system has the pixels), only their size.
TEST_F(OverlayTest, WindowsHoldTheImagesAndTheSetKeepsNoDecodedCopy) {
    make();
    std::vector<const GDI_BASE*> widgets{&ui->panel};
    for (const auto& b : ui->buttons) widgets.push_back(b.get());
    for (const auto& o : ui->obstacles) widgets.push_back(o.get());
    for (const auto& sl : ui->sliders) widgets.push_back(sl.get());
    std::size_t bytes = 0;
    for (const GDI_BASE* w : widgets) {
        SCOPED_TRACE(w->image_file);
        EXPECT_TRUE(w->Shown());
        EXPECT_EQ(w->image, nullptr);
        EXPECT_EQ(w->bitmap, nullptr);
        EXPECT_EQ(window_of(*w).width, w->width);
        EXPECT_EQ(window_of(*w).height, w->height);
        EXPECT_EQ(w->image_bytes, static_cast<std::size_t>(w->width) * w->height * 4);
        bytes += w->image_bytes;
    }
    EXPECT_EQ(ui->ImageBytes(), bytes);
    EXPECT_GT(bytes, 1000000u);  // the panel and the planks alone are over a megabyte
}

TEST_F(OverlayTest, FindsWidgetsByTheirWindows) {
    make();
    EXPECT_EQ(ui->FindWidget(ui->obstacles[9]->Handle()), ui->obstacles[9].get());
    EXPECT_EQ(ui->FindWidget(ui->buttons[3]->Handle()), ui->buttons[3].get());
    EXPECT_EQ(ui->FindWidget(ui->sliders[0]->Handle()), ui->sliders[0].get());
    EXPECT_EQ(ui->FindWidget(ui->panel.Handle()), nullptr);  // the panel is not a widget
    EXPECT_EQ(ui->FindWidget(0), nullptr);
    EXPECT_EQ(ui->FindWidget(12345), nullptr);
    EXPECT_FALSE(ui->WindowProc(12345, WidgetMessage::left_button_down));
    EXPECT_EQ(App_State.physics_enabled, 0);
}

TEST_F(OverlayTest, APressRunsTheButtonsActionAndTheReleaseEndsIt) {
    struct Case {
        int button;
        int fade_out, ui_hidden, hold_opaque, obstacles_in, obstacles_out;
    };
    const Case cases[] = {
        {0, 1, 0, 0, 0, 0},  // close
        {1, 1, 1, 1, 0, 0},  // minimize
        {2, 0, 0, 0, 1, 0},  // obstacles on
        {3, 0, 0, 0, 0, 1},  // obstacles off
    };
    for (const Case& c : cases) {
        reset_overlay_state(App_State, 1280, 800);
        make();
        GDI_Button& b = *ui->buttons[c.button];
        cursor_x = b.x + 5;
        cursor_y = b.y + 5;
        press(b);
        EXPECT_EQ(App_State.physics_enabled, 1) << b.id;
        EXPECT_TRUE(window_of(b).captured) << b.id;
        EXPECT_EQ(b.pressed, 1);
        EXPECT_EQ(ui->last_cursor_x, cursor_x);
        EXPECT_EQ(App_State.fade_out, c.fade_out) << b.id;
        EXPECT_EQ(App_State.ui_hidden, c.ui_hidden) << b.id;
        EXPECT_EQ(App_State.hold_opaque, c.hold_opaque) << b.id;
        EXPECT_EQ(ui->obstacle_fade_in, c.obstacles_in) << b.id;
        EXPECT_EQ(ui->obstacle_fade_out, c.obstacles_out) << b.id;
        release(b);
        EXPECT_EQ(b.pressed, 0);
        EXPECT_FALSE(window_of(b).captured);
    }
    // A press on the panel starts its drag.
    press(ui->panel);
    EXPECT_EQ(ui->panel_drag, 1);
    EXPECT_TRUE(window_of(ui->panel).captured);
    release(ui->panel);
    EXPECT_EQ(ui->panel_drag, 0);
}

// Drawn obstacles (by window) after each frame of a 60 Hz run while the "on" or "off"
// fade runs; returns the frame at which each obstacle changed.
std::vector<int> frames_of_change(OverlayTest* t, UI_Components& ui, bool shown_after,
                                  const std::function<void()>& frame) {
    std::vector<int> changed(kObstacleCount, -1);
    for (int f = 1; f <= 200; ++f) {
        frame();
        for (int i = 0; i < kObstacleCount; ++i) {
            auto* w = static_cast<NullWidgetWindow*>(ui.obstacles[i]->window.get());
            if (changed[i] < 0 && w->shown == shown_after) changed[i] = f;
        }
    }
    (void)t;
    return changed;
}

TEST_F(OverlayTest, ObstaclesFadeInAndOutOneEveryTenthOfASecondInIdOrder) {
    make();
    const auto frame = [this] { frames(1); };
    press(*ui->buttons[2]);
    release(*ui->buttons[2]);
    // Each frame adds 1/60 s; the timer passes 0.1 s on the seventh.
    std::vector<int> in = frames_of_change(this, *ui, true, [&] {
        frame();
        if (ui->obstacle_fade_in) {
            EXPECT_EQ(ui->obstacles_hidden, 1);
        }
    });
    for (int i = 0; i < kObstacleCount; ++i) EXPECT_EQ(in[i], 7 * (i + 1)) << "obstacle " << 3 + i;
    EXPECT_EQ(ui->obstacle_fade_in, 0);
    EXPECT_EQ(ui->obstacles_hidden, 0);
    for (const auto& o : ui->obstacles) EXPECT_EQ(window_of(*o).alpha, 255);

    press(*ui->buttons[3]);
    release(*ui->buttons[3]);
    std::vector<int> out = frames_of_change(this, *ui, false, frame);
    for (int i = 0; i < kObstacleCount; ++i) EXPECT_EQ(out[i], 7 * (i + 1)) << "obstacle " << 3 + i;
    EXPECT_EQ(ui->obstacles_hidden, 1);
}

TEST_F(OverlayTest, ObstacleBodiesFollowTheirWindowsOnlyWhileShown) {
    make();
    frames(1);
    for (int body = 3; body <= 12; ++body) EXPECT_EQ(body_position(body).x, kAway) << body;
    show_obstacles();
    frames(1);
    for (const auto& o : ui->obstacles) {
        const D3DXVECTOR3 want = ray_point(o->CentreX(), o->CentreY());
        const D3DXVECTOR3 got = body_position(o->id);
        EXPECT_NEAR(got.x, want.x, 1e-3) << o->id;
        EXPECT_NEAR(got.y, want.y, 1e-3) << o->id;
        EXPECT_NEAR(got.z, App_State.character_position.z, 1e-3) << o->id;
    }
    // The character's plane moves: so do the bodies.
    App_State.character_position.z = -20.0f;
    frames(1);
    EXPECT_NEAR(body_position(8).z, -20.0f, 1e-3);
}

TEST_F(OverlayTest, PanelButtonsSlidersAndObstacleFiveFadeWithTheCharacter) {
    make();
    App_State.fade_in = 1;
    App_State.fade_level = 0.5f;
    frames(1);
    const std::uint8_t half = 127;
    EXPECT_EQ(window_of(ui->panel).alpha, half);
    for (const auto& b : ui->buttons) EXPECT_EQ(window_of(*b).alpha, half) << b->id;
    for (const auto& sl : ui->sliders) EXPECT_EQ(window_of(*sl).alpha, half) << sl->id;
    // Obstacle 5 goes with the panel only while the toys are out: it stands on the desktop now.
    for (const auto& o : ui->obstacles) EXPECT_FALSE(window_of(*o).shown) << o->id;
    EXPECT_EQ(ui->obstacles_follow, 1);

    // The fade-out ends here once it has run out; a frame of no duration has not run it.
    App_State.fade_in = 0;
    App_State.fade_out = 1;
    App_State.fade_level = 0.0f;
    frames(1);
    EXPECT_EQ(App_State.fade_out, 1);
    update_overlay_controls(App_State, *ui, true);
    EXPECT_EQ(App_State.fade_out, 0);
    EXPECT_FALSE(window_of(ui->panel).shown);
}

// The frame loop's order: the fade step, then the overlay's update.
void fade_frame(OverlayTest* t, UI_Components& ui) {
    (void)t;
    App_State.frame_time = 1.0 / 60.0;
    set_ragdoll_frame(App_State);
    const bool faded_out = fade_step(App_State, true);
    update_overlay_controls(App_State, ui, faded_out);
}

TEST_F(OverlayTest, HidingTheInterfaceFadesEverythingAndMovesAllThirteenBodiesAway) {
    make();
    App_State.fade_in = 1;
    App_State.fade_level = 0.0f;
    for (int i = 0; i < 200 && App_State.fade_in; ++i) fade_frame(this, *ui);
    show_obstacles();
    frames(80);
    for (int body = 0; body < kObstacleBodyCount; ++body) EXPECT_NE(body_position(body).x, kAway) << body;

    // "Minimize": the interface fades out, the character stays.
    press(*ui->buttons[1]);
    release(*ui->buttons[1]);
    for (int i = 0; i < 200 && App_State.fade_out; ++i) fade_frame(this, *ui);
    EXPECT_EQ(App_State.fade_out, 0);
    EXPECT_EQ(App_State.stop_character, 0);
    for (int body = 0; body < kObstacleBodyCount; ++body) EXPECT_EQ(body_position(body).x, kAway) << body;
    // The obstacles follow the fade one by one, then nothing can be seen or clicked.
    for (int i = 0; i < 80; ++i) fade_frame(this, *ui);
    for (const NullWidgetWindow* w : windows) EXPECT_FALSE(w->shown) << w->config.class_name;

    // "User Interface" again: all comes back, the obstacles with it.
    App_State.fade_in = 1;
    App_State.hold_opaque = 1;
    for (int i = 0; i < 200 && App_State.fade_in; ++i) fade_frame(this, *ui);
    for (int i = 0; i < 80; ++i) fade_frame(this, *ui);
    EXPECT_EQ(App_State.ui_hidden, 0);
    for (const NullWidgetWindow* w : windows) {
        EXPECT_TRUE(w->shown) << w->config.class_name;
        EXPECT_EQ(w->alpha, 255) << w->config.class_name;
    }
    for (int body = 0; body < kObstacleBodyCount; ++body) EXPECT_NE(body_position(body).x, kAway) << body;
}

TEST_F(OverlayTest, SwitchingOffWhileHiddenKeepsThePanelHidden) {
    make();
    App_State.ui_hidden = 1;
    App_State.fade_out_stops = 1;  // "Wobbleto ON": the character fades from full opacity
    App_State.fade_out = 1;
    App_State.fade_level = 1.0f;
    for (int i = 0; i < 200 && App_State.fade_out; ++i) {
        fade_frame(this, *ui);
        for (const NullWidgetWindow* w : windows) ASSERT_FALSE(w->shown) << w->config.class_name << " frame " << i;
    }
    EXPECT_EQ(App_State.stop_character, 1);
}

TEST_F(OverlayTest, NothingChangingSendsNothingToTheWindows) {
    make();
    App_State.fade_in = 1;
    App_State.fade_level = 0.0f;
    for (int i = 0; i < 200 && App_State.fade_in; ++i) fade_frame(this, *ui);
    show_obstacles();
    frames(80);
    const int before = total_changes();
    frames(300);
    EXPECT_EQ(total_changes(), before);
    // A held panel whose cursor does not move changes nothing either.
    cursor_x = ui->panel.x + 90;
    cursor_y = ui->panel.y + 150;
    press(ui->panel);
    frames(30);
    release(ui->panel);
    EXPECT_EQ(total_changes(), before);
}

TEST_F(OverlayTest, DraggingThePanelKeepsItsButtonsAndSlidersInPlace) {
    make();
    App_State.fade_level = 1.0f;
    App_State.fade_in = 1;
    frames(1);
    App_State.fade_in = 0;
    const int x0 = ui->panel.x, y0 = ui->panel.y;
    cursor_x = x0 + 90;
    cursor_y = y0 + 150;
    press(ui->panel);
    for (int step = 1; step <= 30; ++step) {
        cursor_x -= 10;
        cursor_y += 4;
        frames(1);
    }
    release(ui->panel);
    frames(2);
    EXPECT_EQ(ui->panel.x, x0 - 300);
    EXPECT_EQ(ui->panel.y, y0 + 120);
    EXPECT_EQ(window_of(ui->panel).x, x0 - 300);
    for (const auto& b : ui->buttons) {
        EXPECT_EQ(window_of(*b).x, ui->panel.x + b->offset_x) << b->id;
        EXPECT_EQ(window_of(*b).y, ui->panel.y + b->offset_y) << b->id;
    }
    for (const auto& sl : ui->sliders) {
        EXPECT_EQ(window_of(*sl).x, ui->panel.x + sl->offset_x) << sl->id;
        EXPECT_EQ(window_of(*sl).y, ui->panel.y + sl->offset_y) << sl->id;
    }
    // The panel's bodies follow: its centre, 3 pixels left, and 100 up and 90 down.
    const float cx = ui->panel.x + ui->panel.width * 0.5f - 3, cy = ui->panel.y + ui->panel.height * 0.5f;
    const float shift[3] = {0, -100, 90};
    for (int body = 0; body < 3; ++body) {
        const D3DXVECTOR3 want = ray_point(cx, cy + shift[body]);
        EXPECT_NEAR(body_position(body).x, want.x, 1e-3) << body;
        EXPECT_NEAR(body_position(body).y, want.y, 1e-3) << body;
    }
}

TEST_F(OverlayTest, TheVolumeHandleFollowsTheCursorButNeverReachesTheEnds) {
    struct Case {
        int step, steps;  // cursor pixels per frame
        int offset;       // where the handle ends
    };
    const Case cases[] = {
        {1, 30, 116}, {3, 40, 125},   // right, stopping short of the end (128)
        {1, 60, 127}, {-1, 60, 45},   // as far as it goes: one pixel inside the ends
        {200, 1, 86},                 // one jump beyond the end is refused
        {-2, 20, 46},
    };
    for (const Case& c : cases) {
        // The handle shows the volume in force: each case starts from the middle.
        App_State.master_volume = default_sound_settings().start_master_volume;
        make();
        GDI_Slider& sl = *ui->sliders[1];
        cursor_x = sl.x + 9;
        cursor_y = sl.y + 12;
        press(sl);
        for (int i = 0; i < c.steps; ++i) {
            cursor_x += c.step;
            frames(1);
        }
        release(sl);
        EXPECT_EQ(sl.offset_x, c.offset) << c.step << " " << c.steps;
        EXPECT_FLOAT_EQ(sl.value, (c.offset - 44) / 84.0f);
        EXPECT_EQ(window_of(sl).x, ui->panel.x + c.offset);
        EXPECT_GT(sl.value, 0.0f);
        EXPECT_LT(sl.value, 1.0f);
    }
}

// The gravity handle reaches both ends of its track however fast the cursor goes, and
// waits at an end until the cursor comes back over the track.
TEST_F(OverlayTest, TheGravityHandleReachesBothEnds) {
    struct Case {
        std::vector<int> steps;  // cursor pixels, one move per frame
        int offset;              // where the handle ends
        float gravity;           // and the gravity it set
    };
    const Case cases[] = {
        {{-30}, 98, (54.0f / 84 - 0.5f) * 18},
        {{-84}, 44, -9.0f},                       // exactly to the left end
        {{-200}, 44, -9.0f},                      // one jump beyond it stops there
        {{-10, -10, -10, -10, -10, -10, -10, -10, -10}, 44, -9.0f},
        {{-200, 100, 20}, 48, (4.0f / 84 - 0.5f) * 18},  // back 120 pixels: 116 of overshoot first
        {{-84, 84}, 128, 9.0f},                   // and back to the right end
        {{-20, 200}, 128, 9.0f},
        {{-42}, 86, 0.0f},                        // the middle is weightless
    };
    for (const Case& c : cases) {
        make();
        frames(1);
        GDI_Slider& sl = *ui->sliders[0];
        ASSERT_EQ(sl.offset_x, 128);
        cursor_x = sl.x + 9;
        cursor_y = sl.y + 12;
        press(sl);
        std::string trace;
        for (int step : c.steps) {
            cursor_x += step;
            frames(1);
            trace += std::to_string(step) + " ";
        }
        EXPECT_EQ(sl.offset_x, c.offset) << trace;
        EXPECT_EQ(window_of(sl).x, ui->panel.x + c.offset) << trace;
        EXPECT_NEAR(ragdoll->gravity_factor, c.gravity, 1e-5) << trace;
        release(sl);
        frames(2);
        EXPECT_EQ(sl.offset_x, c.offset) << trace;  // it stays where the gravity puts it
        ragdoll->SetGravityFactor(9.0f);
    }
}

TEST_F(OverlayTest, AClickOnTheGravityHandleLeavesTheGravityAndTheHandle) {
    // The frame loop's full gravity, then gravities set elsewhere (a restored setting): the
    // handle shows each, and a press held for a while without a move changes nothing.
    for (float gravity : {9.0f, 0.0f, -9.0f, 5.3f, -2.75f, 1.0f}) {
        make();
        ragdoll->SetGravityFactor(gravity);
        frames(1);
        GDI_Slider& sl = *ui->sliders[0];
        const int shown = gravity_slider_offset(sl, gravity);
        EXPECT_EQ(sl.offset_x, shown) << gravity;
        cursor_x = sl.x + 9;
        cursor_y = sl.y + 12;
        press(sl);
        frames(30);
        release(sl);
        frames(2);
        EXPECT_EQ(ragdoll->gravity_factor, gravity);
        EXPECT_EQ(sl.offset_x, shown) << gravity;
    }
}

TEST_F(OverlayTest, TheGravityHandleSetsTheRagdollsGravityWhileDraggedAndShowsItAfter) {
    make();
    GDI_Slider& gravity = *ui->sliders[0];
    frames(10);
    EXPECT_EQ(ragdoll->gravity_factor, 9.0f);  // the frame loop's, untouched while not pressed
    cursor_x = gravity.x + 9;
    cursor_y = gravity.y + 12;
    press(gravity);
    frames(1);
    EXPECT_EQ(ragdoll->gravity_factor, 9.0f);
    cursor_x -= 12;  // offset 116: value 72 / 84
    frames(1);
    const float k = (72.0f / 84.0f - 0.5f) * 18.0f;
    EXPECT_NEAR(ragdoll->gravity_factor, k, 1e-5);
    EXPECT_NEAR(ragdoll->gravity.y, k * -9.8f, 1e-4);
    cursor_x -= 60;  // offset 56: upward gravity
    frames(1);
    EXPECT_NEAR(ragdoll->gravity_factor, (12.0f / 84.0f - 0.5f) * 18.0f, 1e-5);
    cursor_x += 28;  // offset 84, in the dead zone: weightless, the handle where it was let go
    frames(1);
    EXPECT_EQ(ragdoll->gravity_factor, 0.0f);
    EXPECT_EQ(gravity.offset_x, 84);
    release(gravity);
    frames(1);
    EXPECT_EQ(gravity.offset_x, 86);  // then in the middle, where weightlessness is shown
    // Gravity set elsewhere moves the handle; the cursor does not, while it is not pressed.
    ragdoll->SetGravityFactor(9.0f);
    cursor_x -= 50;
    frames(5);
    EXPECT_EQ(ragdoll->gravity_factor, 9.0f);
    EXPECT_EQ(gravity.offset_x, 128);
    EXPECT_EQ(window_of(gravity).x, ui->panel.x + 128);
}

TEST(SliderFormulas, VolumeForHandleOffsets) {
    struct Case {
        int offset;
        int volume;
    };
    // The leftmost place is silence; the formula's own -8700 there could not silence it.
    for (Case c : {Case{45, -10000}, Case{46, -7393}, Case{86, -1382}, Case{126, -46}, Case{127, -21}}) {
        GDI_Slider slider(kSliders[1], 0, 0);
        slider.offset_x = c.offset;
        slider.value = static_cast<float>(c.offset - slider.minimum) / slider.track_length;
        EXPECT_EQ(master_volume_for_slider(slider), c.volume) << c.offset;
    }
}

TEST(SliderFormulas, GravityForValues) {
    struct Case {
        float value, factor;
    };
    for (Case c : {Case{0.5f, 0.0f}, Case{0.41f, 0.0f}, Case{0.59f, 0.0f}, Case{0.4f, -1.8f}, Case{0.6f, 1.8f},
                   Case{1.0f / 84, (1.0f / 84 - 0.5f) * 18}, Case{83.0f / 84, (83.0f / 84 - 0.5f) * 18}})
        EXPECT_NEAR(gravity_factor_for_slider(c.value), c.factor, 1e-5) << c.value;
}

TEST(Premultiply, ColoursScaleByAlphaRoundedDown) {
    struct Case {
        std::uint8_t in[4], out[4];
    };
    const Case cases[] = {
        {{200, 100, 51, 128}, {100, 50, 25, 128}},
        {{255, 255, 255, 255}, {255, 255, 255, 255}},
        {{255, 10, 1, 0}, {0, 0, 0, 0}},
        {{255, 254, 3, 1}, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        std::uint8_t p[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        premultiply_pixels(p, 1);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(p[i], c.out[i]) << i;
    }
}

TEST_F(OverlayTest, ADraggedPlankCarriesItsBodyToTheRayPointOfItsNewCentre) {
    make();
    show_obstacles();
    GDI_BASE& plank = *ui->obstacles[5];
    const int x0 = plank.x, y0 = plank.y;
    cursor_x = static_cast<int>(plank.CentreX());
    cursor_y = static_cast<int>(plank.CentreY());
    press(plank);
    for (int i = 0; i < 10; ++i) {
        cursor_x += 40;
        cursor_y += 25;
        frames(1);
        const D3DXVECTOR3 want = ray_point(plank.CentreX(), plank.CentreY());
        EXPECT_NEAR(body_position(plank.id).x, want.x, 1e-3);
        EXPECT_NEAR(body_position(plank.id).y, want.y, 1e-3);
    }
    release(plank);
    EXPECT_EQ(plank.x, x0 + 400);
    EXPECT_EQ(plank.y, y0 + 250);
    EXPECT_EQ(window_of(plank).x, x0 + 400);
}

// A held widget whose window loses the pointer (hidden by a fade, or taken back by the
// window system) never gets its release: it is let go, and the cursor then moves alone.
TEST_F(OverlayTest, AHeldWidgetWhoseWindowLosesThePointerIsLetGo) {
    enum class Loss { obstacles_off, minimize, taken_back };
    struct Case {
        const char* what;
        std::function<GDI_BASE&(UI_Components&)> widget;
        Loss loss;
    };
    const Case cases[] = {
        {"the last plank, faded out by \"off\"", [](UI_Components& u) -> GDI_BASE& { return *u.obstacles[9]; },
         Loss::obstacles_off},
        {"a disc, faded out by \"off\"", [](UI_Components& u) -> GDI_BASE& { return *u.obstacles[3]; },
         Loss::obstacles_off},
        {"the gravity handle, hidden by minimize", [](UI_Components& u) -> GDI_BASE& { return *u.sliders[0]; },
         Loss::minimize},
        {"the panel, hidden by minimize", [](UI_Components& u) -> GDI_BASE& { return u.panel; }, Loss::minimize},
        {"a plank, taken back", [](UI_Components& u) -> GDI_BASE& { return *u.obstacles[6]; }, Loss::taken_back},
        {"the volume handle, taken back", [](UI_Components& u) -> GDI_BASE& { return *u.sliders[1]; },
         Loss::taken_back},
        {"the panel, taken back", [](UI_Components& u) -> GDI_BASE& { return u.panel; }, Loss::taken_back},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_overlay_state(App_State, 1280, 800);
        App_State.last_gravity_level = App_State.gravity_level;
        make();
        App_State.fade_in = 1;
        App_State.fade_level = 0.0f;
        for (int i = 0; i < 200 && App_State.fade_in; ++i) fade_frame(this, *ui);
        show_obstacles();
        frames(80);
        GDI_BASE& w = c.widget(*ui);
        const auto held = [&] { return &w == &ui->panel ? ui->panel_drag : w.pressed; };
        if (c.loss != Loss::taken_back) {
            GDI_Button& button = *ui->buttons[c.loss == Loss::obstacles_off ? 3 : 1];
            press(button);
            release(button);
        }
        cursor_x = static_cast<int>(w.CentreX());
        cursor_y = static_cast<int>(w.CentreY());
        press(w);
        ASSERT_EQ(held(), 1);
        // Dragged until its window is hidden, or for a while before the pointer is taken.
        for (int i = 0; i < 200 && window_of(w).shown && (c.loss != Loss::taken_back || i < 10); ++i) {
            cursor_x -= 1;
            cursor_y += 1;
            fade_frame(this, *ui);
        }
        if (c.loss == Loss::taken_back) window_of(w).captured = false;
        fade_frame(this, *ui);
        EXPECT_EQ(held(), 0);
        EXPECT_FALSE(window_of(w).captured);

        // The button goes up somewhere else, and the cursor moves on: the widget stays.
        const int x = w.x, y = w.y;
        const float gravity = ragdoll->gravity_factor;
        for (int i = 0; i < 90; ++i) {
            cursor_x += 4;
            cursor_y -= 2;
            fade_frame(this, *ui);
        }
        EXPECT_EQ(w.x, x);
        EXPECT_EQ(w.y, y);
        EXPECT_EQ(ragdoll->gravity_factor, gravity);
        if (c.loss == Loss::obstacles_off) {
            EXPECT_EQ(ui->obstacles_hidden, 1);
            EXPECT_EQ(body_position(w.id).x, kAway);  // no body left behind, unseen
            // "On" brings it back where it was let go; still the cursor moves alone.
            show_obstacles();
            for (int i = 0; i < 30; ++i) {
                cursor_x += 4;
                fade_frame(this, *ui);
            }
            EXPECT_EQ(w.x, x);
            EXPECT_TRUE(window_of(w).shown);
            const D3DXVECTOR3 want = ray_point(w.CentreX(), w.CentreY());
            EXPECT_NEAR(body_position(w.id).x, want.x, 1e-3);
        }
    }
}

// The ragdoll dropped onto plank 9 (nearly flat), left to come to rest, then the plank
// is dragged by dy pixels in one frame. Returns the ragdoll's mean vertical velocity.
float drag_plank_under_resting_ragdoll(OverlayTest* t, UI_Components& ui, Wobbleto_Ragdoll& ragdoll, int dy,
                                       int& cursor_x, int& cursor_y) {
    (void)t;
    GDI_BASE& plank = *ui.obstacles[6];
    // The other toys out of its way, in the upper left corner.
    for (auto& o : ui.obstacles)
        if (o.get() != &plank) o->MoveTo(0, 0);
    // Under the ragdoll's feet (it is built at (0, 5) on its plane, soles about 6.3 below).
    const D3DXVECTOR3 under = project_to_desktop(App_State, D3DXVECTOR3(0, -3.5f, kCharacterPlaneZ));
    plank.MoveTo(static_cast<int>(under.x - plank.width / 2.0f), static_cast<int>(under.y - plank.height / 2.0f));
    update_overlay_controls(App_State, ui, false);  // the bodies follow before the ragdoll moves
    ragdoll.physics_weight = 1.0f;
    mouse_data still;
    for (int i = 0; i < 240; ++i) {
        App_State.frame_time = 0.016;
        set_ragdoll_frame(App_State);
        ragdoll.Advance(0.016f);
        ragdoll.Update(nullptr, still, App_State.character_position);
        apply_ragdoll_requests(App_State, ragdoll.TakeRequests());
        update_overlay_controls(App_State, ui, false);
    }
    bool lying_on_it = false;
    for (const RagdollContact& c : ragdoll.contacts)
        lying_on_it |= c.touched == ragdoll.world_bodies[plank.id] && c.latched_id != 0;
    EXPECT_TRUE(lying_on_it) << "the ragdoll did not come to rest on the plank";
    cursor_x = static_cast<int>(plank.CentreX());
    cursor_y = static_cast<int>(plank.CentreY());
    overlay_window_event(App_State, ui, plank.Handle(), WidgetMessage::left_button_down);
    cursor_y += dy;
    update_overlay_controls(App_State, ui, false);
    overlay_window_event(App_State, ui, plank.Handle(), WidgetMessage::left_button_up);
    float vy = 0;
    for (RigidBody* b : ragdoll.rigid_bodies) vy += b->GetVelocity().y;
    return vy / kRagdollBodyCount;
}

TEST_F(OverlayTest, APlankMovedUpUnderARestingRagdollThrowsItUpAndDownDoesNot) {
    make();
    show_obstacles();
    const float up = drag_plank_under_resting_ragdoll(this, *ui, *ragdoll, -20, cursor_x, cursor_y);
    // 20 pixels are about 2 world units in 0.016 s: 120 units a second and more.
    EXPECT_GT(up, 100.0f);

    TearDown();
    SetUp();
    make();
    show_obstacles();
    const float down = drag_plank_under_resting_ragdoll(this, *ui, *ragdoll, 20, cursor_x, cursor_y);
    EXPECT_LT(down, 5.0f);
    EXPECT_GT(down, -30.0f);  // no throw downwards either
}

// Slow mode through the frame step: the set goes, with its panel window, and all
// thirteen bodies leave the world; the fade step then ends fade-outs itself.
TEST_F(OverlayTest, SlowModeDeletesTheSetAndMovesAllThirteenBodiesAway) {
    auto windows_ = make_headless_character_windows();
    const WidgetWindowMaker maker = [&](const WidgetWindowConfig& c) { return windows_->create_widget_window(c); };
    App_State.ui_components = make_overlay_controls(App_State, maker).release();
    ASSERT_NE(App_State.gdi_window, 0ul);
    App_State.ui_components->obstacles_hidden = 0;
    ManualClock clock;
    for (int i = 0; i < 3; ++i) {
        clock.now += 0.02;
        frame_step(App_State, *windows_, clock);
    }
    for (int body = 0; body < kObstacleBodyCount; ++body) EXPECT_NE(body_position(body).x, kAway) << body;
    for (int i = 0; i < 16 && !App_State.slow_mode; ++i) {
        clock.now += 0.2;
        frame_step(App_State, *windows_, clock);
    }
    ASSERT_EQ(App_State.slow_mode, 1);
    EXPECT_EQ(App_State.ui_components, nullptr);
    EXPECT_EQ(App_State.gdi_window, 0ul);
    for (int body = 0; body < kObstacleBodyCount; ++body) EXPECT_EQ(body_position(body).x, kAway) << body;

    // A later run makes the controls again, but in slow mode nothing updates them: the fade
    // step ends the fade-out on its own.
    App_State.ui_components = make_overlay_controls(App_State, maker).release();
    App_State.fade_out = 1;
    App_State.ui_hidden = 1;
    App_State.fade_level = 1.0f;
    for (int i = 0; i < 200 && App_State.fade_out; ++i) {
        clock.now += 0.02;
        frame_step(App_State, *windows_, clock);
    }
    EXPECT_EQ(App_State.fade_out, 0);
    EXPECT_FALSE(static_cast<NullWidgetWindow*>(App_State.ui_components->panel.window.get())->shown);
    delete App_State.ui_components;
    App_State.ui_components = nullptr;
}

// With the toys out, obstacle 5 takes the panel's fade as the panel's group does.
TEST_F(OverlayTest, ObstacleFiveFadesWithThePanelWhileTheToysAreOut) {
    make();
    show_obstacles();
    App_State.fade_out = 1;
    App_State.fade_level = 0.5f;
    frames(1);
    EXPECT_EQ(window_of(*ui->obstacles[2]).alpha, 127);
    EXPECT_EQ(window_of(*ui->obstacles[0]).alpha, 255);  // the others follow one by one later
}

bool boxes_overlap_mostly(const GDI_BASE& a, const GDI_BASE& b) {
    const float dx = std::fabs(a.CentreX() - b.CentreX()), dy = std::fabs(a.CentreY() - b.CentreY());
    return dx < 30 && dy < 30;
}

// "Toys in" shows the toys spread out below the panel, all on the desktop, whatever the
// desktop's size and wherever the panel stands; they open towards the side with more room.
TEST_F(OverlayTest, ToysComeInFannedOutBelowThePanelOnTheDesktop) {
    struct Case {
        int width, height;
        int panel_dx, panel_dy;  // the panel dragged by this much first
    };
    const Case cases[] = {
        {1280, 800, 0, 0}, {1024, 768, 0, 0}, {1920, 1080, 0, 0}, {800, 600, 0, 0},
        {1280, 800, -1000, 100},  // panel near the left edge
        {1920, 1080, -900, 600},  // panel low on the desktop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " panel moved " << c.panel_dx << ","
                                        << c.panel_dy);
        close_overlay_controls(App_State, std::move(ui));
        reset_overlay_state(App_State, c.width, c.height);
        set_ragdoll_frame(App_State);
        make();
        if (c.panel_dx || c.panel_dy) {
            cursor_x = ui->panel.x + 10;
            cursor_y = ui->panel.y + 10;
            press(ui->panel);
            cursor_x += c.panel_dx;
            cursor_y += c.panel_dy;
            frames(1);
            release(ui->panel);
        }
        show_obstacles();
        frames(1);
        const GDI_BASE& p = ui->panel;
        const float panel_cx = p.CentreX();
        float toys_cx = 0.0f;
        int below = 0;
        for (const auto& o : ui->obstacles) {
            EXPECT_GE(o->x, 0) << o->id;
            EXPECT_GE(o->y, 0) << o->id;
            EXPECT_LE(o->x + o->width, c.width) << o->id;
            EXPECT_LE(o->y + o->height, c.height) << o->id;
            EXPECT_EQ(window_of(*o).x, o->x) << o->id;
            EXPECT_EQ(window_of(*o).alpha, 255) << o->id;
            below += o->CentreY() > p.y + p.height;
            toys_cx += o->CentreX() / kObstacleCount;
            // Near the panel, not across the desktop from it.
            const float out_x = std::max({p.x - o->CentreX(), o->CentreX() - (p.x + p.width), 0.0f});
            const float out_y = std::max({p.y - o->CentreY(), o->CentreY() - (p.y + p.height), 0.0f});
            EXPECT_LT(std::hypot(out_x, out_y), 700.0f) << o->id;
        }
        // Below the panel where there is room for them, else above it.
        if (c.height - (p.y + p.height) > 300) EXPECT_EQ(below, kObstacleCount);
        if (p.y > 300 && c.height - (p.y + p.height) < p.y) EXPECT_EQ(below, 0);
        // Not in a heap: no two toys on one spot.
        for (int i = 0; i < kObstacleCount; ++i)
            for (int j = i + 1; j < kObstacleCount; ++j)
                EXPECT_FALSE(boxes_overlap_mostly(*ui->obstacles[i], *ui->obstacles[j]))
                    << i << " at " << ui->obstacles[i]->x << "," << ui->obstacles[i]->y << " and " << j << " at "
                    << ui->obstacles[j]->x << "," << ui->obstacles[j]->y;
        if (panel_cx * 2 < c.width) EXPECT_GT(toys_cx, panel_cx);
        else EXPECT_LT(toys_cx, panel_cx);
    }
}

// Toys the user has not dragged come in below the panel wherever it has gone since; a
// dragged toy stays where it was put.
TEST_F(OverlayTest, ToysInFollowThePanelButADraggedToyStays) {
    make();
    show_obstacles();
    // Drag plank 8 away.
    GDI_BASE& plank = *ui->obstacles[5];
    cursor_x = plank.x + 5;
    cursor_y = plank.y + 5;
    press(plank);
    cursor_x -= 300;
    cursor_y -= 20;
    frames(1);
    release(plank);
    const int plank_x = plank.x, plank_y = plank.y;
    EXPECT_EQ(ui->placed_by_hand[5], 1);
    EXPECT_EQ(ui->placed_by_hand[0], 0);
    press(*ui->buttons[3]);  // toys out
    release(*ui->buttons[3]);
    for (int i = 0; i < 200 && !ui->obstacles_hidden; ++i) frames(1);
    // The panel moves to the left.
    cursor_x = ui->panel.x + 10;
    cursor_y = ui->panel.y + 10;
    press(ui->panel);
    cursor_x -= 600;
    frames(1);
    release(ui->panel);
    EXPECT_EQ(ui->panel_placed_by_hand, 1);
    show_obstacles();
    const ToyBox panel{ui->panel.x, ui->panel.y, ui->panel.width, ui->panel.height};
    for (int i = 0; i < kObstacleCount; ++i) {
        const GDI_BASE& o = *ui->obstacles[i];
        if (i == 5) continue;
        const ToyBox want = toy_fan_place(i, o.width, o.height, panel, 1280, 800);
        EXPECT_EQ(o.x, want.x) << o.id;
        EXPECT_EQ(o.y, want.y) << o.id;
    }
    EXPECT_EQ(plank.x, plank_x);
    EXPECT_EQ(plank.y, plank_y);
}

// Kept places count while the window's centre lies on the desktop (a monitor since
// unplugged does not take the panel with it); kept shown toys and the kept volume show.
TEST_F(OverlayTest, KeptPlacesShownToysAndVolumeAtTheStart) {
    struct Case {
        const char* what;
        KeptPlace panel, toy;
        bool panel_used, toy_used;
    };
    const Case cases[] = {
        {"on the desktop", {true, 300, 100}, {true, 40, 500}, true, true},
        {"partly off, centre on", {true, -80, 600}, {true, 1150, -40}, true, true},
        {"on a monitor no longer there", {true, 1500, 100}, {true, 40, 900}, false, false},
        {"left of the desktop", {true, -300, 100}, {true, -200, 100}, false, false},
        {"none kept", {}, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        close_overlay_controls(App_State, std::move(ui));
        SettingsKeeper keeper("", nullptr);
        keeper.Change([&c](Settings& k) {
            k.panel = c.panel;
            k.toys[1] = c.toy;
            k.toys_shown = true;
        });
        App_State.settings = &keeper;
        App_State.master_volume = -4000;
        make();
        App_State.settings = nullptr;
        App_State.master_volume = -1382;
        EXPECT_EQ(ui->panel.x, c.panel_used ? c.panel.x : 1280 - 190);
        EXPECT_EQ(ui->panel.y, c.panel_used ? c.panel.y : 30);
        EXPECT_EQ(ui->panel_placed_by_hand, c.panel_used ? 1 : 0);
        const GDI_BASE& disc = *ui->obstacles[1];
        const ToyBox fan = toy_fan_place(1, disc.width, disc.height,
                                         {ui->panel.x, ui->panel.y, ui->panel.width, ui->panel.height}, 1280, 800);
        EXPECT_EQ(disc.x, c.toy_used ? c.toy.x : fan.x);
        EXPECT_EQ(disc.y, c.toy_used ? c.toy.y : fan.y);
        EXPECT_EQ(ui->placed_by_hand[1], c.toy_used ? 1 : 0);
        // The buttons and sliders stand on the panel wherever it is.
        EXPECT_EQ(ui->buttons[0]->x, ui->panel.x + kButtons[0].offset_x);
        EXPECT_EQ(ui->sliders[1]->y, ui->panel.y + kSliders[1].offset_y);
        // The toys were out: they come in with the character, no "toys in" needed.
        EXPECT_EQ(ui->obstacles_hidden, 0);
        App_State.fade_in = 1;
        App_State.fade_level = 0.5f;
        frames(1);
        App_State.fade_in = 0;
        EXPECT_EQ(window_of(disc).alpha, 127);
        // The volume handle shows the kept volume, which a drag starting there gives back.
        const GDI_Slider& volume = *ui->sliders[1];
        EXPECT_EQ(volume.offset_x, volume_slider_offset(volume, -4000));
        EXPECT_NEAR(master_volume_for_slider(volume), -4000, 60);
    }
}

// A missing and a corrupt image: those widgets stay invisible, their bodies out of reach,
// and each file is named once on stderr.
class BrokenMediaTest : public OverlayTest {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        dir_ = fs::path(::testing::TempDir()) / ("wob_overlay_media_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::copy(WOBBLETO_MEDIA_DIR "/gdi_ui", dir_ / "gdi_ui", fs::copy_options::recursive);
        for (const char* name : {"ui.png", "circ.png", "circ3.png", "circ4.png", "circ5.png", "plane0.png",
                                 "plane2.png", "plane3.png", "plane4.png"})
            fs::copy_file(fs::path(WOBBLETO_MEDIA_DIR) / name, dir_ / name);
        // circ2.png is missing; plane1.png is cut short.
        std::ifstream in(WOBBLETO_MEDIA_DIR "/plane1.png", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(dir_ / "plane1.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
        OverlayTest::SetUp();
    }
    void TearDown() override {
        OverlayTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    std::string media_dir() const override { return dir_.string(); }
    std::filesystem::path dir_;
};

TEST_F(BrokenMediaTest, ABrokenImageLeavesItsWidgetInvisible) {
    ::testing::internal::CaptureStderr();
    make();
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::istringstream lines(err);
    std::vector<std::string> said;
    for (std::string line; std::getline(lines, line);) said.push_back(line);
    ASSERT_EQ(said.size(), 2u) << err;
    EXPECT_NE(said[0].find("circ2.png"), std::string::npos) << said[0];
    EXPECT_NE(said[1].find("plane1.png"), std::string::npos) << said[1];

    App_State.fade_in = 1;
    App_State.fade_level = 0.0f;
    for (int i = 0; i < 200 && App_State.fade_in; ++i) fade_frame(this, *ui);
    show_obstacles();
    frames(80);
    for (const auto& o : ui->obstacles) {
        const bool broken = o->id == 4 || o->id == 9;
        EXPECT_EQ(o->Shown(), !broken) << o->id;
        EXPECT_EQ(window_of(*o).shown, !broken) << o->id;
        EXPECT_EQ(body_position(o->id).x == kAway, broken) << o->id;
    }
}

}  // namespace
