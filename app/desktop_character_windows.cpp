// The character's windows on a desktop: what the program does with the window system's
// windows and events (buttons, the pointer grab, placement, presenting the drawn frame).
#include <cstdio>

#include "app/app_state.h"
#include "app/character_alpha.h"
#include "app/character_presentation.h"
#include "app/character_windows.h"
#include "app/overlay_state.h"
#include "app/scene.h"
#include "framework/render/render_device.h"

namespace {

// Adapts a CharacterWindowSystem to the frame loop. Its events become the record's button words
// and stop_character. The character's screen position becomes window placement. The drawn frame
// goes to the character window with the record's alpha. It also tracks whether the rendering
// device is held by this thread, whether the pointer is grabbed, and each of buttons 1 to 3.
class DesktopCharacterWindows final : public CharacterWindows {
public:
    explicit DesktopCharacterWindows(std::unique_ptr<CharacterWindowSystem> system) : system_(std::move(system)) {}
    ~DesktopCharacterWindows() override = default;

    // Returns false when the window system cannot make its windows; the record's window handles
    // then keep their old values. On success the record gets both windows, and the presentation
    // gets the character window's image.
    bool create(App_State_Record& s) override {
        // The device was made on the main thread; this thread draws with it while it runs.
        if (s.device) {
            device_held_ = s.device->MakeCurrent();
            if (!device_held_) std::fprintf(stderr, "The rendering device is busy elsewhere; the character is not drawn.\n");
        }
        RenderDevice* device = s.device;
        // While create_presentation_surfaces runs, it sees no device unless this thread holds it.
        // s.device is restored right after, so the record still names the device for later calls.
        if (!device_held_) s.device = nullptr;
        create_presentation_surfaces(s);
        s.device = device;

        if (!system_->create({s.ui_window_width, s.ui_window_height, s.character_window_width,
                              s.character_window_height}))
            return false;
        s.ui_window = system_->ui_window();
        s.character_window = system_->character_window();
        // The image belongs to the window; destroy clears this pointer before the window goes.
        if (s.presentation) s.presentation->window_image = system_->character_image();
        return true;
    }

    WidgetWindowPtr create_widget_window(const WidgetWindowConfig& config) override {
        return system_->create_widget_window(config);
    }

    // Drains every queued event and always returns true. Character-window events go to
    // on_character_event, and Esc on the UI window asks the character to stop. Everything else
    // goes to the overlay controls, if they exist. The window != 0 tests keep an event without a
    // window from matching a window that was never made.
    bool dispatch_pending(App_State_Record& s) override {
        WindowEvent e;
        while (system_->next_event(&e)) {
            if (e.window != 0 && e.window == system_->character_window()) on_character_event(s, e);
            else if (e.window != 0 && e.window == system_->ui_window() && e.kind == WindowEventKind::escape_key)
                s.stop_character = 1;
            else if (s.ui_components) on_widget_event(s, *s.ui_components, e);
        }
        return true;
    }

    void wait_for_events(double timeout_seconds) override { system_->wait_for_events(timeout_seconds); }

    // Centres the character window on the character's pixel. For example, x 500 with a width of
    // 200 gives a window x of 400. The UI window is placed only once after each create, because
    // destroy sets place_ui_window_once back to 1.
    void place(App_State_Record& s) override {
        if (!system_->character_window()) return;
        s.character_window_x = s.character_screen_position.x - s.character_window_width * 0.5f;
        s.character_window_y = s.character_screen_position.y - s.character_window_height * 0.5f;
        system_->place_character(static_cast<int>(s.character_window_x), static_cast<int>(s.character_window_y));
        if (s.place_ui_window_once) {
            s.place_ui_window_once = 0;
            system_->place_ui(static_cast<int>(s.ui_window_x), static_cast<int>(s.ui_window_y));
            // Esc reaches the UI window when the desktop has no other focus to keep.
            system_->focus(system_->ui_window(), true);
        }
    }

    void render(App_State_Record& s) override {
        if (device_held_ && s.presentation) render_character(s, *s.presentation);
    }

    // Releases held back during the frame are applied before the alpha update and the present, so
    // this frame's render has already seen the press. The alpha's low byte is sent: 255.0 becomes
    // 255.
    void present(App_State_Record& s) override {
        apply_held_releases(s);
        update_character_alpha(s);
        if (!system_->character_window() || !s.presentation) return;
        system_->present_character(static_cast<std::uint8_t>(static_cast<int>(s.character_alpha) & 0xFF),
                                   frame_pixels(*s.presentation), s.presentation->width, s.presentation->height);
    }

    void wait_until_presented() override { system_->sync(); }

    // Drops the grab and the button tracking, and detaches the window image before the windows are
    // destroyed. It then resets the record's window handles and button words, so a later create
    // starts clean. The device is released only if create had taken it.
    void destroy(App_State_Record& s) override {
        if (grabbed_) system_->ungrab_pointer();
        grabbed_ = false;
        held_[0] = held_[1] = held_[2] = false;
        if (s.presentation) s.presentation->window_image = nullptr;  // goes with the window
        system_->destroy();
        s.ui_window = 0;
        s.character_window = 0;
        s.place_ui_window_once = 1;
        s.left_button_down = s.middle_button_down = s.right_button_down = 0;
        release_presentation_surfaces(s);
        if (device_held_ && s.device) s.device->ReleaseCurrent();
        device_held_ = false;
        system_->flush();
    }

private:
    // Only button 1 reaches the overlay controls, as a left press or left release; other buttons
    // are dropped.
    static void on_widget_event(App_State_Record& s, UI_Components& overlay, const WindowEvent& e) {
        if (e.button != 1) return;
        if (e.kind == WindowEventKind::button_press)
            overlay_window_event(s, overlay, e.window, WidgetMessage::left_button_down);
        else if (e.kind == WindowEventKind::button_release)
            overlay_window_event(s, overlay, e.window, WidgetMessage::left_button_up);
    }

    // Buttons 1 and 3 grab the pointer on press and release the grab on release. Button 2 never
    // grabs, but its release may end a grab. Buttons 4 and 5 are the wheel. An expose event only
    // repaints.
    void on_character_event(App_State_Record& s, const WindowEvent& e) {
        update_character_alpha(s);
        if (e.kind == WindowEventKind::expose) {
            system_->repaint_character();
            return;
        }
        const bool down = e.kind == WindowEventKind::button_press;
        if (!down && e.kind != WindowEventKind::button_release) return;
        // held_ follows the real button state at once, even when the record's word keeps a release
        // back; grab() decides from it.
        if (e.button >= 1 && e.button <= 3) held_[e.button - 1] = down;
        switch (e.button) {
        case 1:
            set_button(s.left_button_down, 0, down);
            if (down) system_->focus(system_->character_window(), false);
            grab(down);
            break;
        case 2:
            set_button(s.middle_button_down, 1, down);
            if (!down) grab(false);
            break;
        case 3:
            set_button(s.right_button_down, 2, down);
            grab(down);
            break;
        case 4:
        case 5:
            if (down) s.middle_button_down = 0;  // the wheel
            break;
        default:
            break;
        }
    }

    // A click whose press and release arrive between two frames would never be seen by the
    // frame's button tracking: the release then waits until one frame has seen the press.
    void set_button(int& field, int index, bool down) {
        // For example, a press and release that both arrive before a frame: the press sets the
        // field to 1 and marks it unseen. The release then only sets release_held, and the next
        // present clears the field after that frame has read 1.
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

    // Runs once per present, after the frame's reads. Both flags are cleared for all three
    // buttons, so the next event starts a fresh press.
    void apply_held_releases(App_State_Record& s) {
        int* fields[3] = {&s.left_button_down, &s.middle_button_down, &s.right_button_down};
        for (int i = 0; i < 3; ++i) {
            if (release_held_[i]) *fields[i] = 0;
            release_held_[i] = press_unseen_[i] = false;
        }
    }

    // Ungrabbing also ends the window system's own grab of a held button, whose release would
    // then go elsewhere and leave that button down for good: the grab ends with the last button.
    void grab(bool down) {
        // grabbed_ keeps a second press from grabbing twice. For example, hold left, then press
        // and release right: the grab stays until left is released too.
        if (down) {
            if (!grabbed_) system_->grab_pointer();
            grabbed_ = true;
        } else if (grabbed_ && !held_[0] && !held_[1] && !held_[2]) {
            system_->ungrab_pointer();
            grabbed_ = false;
        }
    }

    std::unique_ptr<CharacterWindowSystem> system_;
    // True only when MakeCurrent succeeded in create; render draws only then, and destroy releases
    // only then.
    bool device_held_ = false;
    bool grabbed_ = false;
    bool held_[3] = {false, false, false};  // buttons 1 to 3, as the window's events tell
    // Set by a press; cleared at the next present.
    bool press_unseen_[3] = {false, false, false};
    // Set by a release that came before any frame saw its press.
    bool release_held_[3] = {false, false, false};
};

}  // namespace

std::unique_ptr<CharacterWindows> make_desktop_character_windows(std::unique_ptr<CharacterWindowSystem> system) {
    return std::make_unique<DesktopCharacterWindows>(std::move(system));
}
