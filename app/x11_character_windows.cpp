/*
 * Implements CharacterWindows on an X11 connection it owns. create takes the render device, builds
 * the presentation surfaces and the UI and character layered windows, and records their ids in the
 * state record; destroy undoes each step. Each frame, dispatch_pending routes events by kind and
 * window, place moves the windows, render draws, and present shows the frame. Button events on the
 * character window set the record's button fields: a release is held back until a frame has seen
 * its press, and a pointer grab lasts while any button is held.
 */
#include "app/x11_character_windows.h"

#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "app/app_state.h"
#include "app/character_alpha.h"
#include "app/character_presentation.h"
#include "app/overlay_state.h"
#include "app/scene.h"
#include "framework/windows/cursor_position.h"
#include "framework/render/render_device.h"
#include "framework/backends/x11/argb_widget_window.h"
#include "framework/backends/x11/layered_window.h"
#include "framework/backends/x11/x11_cursor_position.h"
#include "framework/backends/x11/x11_display.h"

namespace {

constexpr int kCreateX = 187, kCreateY = 50;

class X11CharacterWindows final : public CharacterWindows {
public:
    explicit X11CharacterWindows(X11DisplayPtr display) : display_(std::move(display)) {}
    ~X11CharacterWindows() override = default;

    bool create(App_State_Record& s) override {
        // The device was made on the main thread; this thread draws with it while it runs.
        if (s.device) {
            // If MakeCurrent fails, the device is hidden from create_presentation_surfaces by
            // nulling s.device for the call, then put back.
            device_held_ = s.device->MakeCurrent();
            if (!device_held_) std::fprintf(stderr, "The rendering device is busy elsewhere; the character is not drawn.\n");
        }
        RenderDevice* device = s.device;
        if (!device_held_) s.device = nullptr;
        create_presentation_surfaces(s);
        s.device = device;

        LayeredWindowConfig ui{"UI", "UI", kCreateX, kCreateY, s.ui_window_width, s.ui_window_height};
        ui_ = LayeredWindow::create(*display_, ui);
        LayeredWindowConfig character{"Wobbleto", "Vazadid_I", kCreateX, kCreateY, s.character_window_width,
                                      s.character_window_height};
        // The character window is only tried once the UI window exists.
        character_ = ui_ ? LayeredWindow::create(*display_, character) : nullptr;
        if (!ui_ || !character_) {
            std::fprintf(stderr, "The character's windows cannot be made on this display (it needs the SHAPE "
                                 "extension and a 24-bit true-colour visual).\n");
            return false;
        }
        s.ui_window = ui_->id();
        s.character_window = character_->id();
        // Points at the window's own pixels; destroy clears it before the window is reset.
        if (s.presentation) s.presentation->window_image = character_->image_pixels();
        watch_x11_stacking(*display_);
        set_cursor_position_query(&x11_query_cursor_position, x11_native_display(*display_));
        return true;
    }

    WidgetWindowPtr create_widget_window(const WidgetWindowConfig& config) override {
        // The character's window stays above the overlay's.
        return create_argb_widget_window(*display_, config, character_ ? character_->id() : 0);
    }

    bool dispatch_pending(App_State_Record& s) override {
        WindowEvent e;
        // Drains every queued event. Stacking events are matched by kind before any window test.
        // Esc on the UI window asks the character to stop, and the rest goes to the overlay
        // widgets if there are any.
        while (next_x11_event(*display_, &e)) {
            if (e.kind == WindowEventKind::stacking) on_stacking_event(e);
            else if (character_ && e.window == character_->id()) on_character_event(s, e);
            else if (ui_ && e.window == ui_->id() && e.kind == WindowEventKind::escape_key) s.stop_character = 1;
            else if (s.ui_components) on_widget_event(s, *s.ui_components, e);
        }
        return true;
    }

    void wait_for_events(double timeout_seconds) override { wait_for_x11_events(*display_, timeout_seconds); }

    void place(App_State_Record& s) override {
        if (!character_) return;
        // Centres the window on the character: a position of 500 with a width of 200 gives x 400.
        s.character_window_x = s.character_screen_position.x - s.character_window_width * 0.5f;
        s.character_window_y = s.character_screen_position.y - s.character_window_height * 0.5f;
        character_->place(static_cast<int>(s.character_window_x), static_cast<int>(s.character_window_y));
        // Raises the window once after any number of stacking changes.
        if (restack_pending_) {
            restack_pending_ = false;
            character_->raise_unless_below(&stays_above, this);
        }
        // The UI window is placed once per create; destroy sets the flag again for the next
        // create.
        if (s.place_ui_window_once) {
            s.place_ui_window_once = 0;
            ui_->place(static_cast<int>(s.ui_window_x), static_cast<int>(s.ui_window_y));
            // Esc reaches the UI window when the desktop has no other focus to keep.
            focus_x11_window(*display_, ui_->id(), true);
        }
    }

    void render(App_State_Record& s) override {
        // Without the held device nothing is drawn.
        if (device_held_ && s.presentation) render_character(s, *s.presentation);
    }

    void present(App_State_Record& s) override {
        // Runs after the frame's logic has seen this frame's presses, so a release held back for
        // them takes effect now.
        apply_held_releases(s);
        update_character_alpha(s);
        if (!character_ || !s.presentation) return;
        // Uses the low 8 bits of the integer part of the alpha: 255.7 gives 255, and 256 gives 0.
        character_->set_alpha(static_cast<std::uint8_t>(static_cast<int>(s.character_alpha) & 0xFF));
        character_->present(frame_pixels(*s.presentation), s.presentation->width,
                            s.presentation->height);
        flush_x11(*display_);
    }

    void wait_until_presented() override { sync_x11(*display_); }

    void destroy(App_State_Record& s) override {
        // The cursor query and the pointer grab use this connection, so they are dropped before
        // the windows go.
        set_cursor_position_query(nullptr, nullptr);
        if (grabbed_) ungrab_x11_pointer(*display_);
        grabbed_ = false;
        held_[0] = held_[1] = held_[2] = false;
        ui_.reset();
        if (s.presentation) s.presentation->window_image = nullptr;  // goes with the window
        character_.reset();
        s.ui_window = 0;
        s.character_window = 0;
        s.place_ui_window_once = 1;
        s.left_button_down = s.middle_button_down = s.right_button_down = 0;
        release_presentation_surfaces(s);
        // The device is released only if this thread took it.
        if (device_held_ && s.device) s.device->ReleaseCurrent();
        device_held_ = false;
        flush_x11(*display_);
    }

private:
    // Another program's window was mapped, moved or restacked: the character goes back on
    // top at the next placement, but never above another program's override-redirect
    // window (a menu, a screen locker) while that is mapped.
    void on_stacking_event(const WindowEvent& e) {
        // Windows of this client are ignored. Other programs' mapped override-redirect windows are
        // recorded, unmapped ones are dropped, and any change schedules a restack.
        if (!character_ || x11_same_client(e.subject, character_->id())) return;
        if (e.mapped && e.override_redirect) foreign_overlays_.insert(e.subject);
        else if (!e.mapped) foreign_overlays_.erase(e.subject);
        restack_pending_ = true;
    }
    // Callback for raise_unless_below; the context is this object.
    static bool stays_above(void* context, unsigned long window) {
        return static_cast<X11CharacterWindows*>(context)->foreign_overlays_.count(window) > 0;
    }

    static void on_widget_event(App_State_Record& s, UI_Components& overlay, const WindowEvent& e) {
        // Only the left button reaches the widgets.
        if (e.button != 1) return;
        if (e.kind == WindowEventKind::button_press)
            overlay_window_event(s, overlay, e.window, WidgetMessage::left_button_down);
        else if (e.kind == WindowEventKind::button_release)
            overlay_window_event(s, overlay, e.window, WidgetMessage::left_button_up);
    }

    void on_character_event(App_State_Record& s, const WindowEvent& e) {
        // The alpha is updated for every event on the character window, before it is sorted.
        update_character_alpha(s);
        if (e.kind == WindowEventKind::expose) {
            character_->repaint();
            return;
        }
        const bool down = e.kind == WindowEventKind::button_press;
        if (!down && e.kind != WindowEventKind::button_release) return;
        // held_ feeds grab with the state of buttons 1 to 3.
        if (e.button >= 1 && e.button <= 3) held_[e.button - 1] = down;
        switch (e.button) {
        case 1:
            set_button(s.left_button_down, 0, down);
            if (down) focus_x11_window(*display_, character_->id(), false);
            grab(down);
            break;
        case 2:
            set_button(s.middle_button_down, 1, down);
            // A middle press never grabs, but its release can end a grab once no button is held.
            if (!down) grab(false);
            break;
        case 3:
            set_button(s.right_button_down, 2, down);
            grab(down);
            break;
        case 4:
        case 5:
            // Wheel steps come as presses of buttons 4 and 5 and clear the middle button.
            if (down) s.middle_button_down = 0;  // the wheel
            break;
        default:
            break;
        }
    }

    // A click whose press and release arrive between two frames would never be seen by the
    // frame's button tracking: the release then waits until one frame has seen the press.
    void set_button(int& field, int index, bool down) {
        // If a press and its release arrive between frames, the press sets the field to 1 and
        // marks it unseen. The release then only sets release_held, and the next present writes
        // the 0.
        if (down) {
            field = 1;
            press_unseen_[index] = true;
            release_held_[index] = false;
        } else if (press_unseen_[index]) {
            release_held_[index] = true;
        } else {
            field = 0;
        }
    }

    // After each present, no press counts as unseen any more.
    void apply_held_releases(App_State_Record& s) {
        int* fields[3] = {&s.left_button_down, &s.middle_button_down, &s.right_button_down};
        for (int i = 0; i < 3; ++i) {
            if (release_held_[i]) *fields[i] = 0;
            release_held_[i] = press_unseen_[i] = false;
        }
    }

    // Ungrabbing also ends X's own grab of a held button, whose release would then go
    // elsewhere and leave that button down for good: the grab ends with the last button.
    void grab(bool down) {
        if (down) {
            if (!grabbed_) grab_x11_pointer(*display_, character_->id());
            grabbed_ = true;
        } else if (grabbed_ && !held_[0] && !held_[1] && !held_[2]) {
            ungrab_x11_pointer(*display_);
            grabbed_ = false;
        }
    }

    X11DisplayPtr display_;
    std::unique_ptr<LayeredWindow> ui_, character_;
    bool device_held_ = false;
    bool grabbed_ = false;
    bool held_[3] = {false, false, false};  // buttons 1 to 3, as the window's events tell
    bool restack_pending_ = false;
    std::unordered_set<unsigned long> foreign_overlays_;  // other programs' mapped override-redirect windows
    bool press_unseen_[3] = {false, false, false};
    bool release_held_[3] = {false, false, false};
};

}  // namespace

std::unique_ptr<CharacterWindows> make_x11_character_windows() {
    // Returns null when the display cannot be opened.
    X11DisplayPtr display = open_x11_display();
    if (!display) return nullptr;
    return std::make_unique<X11CharacterWindows>(std::move(display));
}
