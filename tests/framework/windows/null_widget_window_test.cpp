// The window with no window system behind it keeps a pointer capture as a real one does:
// until the release, or until the window is hidden (an unmap ends a grab), or until the
// window system takes the pointer back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/windows/widget_window.h"

namespace {

// One step done to a window: press (capture), release, show, hide, move, fade (alpha 100),
// hide_hidden (alpha 0 again on a hidden window), take (the window system takes it back).
void run_step(NullWidgetWindow& w, const std::string& step) {
    if (step == "press") w.CapturePointer();
    else if (step == "release") w.ReleasePointer();
    else if (step == "show") w.Draw(w.x, w.y, 255);
    else if (step == "hide" || step == "hide_hidden") w.Draw(w.x, w.y, 0);
    else if (step == "move") w.Draw(w.x + 7, w.y - 3, static_cast<std::uint8_t>(w.alpha));
    else if (step == "fade") w.Draw(w.x, w.y, 100);
    else if (step == "take") w.captured = false;
    else ADD_FAILURE() << "unknown step " << step;
}

TEST(NullWidgetWindow, HoldsThePointerFromThePressUntilReleasedHiddenOrTakenBack) {
    struct Case {
        std::vector<std::string> steps;
        bool holds;
    };
    const Case cases[] = {
        {{}, false},
        {{"show", "press"}, true},
        {{"show", "press", "release"}, false},
        {{"show", "press", "move", "fade", "move"}, true},  // moving and fading keep it shown
        {{"show", "press", "hide"}, false},                 // hidden while held
        {{"show", "press", "hide", "show"}, false},         // shown again: a new press is needed
        {{"show", "press", "hide", "show", "press"}, true},
        {{"show", "press", "take"}, false},
        {{"press"}, true},                 // a press on a window never shown, as the logic tests make
        {{"press", "hide_hidden"}, true},  // only a hide of a shown window ends the capture
        {{"show", "hide", "press", "show"}, true},
    };
    for (const Case& c : cases) {
        WidgetWindowConfig config;
        config.class_name = "GDI_008";
        NullWidgetWindow w(config);
        std::string trace;
        for (const std::string& step : c.steps) {
            run_step(w, step);
            trace += step + " ";
        }
        EXPECT_EQ(w.HoldsPointer(), c.holds) << trace;
        EXPECT_EQ(w.HoldsPointer(), w.captured) << trace;
    }
}

}  // namespace
