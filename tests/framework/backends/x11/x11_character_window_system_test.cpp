// The X11 window system of the character on an Xvfb of the test's own: the character and the
// overlay's widget windows kept on top of other programs' windows as one group, below their
// menus; and the widgets following the compositor as it quits and comes back. Another
// program is played by a connection of the test's own; screenshots by "import -window root"
// see what the compositor blends.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/backends/x11/x11_character_window_system.h"
#include "tests/support/child_process.h"
#include "tests/support/desktop_window.h"
#include "tests/support/screenshot.h"
#include "tests/support/xvfb_session.h"

namespace {

const Rgb kDesktop{0x33, 0x66, 0x99};
constexpr int kCharacterSize = 222;

std::uint32_t premultiplied(int r, int g, int b, int a) {
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r * a / 255) << 16 |
           static_cast<std::uint32_t>(g * a / 255) << 8 | static_cast<std::uint32_t>(b * a / 255);
}

// A widget's image: premultiplied B, G, R, A, top row first.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The panel: a transparent margin (black squares if shown as it is without a compositor),
// a faint band (alpha 64: blended with one, cut away without) and an opaque body.
Image panel_image() {
    Image im{160, 200, {}};
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            const bool margin = x < 10 || y < 10 || x >= im.width - 10 || y >= im.height - 10;
            im.pixels.push_back(margin   ? 0
                                : y < 40 ? premultiplied(0xF0, 0x30, 0x30, 64)
                                         : premultiplied(0xC0, 0x20, 0x20, 255));
        }
    return im;
}

// A button: opaque green, its corners transparent and its rim half-transparent (alpha 160:
// blended with a compositor, kept whole without one).
Image button_image(int r = 0x20, int g = 0xC0, int b = 0x20) {
    Image im{40, 40, {}};
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            const bool corner = (x < 8 || x >= 32) && (y < 8 || y >= 32);
            const bool rim = x < 3 || y < 3 || x >= 37 || y >= 37;
            im.pixels.push_back(corner ? 0 : premultiplied(r, g, b, rim ? 160 : 255));
        }
    return im;
}

bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

struct Placed {
    const Image* image;
    int x, y;
};

// What the screen should show at (sx, sy): the images bottom first over the desktop,
// blended (with a compositor) or cut out at alpha 128 with their straight colours (without).
Rgb composite(const std::vector<Placed>& layers, int sx, int sy, bool blended) {
    Rgb out = kDesktop;
    for (const Placed& l : layers) {
        const int x = sx - l.x, y = sy - l.y;
        if (x < 0 || y < 0 || x >= l.image->width || y >= l.image->height) continue;
        const std::uint32_t p = l.image->at(x, y);
        const int a = p >> 24, r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        if (blended) {
            const auto over = [a](int c, int d) { return c + d * (255 - a) / 255; };
            out = Rgb{over(r, out.r), over(g, out.g), over(b, out.b)};
        } else if (a >= 128) {
            out = Rgb{r * 255 / a, g * 255 / a, b * 255 / a};
        }
    }
    return out;
}

// Pixels of the placed image's box that differ from the composite.
int mismatches(const Screenshot& shot, const Placed& box, const std::vector<Placed>& layers, bool blended) {
    int bad = 0;
    for (int y = 0; y < box.image->height; ++y)
        for (int x = 0; x < box.image->width; ++x)
            bad += !near(shot.at(box.x + x, box.y + y), composite(layers, box.x + x, box.y + y, blended), 3);
    return bad;
}

class X11CharacterWindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session_.ok()) << "Xvfb did not start";
        desktop_ = std::make_unique<DesktopWindow>(0x336699);
        ASSERT_NE(desktop_->display(), nullptr);
        d_ = desktop_->display();
    }

    void TearDown() override {
        panel_.reset();
        buttons_.clear();
        if (system_) system_->destroy();
        system_.reset();
    }

    void start_compositor() {
        compositor_ = std::make_unique<ChildProcess>(std::vector<std::string>{"xcompmgr"});
        ASSERT_TRUE(wait_until([&] { return compositor_owner() != None; }, 10)) << "xcompmgr did not start";
    }
    void stop_compositor() {
        compositor_->stop();
        compositor_.reset();
        ASSERT_TRUE(wait_until([&] { return compositor_owner() == None; }, 10));
    }
    Window compositor_owner() {
        return XGetSelectionOwner(d_,
                                  XInternAtom(d_, ("_NET_WM_CM_S" + std::to_string(DefaultScreen(d_))).c_str(), False));
    }

    // The character with a blue square in the middle of its white (cut-out) window, and the
    // panel with one button on it.
    void make_windows() {
        system_ = make_x11_character_window_system();
        ASSERT_TRUE(system_);
        ASSERT_TRUE(system_->create({64, 64, kCharacterSize, kCharacterSize}));
        std::vector<std::uint32_t> character(kCharacterSize * kCharacterSize, 0xFFFFFF);
        for (int y = 61; y < 161; ++y)
            for (int x = 61; x < 161; ++x) character[y * kCharacterSize + x] = 0x2020C0;
        pump(50);
        system_->present_character(255, character.data(), kCharacterSize, kCharacterSize);
        panel_ = make_widget("GDI_INTERFACE", panel_image_, kPanelX, kPanelY);
        buttons_.push_back(make_widget("GDI_017", button_image_, kPanelX + 60, kPanelY + 100));
        pump();
    }

    WidgetWindowPtr make_widget(const std::string& name, const Image& image, int x, int y) {
        WidgetWindowConfig c;
        c.class_name = name;
        c.owner = panel_ ? panel_->id() : 0;
        WidgetWindowPtr w = system_->create_widget_window(c);
        EXPECT_TRUE(w);
        if (!w) return w;
        w->SetImage(image.pixels.data(), image.width, image.height);
        w->Draw(x, y, 255);
        return w;
    }

    // The character thread's loop in small: its events, then the placement, for real time.
    void pump(int ms = 200) {
        for (int waited = 0; waited < ms; waited += 10) {
            WindowEvent e;
            while (system_->next_event(&e))
                if (e.kind == WindowEventKind::expose && e.window == system_->character_window())
                    system_->repaint_character();
            system_->place_character(character_x_, character_y_);
            system_->wait_for_events(0.01);
        }
        system_->sync();
    }

    // Another program's window, mapped on top.
    Window map_other(bool override_redirect, unsigned long colour, int x, int y, int w, int h) {
        XSetWindowAttributes a{};
        a.override_redirect = override_redirect ? True : False;
        a.background_pixel = colour;
        Window win =
            XCreateWindow(d_, DefaultRootWindow(d_), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
        XMapRaised(d_, win);
        XSync(d_, False);
        return win;
    }

    int index(Window w) {
        const auto order = desktop_->stacking();
        const auto it = std::find(order.begin(), order.end(), w);
        return it == order.end() ? -1 : static_cast<int>(it - order.begin());
    }
    // The character on top of the given window with the shown widgets directly below it,
    // the last made highest.
    void expect_group_above(Window other, const char* when) {
        SCOPED_TRACE(when);
        const int c = index(system_->character_window());
        EXPECT_GT(c, index(other));
        EXPECT_EQ(index(buttons_.back()->id()), c - 1);
        EXPECT_EQ(index(panel_->id()), c - 1 - static_cast<int>(buttons_.size()));
    }

    static constexpr int kPanelX = 900, kPanelY = 200;
    // Over the panel's left part: its blue square covers 841..940, 211..310.
    int character_x_ = 780, character_y_ = 150;
    const Image panel_image_ = panel_image();
    const Image button_image_ = button_image();

    XvfbSession session_{"1280x800x24"};
    std::unique_ptr<DesktopWindow> desktop_;
    Display* d_ = nullptr;
    std::unique_ptr<ChildProcess> compositor_;
    std::unique_ptr<CharacterWindowSystem> system_;
    WidgetWindowPtr panel_;
    std::vector<WidgetWindowPtr> buttons_;
};

const Rgb kYellow{0xFF, 0xFF, 0x00}, kMagenta{0xFF, 0x00, 0xFF};
const Rgb kPanelBody{0xC0, 0x20, 0x20}, kButton{0x20, 0xC0, 0x20}, kCharacterBlue{0x20, 0x20, 0xC0};

// Another program's window mapped over the panel, raised over it, or slipped in between the
// panel and the character: the group goes back on top, widgets directly below the character.
// A menu of another program stays above all of it while it is open, even when a window is
// raised over the menu meanwhile; when it closes, the group rises again.
TEST_F(X11CharacterWindowSystemTest, TheWidgetsStayOnTopWithTheCharacterButBelowOtherProgramsMenus) {
    make_windows();
    ASSERT_GT(index(panel_->id()), 0);
    const Window plain = map_other(false, 0xFFFF00, 700, 100, 500, 400);
    ASSERT_GT(index(plain), index(system_->character_window()));
    pump();
    expect_group_above(plain, "a window mapped over the panel");
    Screenshot shot = take_screenshot();
    ASSERT_EQ(shot.width, 1280);
    EXPECT_TRUE(near(shot.at(1040, 260), kPanelBody, 2)) << "the panel is covered";
    EXPECT_TRUE(near(shot.at(985, 325), kButton, 2)) << "the button is covered";
    EXPECT_TRUE(near(shot.at(930, 280), kCharacterBlue, 2)) << "the character is not above the panel";
    EXPECT_TRUE(near(shot.at(905, 390), kYellow, 2)) << "the panel's transparent margin is not cut out";
    EXPECT_TRUE(near(shot.at(750, 450), kYellow, 2));

    // Raised again, and slipped in between the widgets and the character.
    XRaiseWindow(d_, plain);
    XSync(d_, False);
    pump();
    expect_group_above(plain, "a window raised over the group");
    XWindowChanges between{};
    between.sibling = system_->character_window();
    between.stack_mode = Below;
    XConfigureWindow(d_, plain, CWSibling | CWStackMode, &between);
    XSync(d_, False);
    ASSERT_EQ(index(plain), index(system_->character_window()) - 1);
    pump();
    expect_group_above(plain, "a window slipped in below the character");

    // A menu over the panel, then the plain window raised over everything.
    const Window menu = map_other(true, 0xFF00FF, 1010, 350, 60, 60);
    pump();
    EXPECT_GT(index(menu), index(system_->character_window())) << "raised over an open menu";
    XRaiseWindow(d_, plain);
    XSync(d_, False);
    pump();
    EXPECT_GT(index(menu), index(system_->character_window())) << "raised over an open menu";
    EXPECT_EQ(index(buttons_.back()->id()), index(system_->character_window()) - 1);
    shot = take_screenshot();
    EXPECT_TRUE(near(shot.at(1030, 370), kYellow, 2)) << "the window raised over the menu does not show";
    XLowerWindow(d_, plain);
    XSync(d_, False);
    pump();
    shot = take_screenshot();
    EXPECT_TRUE(near(shot.at(1030, 370), kMagenta, 2)) << "the panel covers the menu";
    XUnmapWindow(d_, menu);
    XRaiseWindow(d_, plain);
    XSync(d_, False);
    pump();
    expect_group_above(plain, "after the menu closed");
    shot = take_screenshot();
    EXPECT_TRUE(near(shot.at(1030, 370), kPanelBody, 2));

    // A hidden widget is left out; shown again it goes directly below the character.
    buttons_.push_back(make_widget("GDI_018", button_image_, kPanelX + 100, kPanelY + 100));
    buttons_[0]->Draw(kPanelX + 60, kPanelY + 100, 0);
    XRaiseWindow(d_, plain);
    XSync(d_, False);
    pump();
    EXPECT_EQ(index(buttons_[1]->id()), index(system_->character_window()) - 1);
    EXPECT_EQ(index(panel_->id()), index(system_->character_window()) - 2);
    EXPECT_GT(index(panel_->id()), index(plain));
    buttons_[0]->Draw(kPanelX + 60, kPanelY + 100, 255);
    pump();
    EXPECT_EQ(index(buttons_[0]->id()), index(system_->character_window()) - 1);
    EXPECT_GT(index(buttons_[1]->id()), index(panel_->id()));
    XDestroyWindow(d_, menu);
    XDestroyWindow(d_, plain);
    XSync(d_, False);
}

// With the group in place, another program's changes below it make the window system send
// nothing: no restack reaches the server, so no configure event is seen for our windows.
TEST_F(X11CharacterWindowSystemTest, NothingIsRestackedWhileTheGroupIsInPlace) {
    make_windows();
    const Window plain = map_other(false, 0xFFFF00, 100, 100, 200, 200);
    pump();
    expect_group_above(plain, "to begin with");
    XSelectInput(d_, DefaultRootWindow(d_), SubstructureNotifyMask);
    XSync(d_, False);
    while (XPending(d_)) {
        XEvent e;
        XNextEvent(d_, &e);
    }
    for (int i = 0; i < 5; ++i) {
        XMoveWindow(d_, plain, 100 + 10 * i, 100);
        XLowerWindow(d_, plain);
        XSync(d_, False);
        pump(50);
    }
    XSync(d_, False);
    int ours = 0;
    while (XPending(d_)) {
        XEvent e;
        XNextEvent(d_, &e);
        if (e.type == ConfigureNotify && e.xconfigure.window != plain) ++ours;
    }
    EXPECT_EQ(ours, 0);
    XSelectInput(d_, DefaultRootWindow(d_), 0);
    XDestroyWindow(d_, plain);
    XSync(d_, False);
}

// The compositor quits under running widgets and comes back: they switch from blended to cut
// out (no black squares where they are transparent) and back, and a widget made while none
// runs starts cut out and blends once it returns.
TEST_F(X11CharacterWindowSystemTest, WidgetsFollowTheCompositorAsItQuitsAndReturns) {
    character_x_ = 100;  // away from the panel
    character_y_ = 500;
    start_compositor();
    make_windows();
    const Image pink = button_image(0xE0, 0x60, 0xA0);
    std::vector<Placed> layers{{&panel_image_, kPanelX, kPanelY}, {&button_image_, kPanelX + 60, kPanelY + 100}};
    const auto look = [&](bool blended, const char* when) {
        SCOPED_TRACE(when);
        // The compositor and the server repaint in their own time: a few looks are allowed.
        Screenshot shot;
        int bad = -1;
        for (int tries = 0; tries < 10 && bad != 0; ++tries) {
            pump(300);
            shot = take_screenshot(std::getenv("WOB_KEEP_LOOKS") ? std::string(std::getenv("WOB_KEEP_LOOKS")) + "_" +
                                                                       (blended ? "blended" : "cut") + ".png"
                                                                 : "");
            ASSERT_EQ(shot.width, 1280);
            bad = 0;
            for (const Placed& p : layers) bad += mismatches(shot, p, layers, blended);
        }
        for (const Placed& p : layers) EXPECT_EQ(mismatches(shot, p, layers, blended), 0) << p.x << "," << p.y;
        // The telling pixels: a transparent corner of the panel and of the button, the faint band.
        EXPECT_TRUE(near(shot.at(kPanelX + 2, kPanelY + 2), kDesktop, 3)) << "a black square";
        EXPECT_TRUE(near(shot.at(kPanelX + 61, kPanelY + 101), kPanelBody, 3)) << "a black square";
        EXPECT_EQ(near(shot.at(kPanelX + 80, kPanelY + 20), kDesktop, 3), !blended);
    };
    look(true, "with the compositor");
    stop_compositor();
    look(false, "after the compositor quit");
    buttons_.push_back(make_widget("GDI_018", pink, kPanelX + 100, kPanelY + 100));
    layers.push_back({&pink, kPanelX + 100, kPanelY + 100});
    look(false, "a widget made while no compositor runs");
    start_compositor();
    look(true, "once the compositor is back");
    stop_compositor();
    look(false, "after it quit again");
}

}  // namespace
