// An overlay widget window's pointer capture on a real X server: the window reports the end
// of its grab however it came (its own hide, another client's unmap, the button going up
// unseen), and letting go afterwards ends no grab that is not its own. A second connection
// asks the server whose grab holds: its own grab fails while one of ours is active.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/backends/x11/argb_widget_window.h"
#include "framework/backends/x11/x11_display.h"
#include "tests/support/xvfb_session.h"

namespace {

constexpr int kX = 100, kY = 100, kSize = 40;

class ArgbWidgetWindowGrab : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.ok()) << "Xvfb did not start";
        display_ = open_x11_display();
        ASSERT_TRUE(display_);
        other_ = XOpenDisplay(server_.name().c_str());
        ASSERT_NE(other_, nullptr);
    }
    void TearDown() override {
        XvfbSession::run("xdotool mouseup 1");
        window_.reset();
        if (other_) XCloseDisplay(other_);
    }

    // A shown, opaque widget window pressed in its middle and captured, as the overlay does.
    std::unique_ptr<WidgetWindow> pressed_window() {
        WidgetWindowConfig config;
        config.class_name = "GDI_012";
        config.x = kX;
        config.y = kY;
        auto w = create_argb_widget_window(*display_, config, 0);
        if (!w) return nullptr;
        const std::vector<std::uint32_t> pixels(kSize * kSize, 0xFF804020u);
        w->SetImage(pixels.data(), kSize, kSize);
        w->Draw(kX, kY, 255);
        sync_x11(*display_);
        const std::string at = std::to_string(kX + kSize / 2) + " " + std::to_string(kY + kSize / 2);
        EXPECT_EQ(XvfbSession::run("xdotool mousemove " + at + " mousedown 1"), 0);
        w->CapturePointer();
        sync_x11(*display_);
        return w;
    }

    // Whether a client of ours holds the pointer, by the server's answer to another client.
    bool pointer_grabbed_by_us() {
        const int status = XGrabPointer(other_, DefaultRootWindow(other_), False, ButtonPressMask, GrabModeAsync,
                                        GrabModeAsync, None, None, CurrentTime);
        if (status == GrabSuccess) XUngrabPointer(other_, CurrentTime);
        XSync(other_, False);
        return status == AlreadyGrabbed;
    }

    XvfbSession server_{"640x480x24"};
    X11DisplayPtr display_;
    Display* other_ = nullptr;
    std::unique_ptr<WidgetWindow> window_;
};

TEST_F(ArgbWidgetWindowGrab, ReportsTheEndOfItsGrabWhateverEndedIt) {
    struct Case {
        const char* what;
        std::function<void(WidgetWindow&)> act;
        bool holds;  // afterwards, as the window reports it
    };
    Display* other = other_;
    const Case cases[] = {
        {"moved and faded while held", [](WidgetWindow& w) { w.Draw(kX + 30, kY + 10, 128); }, true},
        {"hidden by its own fade", [](WidgetWindow& w) { w.Draw(kX, kY, 0); }, false},
        {"unmapped by another client",
         [other](WidgetWindow& w) {
             XUnmapWindow(other, w.id());
             XSync(other, False);
         },
         false},
        {"unmapped and mapped again by another client",
         [other](WidgetWindow& w) {
             XUnmapWindow(other, w.id());
             XMapWindow(other, w.id());
             XSync(other, False);
             // The button goes up too: its release went to whatever lay under the pointer.
             XvfbSession::run("xdotool mouseup 1");
         },
         false},
        {"button up, its release not yet read", [](WidgetWindow&) { XvfbSession::run("xdotool mouseup 1"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window_ = pressed_window();
        ASSERT_TRUE(window_);
        ASSERT_TRUE(window_->HoldsPointer());
        ASSERT_TRUE(pointer_grabbed_by_us());
        c.act(*window_);
        EXPECT_EQ(window_->HoldsPointer(), c.holds);
        // What the overlay does then: a lost widget is let go.
        if (!window_->HoldsPointer()) window_->ReleasePointer();
        sync_x11(*display_);
        EXPECT_EQ(pointer_grabbed_by_us(), c.holds);
        window_->ReleasePointer();
        XvfbSession::run("xdotool mouseup 1");
        window_.reset();
    }
}

// After its own hide the widget's grab is over: letting go of it later must not end the grab
// another window of the same connection took meanwhile (the character's, pressed next).
TEST_F(ArgbWidgetWindowGrab, LettingGoOfAHiddenWidgetLeavesAnotherWindowsGrab) {
    window_ = pressed_window();
    ASSERT_TRUE(window_);
    window_->Draw(kX, kY, 0);
    XvfbSession::run("xdotool mouseup 1");
    WidgetWindowConfig config;
    config.class_name = "Wobbleto";
    auto character = create_argb_widget_window(*display_, config, 0);
    ASSERT_TRUE(character);
    const std::vector<std::uint32_t> pixels(kSize * kSize, 0xFF204080u);
    character->SetImage(pixels.data(), kSize, kSize);
    character->Draw(kX + 200, kY, 255);
    sync_x11(*display_);
    grab_x11_pointer(*display_, character->id());
    sync_x11(*display_);
    ASSERT_TRUE(pointer_grabbed_by_us());
    window_->ReleasePointer();
    sync_x11(*display_);
    EXPECT_TRUE(pointer_grabbed_by_us());
    ungrab_x11_pointer(*display_);
}

}  // namespace
