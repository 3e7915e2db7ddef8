// Windows for a session without a display: nothing is shown, the loop still runs.
#include <chrono>
#include <thread>

#include "app/character_windows.h"

namespace {
// Creates nothing, so every frame step returns at once. wait_for_events still sleeps, so the loop
// keeps its pace instead of spinning. Widget windows are NullWidgetWindow objects made from their
// config.
class HeadlessCharacterWindows final : public CharacterWindows {
public:
    bool create(App_State_Record&) override { return true; }
    WidgetWindowPtr create_widget_window(const WidgetWindowConfig& config) override {
        return std::make_unique<NullWidgetWindow>(config);
    }
    bool dispatch_pending(App_State_Record&) override { return true; }
    void wait_for_events(double timeout_seconds) override {
        // A zero or negative timeout returns at once.
        if (timeout_seconds <= 0.0) return;
        std::this_thread::sleep_for(std::chrono::duration<double>(timeout_seconds));
    }
    void place(App_State_Record&) override {}
    void render(App_State_Record&) override {}
    void present(App_State_Record&) override {}
    void destroy(App_State_Record&) override {}
};
}  // namespace

std::unique_ptr<CharacterWindows> make_headless_character_windows() {
    return std::make_unique<HeadlessCharacterWindows>();
}
