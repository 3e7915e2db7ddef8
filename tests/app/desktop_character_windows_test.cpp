// The character's windows on a real X server (Xvfb) with and without a compositor: what the
// screen shows, where clicks go, the window alpha and Esc. Screenshots come from
// "import -window root", which sees the compositor's blending; clicks from xdotool.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/backends/gl/gl_device.h"
#include "app/app_state.h"
#include "app/camera.h"
#include "app/character_presentation.h"
#include "app/ragdoll_state.h"
#include "app/scene.h"
#include "app/character_windows.h"
#include "framework/backends/x11/x11_character_window_system.h"
#include "framework/render/device_framework.h"
#include "physics/wobbleto_ragdoll.h"
#include "tests/support/desktop_window.h"
#include "tests/support/screenshot.h"
#include "tests/support/stand_in_shape.h"
#include "tests/support/xvfb_session.h"

namespace {

constexpr unsigned long kDesktopColour = 0x336699;

Rgb rgb_of(std::uint32_t bgrx) { return {int(bgrx >> 16 & 0xFF), int(bgrx >> 8 & 0xFF), int(bgrx & 0xFF)}; }
bool same(Rgb a, Rgb b, int tolerance = 0) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
const Rgb kDesktop{0x33, 0x66, 0x99};

class CharacterWindowsTest : public ::testing::Test {
protected:
    // with_compositor: xcompmgr runs, so the window alpha shows.
    void start(bool with_compositor) {
        ASSERT_TRUE(session_.ok()) << "Xvfb did not start";
        desktop_ = std::make_unique<DesktopWindow>(kDesktopColour);
        ASSERT_NE(desktop_->display(), nullptr);
        if (with_compositor) {
            ASSERT_TRUE(session_.start({"xcompmgr"})) << "xcompmgr did not start";
        }

        old_dir_ = get_current_dir_name();
        ASSERT_EQ(chdir(WOBBLETO_MEDIA_DIR), 0);
        register_device_callbacks(framework_, s_);
        ASSERT_EQ(framework_.CreateDevice(true, 200, 200, IsDeviceAcceptable, ModifyDeviceSettings, &s_), S_OK);
        s_.device = framework_.GetDevice();
        ASSERT_EQ(s_.screen_width, 1280);  // read from the display
        // The render runs only with it.
        ragdoll_ = std::make_unique<Wobbleto_Ragdoll>(s_.device, s_.mesh, ragdoll_settings(s_));
        s_.ragdoll = ragdoll_.get();
        D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&s_.view_matrix, &s_.eye_position, &at, &up);
        set_ragdoll_frame(s_);

        auto system = make_x11_character_window_system();
        ASSERT_TRUE(system);
        windows_ = make_desktop_character_windows(std::move(system));
        ASSERT_TRUE(windows_->create(s_));
        s_.ui_window_x = s_.ui_window_y = 64;
        // The character stands still under the desktop pixel (640, 560).
        s_.character_position = unproject_to_plane(s_, 640, 560, 0);
        s_.home_position = s_.character_position;
        s_.home_capture_pending = 0;
        frames(3);
    }

    void TearDown() override {
        shape_.reset();
        if (windows_) windows_->destroy(s_);
        windows_.reset();
        s_.ragdoll = nullptr;
        ragdoll_.reset();
        framework_.Shutdown(0);
        if (!old_dir_.empty()) {
            (void)chdir(old_dir_.c_str());
        }
    }

    // Frame steps as the character thread runs them, then time for the compositor.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            windows_->dispatch_pending(s_);
            scene_step(s_);
            windows_->place(s_);
            windows_->render(s_);
            draw_test_shape();
            windows_->present(s_);
        }
        settle();
    }

    // No model is loaded: the frame the windows show is a lit, warm test shape standing at
    // the character's position, drawn after the program's own (empty) render.
    void draw_test_shape() {
        CharacterPresentation& p = *s_.presentation;
        if (!shape_ && make_stand_in_shape(s_.device, &shape_) != S_OK) return;
        if (FAILED(s_.device->BeginScene(p.character_target.get()))) return;
        D3DXMATRIX world;
        D3DXMatrixTranslation(&world, s_.character_position.x, s_.character_position.y, s_.character_position.z);
        s_.device->SetTransform(D3DTS_WORLD, &world);
        s_.device->SetTransform(D3DTS_VIEW, &s_.view_matrix);
        s_.device->SetTransform(D3DTS_PROJECTION, &s_.character_projection);
        D3DLIGHT9 light;
        light.Direction = D3DXVECTOR3(1, -1, 1);
        light.Diffuse = {1.5f, 1.5f, 1.5f, 0};
        s_.device->SetLight(0, &light);
        s_.device->LightEnable(0, true);
        D3DMATERIAL9 material;
        material.Diffuse = {0.8f, 0.4f, 0.2f, 1};
        s_.device->SetMaterial(&material);
        s_.device->DrawIndexed(shape_.get(), 0, shape_->index_count);
        s_.device->EndScene();
        s_.device->GetRenderTargetData(p.character_target.get(), frame_pixels(p), p.width);
    }

    void settle() {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        windows_->dispatch_pending(s_);
    }

    // Dispatches events, a frame's presentation after each batch, until the condition holds
    // or a second passes.
    bool wait_until(const std::function<bool()>& condition) {
        for (int i = 0; i < 100 && !condition(); ++i) {
            windows_->wait_for_events(0.01);
            windows_->dispatch_pending(s_);
            if (condition()) break;
            windows_->present(s_);
        }
        return condition();
    }

    int window_x() const { return static_cast<int>(s_.character_window_x); }
    int window_y() const { return static_cast<int>(s_.character_window_y); }
    std::uint32_t copy_pixel(int x, int y) const { return frame_pixels(*s_.presentation)[y * 222 + x]; }
    static bool is_key(std::uint32_t p) { return (p & 0xFFFFFF) == 0xFFFFFF; }

    // A pixel of the window that the colour key cut out, with its desktop position.
    bool find_cut_out(int* x, int* y) const {
        for (int j = 4; j < 222; j += 7)
            for (int i = 4; i < 222; i += 7)
                if (is_key(copy_pixel(i, j))) {
                    *x = window_x() + i;
                    *y = window_y() + j;
                    return true;
                }
        return false;
    }

    XvfbSession session_;
    std::unique_ptr<DesktopWindow> desktop_;
    App_State_Record s_;
    DeviceFramework framework_{create_gl_render_device};
    std::unique_ptr<CharacterWindows> windows_;
    std::unique_ptr<Wobbleto_Ragdoll> ragdoll_;
    std::unique_ptr<MeshBuffer> shape_;
    std::string old_dir_;
};

TEST_F(CharacterWindowsTest, ShowsTheCharacterAtItsProjectedPixelAndTheDesktopWhereItIsWhite) {
    start(true);
    EXPECT_NEAR(s_.character_screen_position.x, 640, 0.01);
    EXPECT_NEAR(s_.character_screen_position.y, 560, 0.01);
    // The window is centred there (its corner truncated to whole pixels).
    EXPECT_NEAR(window_x(), 640 - 111, 1);
    EXPECT_NEAR(window_y(), 560 - 111, 1);
    const Screenshot shot = take_screenshot();
    ASSERT_EQ(shot.width, 1280);
    const Rgb centre = shot.at(640, 560);
    EXPECT_FALSE(same(centre, kDesktop, 20)) << "no shape at the projected pixel";
    EXPECT_GT(centre.r, centre.b + 40) << "the shape's warm colour";
    // Every pixel of the window is the image where it is not white and the desktop where
    // it is: clean edges, no white fringe, nothing of the window's background.
    int shape_pixels = 0, mismatches = 0;
    for (int y = 0; y < 222; ++y)
        for (int x = 0; x < 222; ++x) {
            const std::uint32_t p = copy_pixel(x, y);
            const Rgb want = is_key(p) ? kDesktop : rgb_of(p);
            shape_pixels += !is_key(p);
            mismatches += !same(shot.at(window_x() + x, window_y() + y), want);
        }
    EXPECT_GT(shape_pixels, 2000);
    EXPECT_EQ(mismatches, 0);
    // The UI window shows nothing.
    EXPECT_TRUE(same(shot.at(200, 200), kDesktop));
}

// Only the drawn part of a frame is put: when the drawing moves, nothing of the frame before
// stays on screen, and every pixel is the new image or the desktop.
TEST_F(CharacterWindowsTest, AMovedDrawingLeavesNothingBehind) {
    start(true);
    std::uint32_t* image = frame_pixels(*s_.presentation);
    const std::vector<std::uint32_t> before(image, image + 222 * 222);
    for (int y = 0; y < 222; ++y)
        for (int x = 0; x < 222; ++x) image[y * 222 + x] = x >= 60 && y >= 30 ? before[(y - 30) * 222 + x - 60] : 0xFFFFFFFFu;
    windows_->present(s_);
    settle();
    const Screenshot shot = take_screenshot();
    ASSERT_EQ(shot.width, 1280);
    int shape_pixels = 0, mismatches = 0;
    for (int y = 0; y < 222; ++y)
        for (int x = 0; x < 222; ++x) {
            const std::uint32_t p = copy_pixel(x, y);
            shape_pixels += !is_key(p);
            mismatches += !same(shot.at(window_x() + x, window_y() + y), is_key(p) ? kDesktop : rgb_of(p));
        }
    EXPECT_GT(shape_pixels, 1000);
    EXPECT_EQ(mismatches, 0);
}

TEST_F(CharacterWindowsTest, ClicksPassThroughCutOutPixelsAndTheShapeTakesThem) {
    start(true);
    int x = 0, y = 0;
    ASSERT_TRUE(find_cut_out(&x, &y));
    desktop_->clicks();
    const auto click = [](int cx, int cy) {
        return XvfbSession::run("xdotool mousemove " + std::to_string(cx) + " " + std::to_string(cy) + " click 1");
    };
    ASSERT_EQ(click(x, y), 0);
    ASSERT_EQ(click(200, 200), 0);  // inside the invisible UI window
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(desktop_->clicks(), 2);
    windows_->dispatch_pending(s_);
    EXPECT_EQ(s_.left_button_down, 0);

    ASSERT_EQ(XvfbSession::run("xdotool mousemove 640 560 mousedown 1"), 0);
    EXPECT_TRUE(wait_until([&] { return s_.left_button_down == 1; }));
    // While the button is held the pointer belongs to the character window.
    EXPECT_EQ(XGrabPointer(desktop_->display(), DefaultRootWindow(desktop_->display()), False, ButtonPressMask,
                           GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
              AlreadyGrabbed);
    ASSERT_EQ(XvfbSession::run("xdotool mousemove 100 700 mouseup 1"), 0);  // released elsewhere
    EXPECT_TRUE(wait_until([&] { return s_.left_button_down == 0; }));
    EXPECT_EQ(desktop_->clicks(), 0);

    ASSERT_EQ(XvfbSession::run("xdotool mousemove 640 560 mousedown 3"), 0);
    EXPECT_TRUE(wait_until([&] { return s_.right_button_down == 1; }));
    ASSERT_EQ(XvfbSession::run("xdotool mouseup 3"), 0);
    EXPECT_TRUE(wait_until([&] { return s_.right_button_down == 0; }));
    ASSERT_EQ(XvfbSession::run("xdotool mousedown 2"), 0);
    EXPECT_TRUE(wait_until([&] { return s_.middle_button_down == 1; }));
    ASSERT_EQ(XvfbSession::run("xdotool mouseup 2"), 0);
    EXPECT_TRUE(wait_until([&] { return s_.middle_button_down == 0; }));
}

// Position in the root's stacking order (higher is on top), -1 when not a top-level window.
int stacking_index(Display* d, Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    int index = -1;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i)
            if (children[i] == w) index = static_cast<int>(i);
        if (children) XFree(children);
    }
    return index;
}

// Another program's window stacked over the character sends it back on top within a
// frame or two; an override-redirect window of another program (a menu, a screen
// locker) stays above it while it is mapped; and without such changes the character
// does not restack itself at all.
TEST_F(CharacterWindowsTest, RestacksOnlyWhenAnotherWindowComesAboveItAndNeverAboveMenus) {
    start(true);
    Display* d = desktop_->display();
    const Window mine = s_.character_window;
    auto make = [&](bool override_redirect) {
        XSetWindowAttributes a{};
        a.override_redirect = override_redirect ? True : False;
        a.background_pixel = 0x00FF00;
        Window w = XCreateWindow(d, DefaultRootWindow(d), 560, 480, 160, 160, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
        XMapRaised(d, w);
        XSync(d, False);
        return w;
    };
    // An ordinary window raised over it.
    const Window plain = make(false);
    ASSERT_GT(stacking_index(d, plain), stacking_index(d, mine));
    frames(2);
    EXPECT_GT(stacking_index(d, mine), stacking_index(d, plain)) << "not raised back over another window";
    // A menu of another program: stays above for as long as it is open.
    const Window menu = make(true);
    frames(3);
    EXPECT_GT(stacking_index(d, menu), stacking_index(d, mine)) << "raised over an open menu";
    XUnmapWindow(d, menu);
    XRaiseWindow(d, plain);
    XSync(d, False);
    frames(2);
    EXPECT_GT(stacking_index(d, mine), stacking_index(d, plain)) << "not raised back once the menu closed";
    XDestroyWindow(d, menu);
    XDestroyWindow(d, plain);
    XSync(d, False);
}

// Left and right held together, then both released off the character, in either order:
// both releases arrive, no button stays down and the pointer is free again.
TEST_F(CharacterWindowsTest, OverlappingButtonsNeverStickWhicheverIsReleasedFirst) {
    start(true);
    for (const char* order : {"mouseup 1 mouseup 3", "mouseup 3 mouseup 1"}) {
        SCOPED_TRACE(order);
        ASSERT_EQ(XvfbSession::run("xdotool mousemove 640 560 mousedown 1 mousedown 3"), 0);
        EXPECT_TRUE(wait_until([&] { return s_.left_button_down == 1 && s_.right_button_down == 1; }));
        ASSERT_EQ(XvfbSession::run(std::string("xdotool mousemove 100 700 ") + order), 0);
        EXPECT_TRUE(wait_until([&] { return s_.left_button_down == 0 && s_.right_button_down == 0; }))
            << "left " << s_.left_button_down << ", right " << s_.right_button_down;
        Display* d = desktop_->display();
        EXPECT_EQ(XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                               CurrentTime),
                  GrabSuccess);
        XUngrabPointer(d, CurrentTime);
        XSync(d, False);
    }
}

TEST_F(CharacterWindowsTest, AQuickClickLastsOneFrame) {
    start(true);
    // Press and release arrive before the next frame: the frame still sees the press.
    ASSERT_EQ(XvfbSession::run("xdotool mousemove 640 560 click 1"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    windows_->dispatch_pending(s_);
    EXPECT_EQ(s_.left_button_down, 1);
    windows_->present(s_);
    EXPECT_EQ(s_.left_button_down, 0);
}

TEST_F(CharacterWindowsTest, HalfAlphaBlendsTheCharacterWithTheDesktop) {
    start(true);
    const Rgb opaque = rgb_of(copy_pixel(111, 111));
    s_.character_alpha = 128;  // no fade runs, so the value stands
    frames(2);
    EXPECT_EQ(s_.character_alpha, 128);
    const Rgb blended = take_screenshot().at(window_x() + 111, window_y() + 111);
    const auto half = [](int a, int b) { return (a * 128 + b * 127) / 255; };
    EXPECT_TRUE(same(blended, Rgb{half(opaque.r, kDesktop.r), half(opaque.g, kDesktop.g), half(opaque.b, kDesktop.b)},
                     4))
        << blended.r << "," << blended.g << "," << blended.b << " from " << opaque.r << "," << opaque.g << ","
        << opaque.b;
}

TEST_F(CharacterWindowsTest, WithoutACompositorTheCharacterShowsOpaque) {
    start(false);
    const Rgb opaque = rgb_of(copy_pixel(111, 111));
    s_.character_alpha = 128;
    frames(2);
    const Screenshot shot = take_screenshot();
    EXPECT_TRUE(same(shot.at(window_x() + 111, window_y() + 111), opaque));
    int x = 0, y = 0;
    ASSERT_TRUE(find_cut_out(&x, &y));
    EXPECT_TRUE(same(shot.at(x, y), kDesktop));
}

TEST_F(CharacterWindowsTest, EscapeInTheUiWindowStopsTheCharacter) {
    start(true);
    ASSERT_NE(s_.ui_window, 0ul);
    EXPECT_EQ(s_.stop_character, 0);
    ASSERT_EQ(XvfbSession::run("xdotool key x"), 0);  // other keys do nothing
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    windows_->dispatch_pending(s_);
    EXPECT_EQ(s_.stop_character, 0);
    // The UI window took the focus when it was first placed, the desktop having none.
    ASSERT_EQ(XvfbSession::run("xdotool key Escape"), 0);
    EXPECT_TRUE(wait_until([&] { return s_.stop_character == 1; }));
}

}  // namespace
