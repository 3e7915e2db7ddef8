#include "overlay/ui_components.h"

#include <algorithm>

#include "framework/system/help_page.h"
#include "overlay/toy_fan.h"
#include "framework/windows/cursor_position.h"
#include "physics/wobbleto_ragdoll.h"

namespace {

constexpr float kAwayX = -10000.0f;             // bodies out of the ragdoll's reach
constexpr int kFollowingObstacleId = 5;         // fades with the panel

std::uint8_t alpha_of_level(float fade_level) {
    return static_cast<std::uint8_t>(std::clamp(fade_level, 0.0f, 1.0f) * 255.0f);
}

}  // namespace

OverlaySettings default_overlay_settings() {
    OverlaySettings s;
    s.obstacle_fade_interval = 0.1f;
    return s;
}

bool UI_Components::FadeStepper::Step(float t, float interval, int* next) {
    timer += t;
    if (timer <= interval) return false;
    timer = 0.0f;
    *next = index++;
    return true;
}

UI_Components::UI_Components(const OverlaySettings& settings, const OverlayFrameInput& frame,
                             WidgetWindowMaker make_window)
    : panel(0, kPanelImage, kPanelClassName), settings_(settings), frame_(frame) {
    ImgNewDecoder(&decoder_);
    panel.Create(make_window, decoder_, 0);
    PlacePanel();
    const unsigned long owner = panel.Handle();
    for (int i = 0; i < kButtonCount; ++i) {
        buttons[i] = std::make_unique<GDI_Button>(kButtons[i], panel.x, panel.y);
        buttons[i]->Create(make_window, decoder_, owner);
    }
    // Discs, then planks: each group made, then placed.
    for (int group_start : {0, kDiscCount}) {
        const int group_end = group_start + kDiscCount;
        for (int i = group_start; i < group_end; ++i) {
            obstacles[i] = std::make_unique<GDI_BASE>(kObstacles[i].id, kObstacles[i].image);
            obstacles[i]->Create(make_window, decoder_, owner);
        }
        for (int i = group_start; i < group_end; ++i) PlaceObstacle(i);
    }
    for (int i = 0; i < kSliderCount; ++i) {
        sliders[i] = std::make_unique<GDI_Slider>(kSliders[i], panel.x, panel.y);
        if (sliders[i]->id == kGravitySliderId)
            sliders[i]->PlaceAt(gravity_slider_offset(*sliders[i], frame_.gravity_factor));
        if (sliders[i]->id == kVolumeSliderId)
            sliders[i]->PlaceAt(volume_slider_offset(*sliders[i], settings_.master_volume));
        sliders[i]->Create(make_window, decoder_, owner);
    }
    // Shown toys come in with the character's fade-in.
    obstacles_hidden = settings_.toys_shown ? 0 : 1;
}

UI_Components::~UI_Components() {
    for (auto& o : obstacles) o.reset();
    for (auto& b : buttons) b.reset();
    for (auto& sl : sliders) sl.reset();
    panel.window.reset();
    ImgDeleteDecoder(decoder_);
    decoder_ = nullptr;
}

// The kept place while the panel would show there, else the usual one.
void UI_Components::PlacePanel() {
    const KeptPlace& kept = settings_.panel_place;
    const ToyBox box{kept.x, kept.y, panel.width, panel.height};
    if (kept.known && place_on_desktop(box, settings_.screen_width, settings_.screen_height)) {
        panel.MoveTo(kept.x, kept.y);
        panel_placed_by_hand = 1;
    } else {
        panel.MoveTo(settings_.screen_width - kPanelFromRight, kPanelY);
    }
}

// A toy the user put somewhere goes back there while that is on the desktop; the others
// go into the fan below the panel.
void UI_Components::PlaceObstacle(int index) {
    GDI_BASE& obstacle = *obstacles[index];
    const KeptPlace& kept = settings_.toy_places[index];
    if (kept.known && place_on_desktop({kept.x, kept.y, obstacle.width, obstacle.height}, settings_.screen_width,
                                       settings_.screen_height)) {
        obstacle.MoveTo(kept.x, kept.y);
        placed_by_hand[index] = 1;
    } else {
        const ToyBox box = toy_fan_place(index, obstacle.width, obstacle.height,
                                         {panel.x, panel.y, panel.width, panel.height}, settings_.screen_width,
                                         settings_.screen_height);
        obstacle.MoveTo(box.x, box.y);
    }
    MoveObstacleBody(obstacle, false, false);
}

// Before the toys come in: the panel may have moved since they were placed.
void UI_Components::FanOutToys() {
    const ToyBox p{panel.x, panel.y, panel.width, panel.height};
    for (int i = 0; i < kObstacleCount; ++i) {
        if (placed_by_hand[i]) continue;
        GDI_BASE& o = *obstacles[i];
        const ToyBox box = toy_fan_place(i, o.width, o.height, p, settings_.screen_width, settings_.screen_height);
        o.MoveTo(box.x, box.y);
    }
}

// The body of an obstacle under its window's centre, on the character's plane; out of
// reach when asked, while the user interface is hidden or when the obstacle cannot be seen.
void UI_Components::MoveObstacleBody(const GDI_BASE& obstacle, bool dragging, bool away) {
    if (!settings_.ragdoll) return;
    D3DXVECTOR3 p = unproject_to_plane(frame_.camera, obstacle.CentreX(), obstacle.CentreY(), frame_.character_z);
    if (away || frame_.ui_hidden || !obstacle.Shown()) {
        p.x = kAwayX;
        dragging = false;
    }
    settings_.ragdoll->MoveObstacle(obstacle.id, p, dragging);
}

void UI_Components::MovePanelBodies() {
    if (!settings_.ragdoll) return;
    const float cx = panel.CentreX() + kPanelBodyShiftX;
    for (int body = 0; body < 3; ++body) {
        D3DXVECTOR3 p =
            unproject_to_plane(frame_.camera, cx, panel.CentreY() + kPanelBodyShiftY[body], frame_.character_z);
        if (frame_.ui_hidden || !panel.Shown()) p.x = kAwayX;
        settings_.ragdoll->MoveObstacle(body, p, false);
    }
}

void UI_Components::StepObstacleFades(float t) {
    // One obstacle a tick; the last one ends the fade and sets whether they are hidden.
    auto step = [&](int& fading, FadeStepper& stepper, std::uint8_t alpha, int hidden_after) {
        int next = 0;
        if (!fading || !stepper.Step(t, settings_.obstacle_fade_interval, &next)) return;
        obstacles[next]->Draw(alpha);
        ++requests_.obstacle_ticks;
        if (stepper.index < kObstacleCount) return;
        stepper = FadeStepper{};
        fading = 0;
        obstacles_hidden = hidden_after;
    };
    step(obstacle_fade_out, fade_out_stepper, 0, 1);
    step(obstacle_fade_in, fade_in_stepper, 255, 0);
}

void UI_Components::DrawPanelGroup(std::uint8_t a) {
    panel.Draw(a);
    // It stood off the desktop where it was first placed; on it, it shows only with the others.
    for (auto& o : obstacles)
        if (o->id == kFollowingObstacleId && !obstacles_hidden) o->Draw(a);
    for (auto& b : buttons) b->Draw(a);
    for (auto& sl : sliders) sl->Draw(a);
}

void UI_Components::FadeWithCharacter(bool fade_out_ran_out) {
    // Switching the character off while the interface is hidden fades the character from
    // full opacity: the hidden panel must not come back with it.
    const bool stays_hidden = frame_.ui_hidden && frame_.fade_out && frame_.fade_out_stops;
    DrawPanelGroup(stays_hidden ? 0 : alpha_of_level(frame_.fade_level));
    panel_follow = 1;
    // Level 0 alone does not end a fade-out: one asked for while the level is already 0
    // ends only when the fade step has run it out, or the run would not stop.
    if (frame_.fade_out && frame_.fade_level == 0.0f && fade_out_ran_out) {
        frame_.fade_out = false;
        requests_.end_fade_out = true;
    }
    obstacles_follow = 1;
    follow_stepper = FadeStepper{};
}

// Hiding or unmapping a window ends its pointer grab, and the release then never reaches
// it: a widget held through that would follow the pointer with no button down, and an
// obstacle's body would flick the ragdoll unseen.
void UI_Components::LetGoOfLostWidgets() {
    const auto let_go = [](GDI_BASE& widget, int& held) {
        if (!held || widget.HoldsPointer()) return;
        held = 0;
        widget.window->ReleasePointer();
    };
    let_go(panel, panel_drag);
    for (auto& o : obstacles) let_go(*o, o->pressed);
    for (auto& b : buttons) let_go(*b, b->pressed);
    for (auto& sl : sliders) let_go(*sl, sl->pressed);
}

void UI_Components::DragPanel() {
    int cx = 0, cy = 0;
    if (!query_cursor_position(cx, cy)) return;
    if (cx != last_cursor_x || cy != last_cursor_y) panel_placed_by_hand = 1;
    panel.MoveTo(panel.x + cx - last_cursor_x, panel.y + cy - last_cursor_y);
    last_cursor_x = cx;
    last_cursor_y = cy;
    KeepInPlace();
}

void UI_Components::KeepInPlace() {
    for (auto& b : buttons) b->KeepInPlace(panel.x, panel.y);
    for (auto& sl : sliders) sl->KeepInPlace(panel.x, panel.y);
}

void UI_Components::UpdateObstacle(int index, std::uint8_t fade_alpha) {
    GDI_BASE& o = *obstacles[index];
    if (frame_.fade_in && !obstacles_hidden) o.Draw(fade_alpha);
    if (o.pressed) {
        int cx = 0, cy = 0;
        if (query_cursor_position(cx, cy)) {
            if (cx != last_cursor_x || cy != last_cursor_y) placed_by_hand[index] = 1;
            o.MoveTo(o.x + cx - last_cursor_x, o.y + cy - last_cursor_y);
            last_cursor_x = cx;
            last_cursor_y = cy;
        }
        // Dragged with the flag set, so a ragdoll lying on it is flicked.
        MoveObstacleBody(o, true, false);
        return;
    }
    MoveObstacleBody(o, false, obstacles_hidden != 0);
}

void UI_Components::UpdateSlider(GDI_Slider& slider) {
    const bool gravity = slider.id == kGravitySliderId;
    if (!slider.pressed) {
        // The handle shows the gravity in force, whoever set it.
        if (gravity) slider.PlaceAt(gravity_slider_offset(slider, frame_.gravity_factor));
        return;
    }
    int cx = 0, cy = 0;
    int moved = 0;
    if (query_cursor_position(cx, cy)) {
        moved = slider.Slide(cx - last_cursor_x);
        last_cursor_x += moved;
        if (moved) last_cursor_y = cy;
    }
    if (gravity) {
        // Only a move changes the gravity: a click on the handle leaves what it shows.
        if (moved && settings_.ragdoll) settings_.ragdoll->SetGravityFactor(gravity_factor_for_slider(slider.value));
    } else if (slider.id == kVolumeSliderId) {
        requests_.set_volume = true;
        requests_.master_volume = master_volume_for_slider(slider);
    }
}

void UI_Components::Update(const OverlayFrameInput& frame, bool fade_out_ran_out) {
    frame_ = frame;
    const float t = frame_.frame_time;
    StepObstacleFades(t);
    const std::uint8_t fade_alpha = alpha_of_level(frame_.fade_level);
    if (frame_.fade_in || frame_.fade_out) {
        FadeWithCharacter(fade_out_ran_out);
    } else if (panel_follow) {
        // The fade step ends a fade-in before this update runs: without this the group
        // would keep the alpha of the frame before, just short of opaque.
        DrawPanelGroup(fade_alpha);
        panel_follow = 0;
    }
    if (!frame_.fade_in && !frame_.fade_out && obstacles_follow && !obstacles_hidden) {
        int next = 0;
        if (follow_stepper.Step(t, settings_.obstacle_fade_interval, &next)) {
            obstacles[next]->Draw(fade_alpha);
            if (follow_stepper.index >= kObstacleCount) {
                follow_stepper = FadeStepper{};
                obstacles_follow = 0;
            }
        }
    }
    LetGoOfLostWidgets();
    if (panel_drag) DragPanel();
    MovePanelBodies();
    for (int i = 0; i < kObstacleCount; ++i) UpdateObstacle(i, fade_alpha);
    for (auto& sl : sliders) UpdateSlider(*sl);
}

GDI_BASE* UI_Components::FindWidget(unsigned long window) {
    if (window == 0) return nullptr;
    for (auto& o : obstacles)
        if (o->Handle() == window) return o.get();
    for (auto& b : buttons)
        if (b->Handle() == window) return b.get();
    for (auto& sl : sliders)
        if (sl->Handle() == window) return sl.get();
    return nullptr;
}

bool UI_Components::WindowProc(unsigned long window, WidgetMessage message) {
    const bool on_panel = window != 0 && window == panel.Handle();
    GDI_BASE* widget = on_panel ? &panel : FindWidget(window);
    if (!widget) return false;
    if (message == WidgetMessage::left_button_up) {
        if (widget->window) widget->window->ReleasePointer();
        if (on_panel) panel_drag = 0;
        else widget->pressed = 0;
        return true;
    }
    requests_.physics_enabled = true;
    if (widget->window) widget->window->CapturePointer();
    int cx = 0, cy = 0;
    if (query_cursor_position(cx, cy)) {
        last_cursor_x = cx;
        last_cursor_y = cy;
    }
    if (on_panel) {
        panel_drag = 1;
        return true;
    }
    widget->pressed = 1;
    for (auto& b : buttons)
        if (b.get() == widget) RunAction(b->action);
    return true;
}

void UI_Components::RunAction(WidgetAction action) {
    switch (action) {
    case WidgetAction::close:
        ++requests_.appearance_sounds;
        // A fade request replaces the opposite one, as the tray's commands do.
        frame_.fade_in = false;
        frame_.fade_out = true;
        requests_.start_fade_out = true;
        break;
    case WidgetAction::minimize:
        ++requests_.appearance_sounds;
        frame_.fade_in = false;
        frame_.fade_out = true;
        frame_.ui_hidden = true;
        requests_.start_fade_out = true;
        requests_.hide_interface = true;
        break;
    case WidgetAction::obstacles_on:
        if (obstacles_hidden && !obstacle_fade_in) FanOutToys();
        obstacle_fade_in = 1;
        break;
    case WidgetAction::obstacles_off:
        obstacle_fade_out = 1;
        break;
    case WidgetAction::web:
        open_help_page();
        break;
    case WidgetAction::none:
        break;
    }
}

OverlayRequests UI_Components::TakeRequests() {
    const OverlayRequests taken = requests_;
    requests_ = OverlayRequests{};
    return taken;
}

std::size_t UI_Components::ImageBytes() const {
    std::size_t bytes = panel.image_bytes;
    for (const auto& o : obstacles) bytes += o->image_bytes;
    for (const auto& b : buttons) bytes += b->image_bytes;
    for (const auto& sl : sliders) bytes += sl->image_bytes;
    return bytes;
}
