// The overlay controls: the panel with its buttons and sliders, and the ten toy obstacles
// whose world bodies follow their windows, so the ragdoll bumps into what the user sees.
#pragma once

#include <array>
#include <memory>

#include "framework/formats/img_decoder.h"
#include "framework/windows/widget_window.h"
#include "overlay/gdi_base.h"
#include "overlay/gdi_button.h"
#include "overlay/gdi_slider.h"
#include "overlay/overlay_frame.h"

// What the window procedure of the widgets and the panel is told.
enum class WidgetMessage { left_button_down, left_button_up };

class UI_Components {
public:
    // Makes the panel, buttons, discs, planks and sliders (all drawn with alpha 0) and places
    // the obstacles, their bodies on the view and plane of the frame given.
    UI_Components(const OverlaySettings& settings, const OverlayFrameInput& frame, WidgetWindowMaker make_window);
    // Closes every window and frees the images.
    virtual ~UI_Components();
    UI_Components(const UI_Components&) = delete;
    UI_Components& operator=(const UI_Components&) = delete;

    // Once per frame, between the render and the present; fade_out_ran_out: the frame's fade
    // step has just brought a fade-out to its end.
    void Update(const OverlayFrameInput& frame, bool fade_out_ran_out);
    // Buttons and sliders follow the panel after it moved.
    void KeepInPlace();
    // The widget (obstacle, button or slider) whose window this is; null for none.
    GDI_BASE* FindWidget(unsigned long window);
    // The window procedure: false when the window is none of the set.
    bool WindowProc(unsigned long window, WidgetMessage message);
    /// What the calls since the last take ask of the shared state and the sound player;
    /// the record starts afresh.
    OverlayRequests TakeRequests();

    // Bytes of the decoded images its windows were given; the set keeps none of them.
    std::size_t ImageBytes() const;

    GDI_BASE panel;
    int panel_drag = 0;
    std::array<std::unique_ptr<GDI_BASE>, 10> obstacles;
    std::array<std::unique_ptr<GDI_Button>, 5> buttons;
    std::array<std::unique_ptr<GDI_Slider>, 2> sliders;
    int obstacles_hidden = 1;
    int obstacle_fade_out = 0;
    int obstacle_fade_in = 0;
    // Toys the user dragged keep their places; the others come in fanned out below the panel.
    std::array<int, kObstacleCount> placed_by_hand{};
    int panel_placed_by_hand = 0;  // dragged, or back at a kept place
    int obstacles_follow = 0;  // after a fade of the character, the obstacles take its alpha one by one
    int panel_follow = 0;      // the panel's group still has to take the level the fade ended at

    // One step index (0..10) and timer per fade: obstacles out, obstacles in, obstacles follow.
    struct FadeStepper {
        int index = 0;
        float timer = 0.0f;
        // Adds t; true (with the obstacle index in *next) each time more than interval has passed.
        bool Step(float t, float interval, int* next);
    };
    FadeStepper fade_out_stepper, fade_in_stepper, follow_stepper;
    int last_cursor_x = 0, last_cursor_y = 0;

private:
    void PlacePanel();
    void PlaceObstacle(int index);
    void FanOutToys();
    void MoveObstacleBody(const GDI_BASE& obstacle, bool dragging, bool away);
    void MovePanelBodies();
    void StepObstacleFades(float t);
    void FadeWithCharacter(bool fade_out_ran_out);
    void DrawPanelGroup(std::uint8_t alpha);
    void LetGoOfLostWidgets();
    void DragPanel();
    void UpdateObstacle(int index, std::uint8_t fade_alpha);
    void UpdateSlider(GDI_Slider& slider);
    void RunAction(WidgetAction action);
    void DrawAllObstacles(std::uint8_t alpha);

    OverlaySettings settings_;
    OverlayFrameInput frame_;  // the last frame's, with what the set itself changed since
    OverlayRequests requests_;
    ImgDecoder* decoder_ = nullptr;
};
