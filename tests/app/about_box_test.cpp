// The About box in this process on an Xvfb of its own: each way of closing it (Esc, OK, the
// window manager's close request) and opening it again afterwards, a second About while one
// is open, and Exit with it open. GTK's criticals are fatal here (G_DEBUG) and the sanitizer
// build runs this too, so a box destroyed twice fails either way.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/about_box.h"
#include "app/app_state.h"
#include "framework/shell/main_loop.h"
#include "tests/support/xvfb_session.h"

namespace {

// Runs the main loop until the condition holds or the time is over; whether it held.
bool run_loop_until(const std::function<bool()>& condition, double seconds) {
    bool held = false;
    const LoopSourceId poll = main_loop_add_timeout_ms(20, [&] {
        if (!condition()) return true;
        held = true;
        main_loop_quit();
        return false;
    });
    const LoopSourceId limit = main_loop_add_timeout_ms(static_cast<unsigned>(seconds * 1000), [] {
        main_loop_quit();
        return false;
    });
    main_loop_run();
    main_loop_remove(poll);
    main_loop_remove(limit);
    return held || condition();
}

std::vector<WindowBox> about_windows() { return viewable_top_levels("\"About VonziWorks\""); }

// What a window manager sends when the user clicks the close box (Xvfb has none).
void request_close(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &e);
    XCloseDisplay(display);
}

void press(unsigned long window, const std::string& key) {
    XvfbSession::run("xdotool windowfocus --sync " + std::to_string(window) + " key " + key);
}

struct CloseWay {
    const char* name;
    std::function<void(unsigned long window)> close;
};

TEST(AboutBox, ClosedEachWayOpensAgainAndExitWithItOpenClosesIt) {
    auto s = std::make_unique<App_State_Record>();
    const CloseWay ways[] = {
        {"Esc", [](unsigned long w) { press(w, "Escape"); }},
        {"OK (the default button)", [](unsigned long w) { press(w, "Return"); }},
        {"close box", [](unsigned long w) { request_close(w); }},
        // Once more after the close box, so each way is followed by an opening.
        {"Esc again", [](unsigned long w) { press(w, "Escape"); }},
    };
    for (const CloseWay& way : ways) {
        SCOPED_TRACE(way.name);
        show_about_box(*s);
        EXPECT_EQ(s->about_open, 1);
        ASSERT_TRUE(run_loop_until([] { return !about_windows().empty(); }, 10));
        // A second About while the box is open does nothing.
        show_about_box(*s);
        run_loop_until([] { return false; }, 0.3);
        const std::vector<WindowBox> open = about_windows();
        ASSERT_EQ(open.size(), 1u);

        way.close(open[0].id);
        EXPECT_TRUE(run_loop_until([&] { return s->about_open == 0 && about_windows().empty(); }, 10));
        EXPECT_EQ(s->about_open, 0);
        EXPECT_TRUE(about_windows().empty());
    }

    // Exit with the box open: it goes with the program's objects, once.
    show_about_box(*s);
    ASSERT_TRUE(run_loop_until([] { return !about_windows().empty(); }, 10));
    close_about_box(*s);
    EXPECT_EQ(s->about_box, nullptr);
    EXPECT_EQ(s->about_open, 0);
    EXPECT_TRUE(run_loop_until([] { return about_windows().empty(); }, 10));
    // And a box opened after that is a new one.
    show_about_box(*s);
    EXPECT_TRUE(run_loop_until([] { return about_windows().size() == 1; }, 10));
    close_about_box(*s);
    EXPECT_TRUE(run_loop_until([] { return about_windows().empty(); }, 10));
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
    // The box reads its pictures from the installation folder, as in the program.
    if (chdir(WOBBLETO_TEST_MEDIA_DIR) != 0) {
        std::fprintf(stderr, "no media folder %s\n", WOBBLETO_TEST_MEDIA_DIR);
        return 1;
    }
    XvfbSession x("1024x768x24");
    if (!x.ok() || !main_loop_open_display()) {
        std::fprintf(stderr, "no display for the About box test\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
