/*
 * Runs the character's windows on one X11 connection: two colour-keyed layered windows, UI and
 * character, plus a shared group for the ARGB widget windows. create() must succeed first, and the
 * methods that touch a window check that it exists. next_event() absorbs stacking and compositor
 * notices and turns them into state: the set of foreign override-redirect windows, a pending
 * restack and the group's compositor flag. place_character() acts on the pending restack.
 * destroy() also runs from the destructor and does nothing once both windows are gone.
 */
#include "framework/backends/x11/x11_character_window_system.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "framework/backends/x11/argb_widget_group.h"
#include "framework/backends/x11/argb_widget_window.h"
#include "framework/backends/x11/layered_window.h"
#include "framework/backends/x11/x11_compositor_watch.h"
#include "framework/backends/x11/x11_cursor_position.h"
#include "framework/backends/x11/x11_display.h"
#include "framework/backends/x11/x11_group_stacking.h"
#include "framework/windows/cursor_position.h"

namespace {

// Both windows are made at this fixed point, and the first place call moves and maps them.
constexpr int kCreateX = 187, kCreateY = 50;

class X11CharacterWindowSystem final : public CharacterWindowSystem {
public:
    explicit X11CharacterWindowSystem(X11DisplayPtr display) : display_(std::move(display)) {}
    ~X11CharacterWindowSystem() override { destroy(); }

    // The UI window is made first, and the character window only if that worked; if either fails
    // the UI window is dropped too, so the two exist together or not at all, and false comes back
    // before any watch or group is set up.
    bool create(const CharacterWindowSizes& sizes) override {
        LayeredWindowConfig ui{"UI", "UI", kCreateX, kCreateY, sizes.ui_width, sizes.ui_height};
        ui_ = LayeredWindow::create(*display_, ui);
        LayeredWindowConfig character{"Wobbleto", "Vazadid_I", kCreateX, kCreateY, sizes.character_width,
                                      sizes.character_height};
        character_ = ui_ ? LayeredWindow::create(*display_, character) : nullptr;
        if (!ui_ || !character_) {
            std::fprintf(stderr, "The character's windows cannot be made on this display (it needs the SHAPE "
                                 "extension and a 24-bit true-colour visual).\n");
            ui_.reset();
            return false;
        }
        // The stacking watch feeds on_stacking_event, which flags a restack.
        watch_x11_stacking(*display_);
        // Watched before the first look, so that no change falls between the two.
        watch_x11_compositor(*display_);
        // The group starts from the compositor state read now; later changes reach it through
        // on_compositor_change.
        widgets_ = std::make_shared<ArgbWidgetGroup>(x11_compositor_running(*display_));
        set_cursor_position_query(&x11_query_cursor_position, x11_native_display(*display_));
        return true;
    }

    unsigned long ui_window() const override { return ui_ ? ui_->id() : 0; }
    unsigned long character_window() const override { return character_ ? character_->id() : 0; }
    std::uint32_t* character_image() override { return character_ ? character_->image_pixels() : nullptr; }

    // Widgets stack below the character window (0, meaning none, when it is missing) and join the
    // shared group, taking its compositor state.
    WidgetWindowPtr create_widget_window(const WidgetWindowConfig& config) override {
        return create_argb_widget_window(*display_, config, character_window(), widgets_);
    }

    // Stacking and compositor events only update state, so the caller is handed only other events;
    // false once next_x11_event yields no more.
    bool next_event(WindowEvent* event) override {
        while (next_x11_event(*display_, event)) {
            if (event->kind == WindowEventKind::stacking)
                on_stacking_event(*event);
            else if (event->kind == WindowEventKind::compositor)
                on_compositor_change();
            else
                return true;
        }
        return false;
    }

    void wait_for_events(double timeout_seconds) override { wait_for_x11_events(*display_, timeout_seconds); }

    void place_character(int x, int y) override {
        if (!character_) return;
        character_->place(x, y);
        // The restack waits for the next placement, so several stacking events between frames cost
        // one restack, done after the character has moved; kind_of tells restack_x11_group what
        // each window is.
        if (restack_pending_) {
            restack_pending_ = false;
            restack_x11_group(*display_, character_->id(), [this](unsigned long w) { return kind_of(w); });
        }
    }

    void place_ui(int x, int y) override {
        if (ui_) ui_->place(x, y);
    }

    void focus(unsigned long window, bool only_if_unfocused) override {
        focus_x11_window(*display_, window, only_if_unfocused);
    }

    void grab_pointer() override {
        if (character_) grab_x11_pointer(*display_, character_->id());
    }
    void ungrab_pointer() override { ungrab_x11_pointer(*display_); }

    // Both the opacity change and the new frame are queued before the one flush; set_alpha sends
    // nothing when the alpha is unchanged.
    void present_character(std::uint8_t alpha, const std::uint32_t* pixels, int width, int height) override {
        if (!character_) return;
        character_->set_alpha(alpha);
        character_->present(pixels, width, height);
        flush_x11(*display_);
    }

    void repaint_character() override {
        if (character_) character_->repaint();
    }

    void flush() override { flush_x11(*display_); }
    void sync() override { sync_x11(*display_); }

    void destroy() override {
        // Returning when both windows are already gone makes a second call, such as the
        // destructor's after an explicit destroy(), do nothing.
        if (!ui_ && !character_) return;
        set_cursor_position_query(nullptr, nullptr);
        ui_.reset();
        character_.reset();
        foreign_overlays_.clear();
        restack_pending_ = false;
        // Only this reference to the group goes; widget windows still alive keep it through their
        // own pointers.
        widgets_.reset();
        flush_x11(*display_);
    }

private:
    // Another program's window was mapped, moved or restacked: the character and its shown
    // widgets go back on top at the next placement, but never above another program's
    // override-redirect window (a menu, a screen locker) while that is mapped.
    void on_stacking_event(const WindowEvent& e) {
        // Events about this program's own windows are ignored, so its own moves never set off a
        // restack.
        if (!character_ || x11_same_client(e.subject, character_->id())) return;
        // A mapped override-redirect window is remembered and forgotten on any unmap; mapped
        // ordinary windows never enter the set.
        if (e.mapped && e.override_redirect) foreign_overlays_.insert(e.subject);
        else if (!e.mapped) foreign_overlays_.erase(e.subject);
        restack_pending_ = true;
    }
    // The checks run in order: a shown widget, then any other window of this client, then a known
    // foreign override-redirect window, else other. character_ is dereferenced, so this runs only
    // while the character exists.
    StackedKind kind_of(unsigned long window) const {
        if (widgets_ && widgets_->shows(window)) return StackedKind::widget;
        if (x11_same_client(window, character_->id())) return StackedKind::own;
        return foreign_overlays_.count(window) ? StackedKind::others_menu : StackedKind::other;
    }

    // The character window needs nothing here: its colour-keyed shape is the same either
    // way, and a compositor reads its opacity whenever it starts.
    void on_compositor_change() {
        // Every member of the group switches to the state read now from the selection owner.
        if (widgets_) widgets_->set_composited(x11_compositor_running(*display_));
    }

    X11DisplayPtr display_;
    std::unique_ptr<LayeredWindow> ui_, character_;
    bool restack_pending_ = false;
    std::unordered_set<unsigned long> foreign_overlays_;  // other programs' mapped override-redirect windows
    std::shared_ptr<ArgbWidgetGroup> widgets_;
};

}  // namespace

// Null when the display cannot be opened; the windows and their checks wait for create().
std::unique_ptr<CharacterWindowSystem> make_x11_character_window_system() {
    X11DisplayPtr display = open_x11_display();
    if (!display) return nullptr;
    return std::make_unique<X11CharacterWindowSystem>(std::move(display));
}

// Empty when the character can be shown, otherwise one sentence naming the display and the first
// check that fails; it opens its own connection for the checks.
std::string x11_character_display_problem() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return "no X display to show the character on (DISPLAY is not set)";
    X11DisplayPtr display = open_x11_display();
    if (!display) return std::string("cannot open the X display ") + name;
    const std::string why = layered_window_unsupported_reason(*display);
    return why.empty() ? why : std::string("the character cannot be shown on the display ") + name + ": " + why;
}
