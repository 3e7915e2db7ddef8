// The overlay's windows on a real X server (Xvfb), with and without a compositor: what the
// screen shows (screenshots by "import -window root", which sees the compositor's blending),
// where clicks go, and the controls worked with xdotool while frames run.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/character_thread.h"
#include "app/ragdoll_state.h"
#include "app/character_windows.h"
#include "framework/backends/x11/x11_character_window_system.h"
#include "framework/formats/img_decoder.h"
#include "framework/system/help_page.h"
#include "framework/system/timer.h"
#include "overlay/widget_table.h"
#include "sound/sound_effects.h"
#include "tests/overlay/overlay_fixture.h"
#include "tests/sound/sound_device_fake.h"
#include "tests/support/desktop_window.h"
#include "tests/support/screenshot.h"
#include "tests/support/xvfb_session.h"
#include "tests/support/manual_clock.h"

extern char** environ;

namespace {

constexpr unsigned long kDesktopColour = 0x336699;

bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
const Rgb kDesktop{0x33, 0x66, 0x99};

class OverlayWindowsTest : public ::testing::Test {
protected:
    void start(bool with_compositor) {
        ASSERT_TRUE(session_.ok()) << "Xvfb did not start";
        desktop_ = std::make_unique<DesktopWindow>(kDesktopColour);
        ASSERT_NE(desktop_->display(), nullptr);
        if (with_compositor) {
            ASSERT_TRUE(session_.start({"xcompmgr"})) << "xcompmgr did not start";
        }
        old_dir_ = get_current_dir_name();
        ASSERT_EQ(chdir(WOBBLETO_MEDIA_DIR), 0);
        reset_overlay_state(App_State, 1280, 800);
        ragdoll_ = std::make_unique<Wobbleto_Ragdoll>(nullptr, nullptr, ragdoll_settings(App_State));
        App_State.ragdoll = ragdoll_.get();
        set_ragdoll_frame(App_State);
        App_State.character_position = unproject_to_plane(App_State, 640, 560, 0);
        App_State.home_position = App_State.character_position;
        App_State.home_capture_pending = 0;
        sound_log_ = std::make_shared<FakeDeviceLog>();
        App_State.sound = SoundEffects::Create(std::make_unique<FakeSoundDevice>(sound_log_), WOBBLETO_MEDIA_DIR "/");
        auto system = make_x11_character_window_system();
        ASSERT_TRUE(system);
        windows_ = make_desktop_character_windows(std::move(system));
        ASSERT_TRUE(windows_->create(App_State));
        App_State.ui_components =
            make_overlay_controls(App_State, [this](const WidgetWindowConfig& c) {
                return windows_->create_widget_window(c);
            }).release();
        ui_ = App_State.ui_components;
        // The character's fade-in brings the panel with it.
        App_State.fade_in = 1;
        App_State.fade_level = 0.0f;
        for (int i = 0; i < 200 && App_State.fade_in; ++i) frame();
        frames(10);
        settle();
    }

    void TearDown() override {
        close_overlay_controls(App_State, std::unique_ptr<UI_Components>(App_State.ui_components));
        App_State.ui_components = nullptr;
        if (windows_) windows_->destroy(App_State);
        windows_.reset();
        delete App_State.sound;
        App_State.ragdoll = nullptr;
        ragdoll_.reset();
        reset_overlay_state(App_State, 1280, 800);
        if (!old_dir_.empty()) (void)chdir(old_dir_.c_str());
    }

    void frame() {
        windows_->dispatch_pending(App_State);
        clock_.now += 1.0 / 60.0;
        frame_step(App_State, *windows_, clock_);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Real time for the server and the compositor, events handled meanwhile.
    void settle(int ms = 300) {
        for (int waited = 0; waited < ms; waited += 10) {
            windows_->wait_for_events(0.01);
            windows_->dispatch_pending(App_State);
        }
    }

    // Runs xdotool with the arguments while frames go on, then a few frames more.
    void xdotool(const std::string& args) {
        std::vector<std::string> words{"xdotool"};
        std::istringstream in(args);
        for (std::string w; in >> w;) words.push_back(w);
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ), 0);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (int i = 0; i < 6; ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    float body_x(int body) const { return ragdoll_->world_bodies[body]->GetPos().x; }
    void click(int x, int y) { xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"); }
    // The middle of a widget's window.
    static int mid_x(const GDI_BASE& w) { return w.x + w.width / 2; }
    static int mid_y(const GDI_BASE& w) { return w.y + w.height / 2; }

    XvfbSession session_;
    std::unique_ptr<DesktopWindow> desktop_;
    std::unique_ptr<CharacterWindows> windows_;
    std::unique_ptr<Wobbleto_Ragdoll> ragdoll_;
    std::shared_ptr<FakeDeviceLog> sound_log_;
    UI_Components* ui_ = nullptr;
    ManualClock clock_;
    std::string old_dir_;
};

struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgra;  // straight alpha, as in the file
};

Pixels image_pixels(const std::string& name) {
    Pixels out;
    ImgDecoder* decoder = nullptr;
    ImgDIB* dib = nullptr;
    ImgNewDecoder(&decoder);
    if (ImgNewDIBFromFile(decoder, name.c_str(), &dib)) {
        ImgBitmap* bitmap = nullptr;
        void* pixels = nullptr;
        ImgGetHandle(dib, &bitmap, &pixels);
        out.width = bitmap->width;
        out.height = bitmap->height;
        const auto* p = static_cast<const std::uint8_t*>(pixels);
        out.bgra.assign(p, p + static_cast<std::size_t>(out.width) * out.height * 4);
        ImgDeleteDIBSection(dib);
    }
    ImgDeleteDecoder(decoder);
    return out;
}

// What the desktop should show at (sx, sy): the layers' images, bottom first, over the
// desktop colour; premultiplied and blended with a compositor, cut at alpha 128 without.
struct Layer {
    const GDI_BASE* widget;
    Pixels pixels;
};

Rgb composite(const std::vector<Layer>& layers, int sx, int sy, bool composited) {
    Rgb out = kDesktop;
    for (const Layer& l : layers) {
        const int x = sx - l.widget->x, y = sy - l.widget->y;
        if (x < 0 || y < 0 || x >= l.pixels.width || y >= l.pixels.height) continue;
        const std::uint8_t* p = &l.pixels.bgra[(static_cast<std::size_t>(y) * l.pixels.width + x) * 4];
        const int a = p[3];
        if (!composited) {
            if (a >= 128) out = Rgb{p[2], p[1], p[0]};
            continue;
        }
        const auto over = [a](int c, int d) { return c * a / 255 + d * (255 - a) / 255; };
        out = Rgb{over(p[2], out.r), over(p[1], out.g), over(p[0], out.b)};
    }
    return out;
}

// Pixels inside the widget's window that differ from the layers' composite by more than the tolerance.
int screen_mismatches(const Screenshot& shot, const GDI_BASE& w, const std::vector<Layer>& layers, bool composited,
                      int tolerance) {
    int bad = 0;
    for (int y = 0; y < w.height; ++y)
        for (int x = 0; x < w.width; ++x) {
            const int sx = w.x + x, sy = w.y + y;
            if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height) continue;
            bad += !near(shot.at(sx, sy), composite(layers, sx, sy, composited), tolerance);
        }
    return bad;
}

// The panel, then its buttons and sliders, as they are stacked.
std::vector<Layer> panel_layers(const UI_Components& ui) {
    std::vector<Layer> layers{{&ui.panel, image_pixels(ui.panel.image_file)}};
    for (const auto& b : ui.buttons) layers.push_back({b.get(), image_pixels(b->image_file)});
    for (const auto& sl : ui.sliders) layers.push_back({sl.get(), image_pixels(sl->image_file)});
    return layers;
}

TEST_F(OverlayWindowsTest, PanelAndWidgetsShowTheirImagesBlendedOverTheDesktop) {
    start(true);
    click(mid_x(*ui_->buttons[2]), mid_y(*ui_->buttons[2]));  // obstacles on
    for (int i = 0; i < 100 && ui_->obstacles_hidden; ++i) frame();
    ASSERT_EQ(ui_->obstacles_hidden, 0);
    // Three obstacles set apart to be looked at; the others out of their way at the upper left.
    for (auto& o : ui_->obstacles) o->MoveTo(0, 0);
    ui_->obstacles[0]->MoveTo(900, 600);
    ui_->obstacles[6]->MoveTo(300, 650);
    ui_->obstacles[8]->MoveTo(700, 100);
    frames(5);
    settle(500);
    EXPECT_NE(command_output("xwininfo -id " + std::to_string(ui_->panel.Handle())).find("Depth: 32"), std::string::npos);
    EXPECT_NE(command_output("xprop -id " + std::to_string(ui_->buttons[0]->Handle()) + " WM_CLASS WM_NAME")
                  .find("\"GDI_017\", \"GDI_017\""),
              std::string::npos);
    EXPECT_EQ(ui_->panel.x, 1280 - 190);
    int px = 0, py = 0;
    desktop_->position(ui_->panel.Handle(), &px, &py);
    EXPECT_EQ(px, 1280 - 190);
    EXPECT_EQ(py, 30);

    // Every pixel of each window: anti-aliased edges and soft shadows blend without dark fringes.
    // (A busy compositor may paint late: a second and third look are allowed.)
    const std::vector<Layer> layers = panel_layers(*ui_);
    Screenshot shot = take_screenshot();
    for (int look = 1; look < 3 && screen_mismatches(shot, ui_->panel, layers, true, 3) != 0; ++look) {
        settle(1000);
        shot = take_screenshot();
    }
    ASSERT_EQ(shot.width, 1280);
    EXPECT_EQ(screen_mismatches(shot, ui_->panel, layers, true, 3), 0);
    for (const auto& b : ui_->buttons) EXPECT_EQ(screen_mismatches(shot, *b, layers, true, 3), 0) << b->image_file;
    for (const auto& sl : ui_->sliders) EXPECT_EQ(screen_mismatches(shot, *sl, layers, true, 3), 0) << sl->id;
    for (int i : {0, 6, 8}) {  // a disc and two planks set apart
        const GDI_BASE& o = *ui_->obstacles[i];
        EXPECT_EQ(screen_mismatches(shot, o, {{&o, image_pixels(o.image_file)}}, true, 3), 0) << o.image_file;
    }
    // The character's window stays above all of the overlay's.
    const auto order = desktop_->stacking();
    const auto index = [&](unsigned long w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
    for (const auto& b : ui_->buttons) EXPECT_LT(index(b->Handle()), index(App_State.character_window));
    EXPECT_LT(index(ui_->panel.Handle()), index(ui_->buttons[0]->Handle()));
}

TEST_F(OverlayWindowsTest, WithoutACompositorTheWidgetsAreCutOutAtHalfAlpha) {
    start(false);
    frames(5);
    settle(300);
    // Colours come back from the premultiplied pixels, within rounding.
    const std::vector<Layer> layers = panel_layers(*ui_);
    Screenshot shot = take_screenshot();
    for (int look = 1; look < 3 && screen_mismatches(shot, ui_->panel, layers, false, 2) != 0; ++look) {
        settle(1000);
        shot = take_screenshot();
    }
    ASSERT_EQ(shot.width, 1280);
    EXPECT_EQ(screen_mismatches(shot, ui_->panel, layers, false, 2), 0);
    for (const auto& b : ui_->buttons) EXPECT_EQ(screen_mismatches(shot, *b, layers, false, 2), 0) << b->image_file;
}

// Clicks on a transparent corner of the panel and on the places of hidden obstacles reach
// the window below.
void check_clicks_pass_through(OverlayWindowsTest* t, UI_Components& ui, DesktopWindow& desktop,
                               const std::function<void(int, int)>& click) {
    (void)t;
    desktop.clicks();
    const int panel_x = ui.panel.x, panel_y = ui.panel.y;
    click(panel_x + 2, panel_y + 2);  // the panel's upper left corner: nothing drawn there
    ASSERT_EQ(ui.obstacles_hidden, 1);
    int on_screen = 0;
    // The toys wait below the panel, where the character may stand: its window takes clicks.
    const auto under_character = [](int x, int y) {
        const int cx = static_cast<int>(App_State.character_window_x), cy = static_cast<int>(App_State.character_window_y);
        return x >= cx && x < cx + App_State.character_window_width && y >= cy && y < cy + App_State.character_window_height;
    };
    for (const auto& o : ui.obstacles)
        if (o->x < 1280 && !under_character(o->x + o->width / 2, o->y + o->height / 2)) {
            click(o->x + o->width / 2, o->y + o->height / 2);  // hidden obstacles
            ++on_screen;
        }
    EXPECT_GE(on_screen, 5);
    EXPECT_EQ(desktop.clicks(), 1 + on_screen);
    EXPECT_EQ(ui.panel_drag, 0);
    for (const auto& o : ui.obstacles) EXPECT_EQ(o->pressed, 0);
    // The panel itself takes a click where it is drawn.
    click(panel_x + 95, panel_y + 150);
    EXPECT_EQ(desktop.clicks(), 0);
}

TEST_F(OverlayWindowsTest, ClicksPassThroughTransparentCornersAndHiddenWidgets) {
    start(true);
    check_clicks_pass_through(this, *ui_, *desktop_, [this](int x, int y) { click(x, y); });
}

TEST_F(OverlayWindowsTest, WithoutACompositorClicksPassThroughTheCutOut) {
    start(false);
    check_clicks_pass_through(this, *ui_, *desktop_, [this](int x, int y) { click(x, y); });
}

TEST_F(OverlayWindowsTest, CloseFadesTheCharacterOutAndStopsItWhileTheProcessLives) {
    start(true);
    const int before = sound_log_->play_calls;
    click(mid_x(*ui_->buttons[0]), mid_y(*ui_->buttons[0]));
    EXPECT_EQ(sound_log_->play_calls, before + 1);  // the appearance sound
    EXPECT_TRUE(App_State.fade_out == 1 || App_State.stop_character == 1);
    for (int i = 0; i < 200 && !App_State.stop_character; ++i) frame();
    EXPECT_EQ(App_State.stop_character, 1);
    EXPECT_EQ(App_State.fade_out, 0);
    EXPECT_EQ(App_State.fade_level, 0.0f);
    settle();  // the server takes the unmap in its own time
    EXPECT_FALSE(desktop_->viewable(ui_->panel.Handle()));
    EXPECT_EQ(kill(getpid(), 0), 0);
}

TEST_F(OverlayWindowsTest, MinimizeHidesTheInterfaceAndKeepsTheCharacterOpaque) {
    start(true);
    click(mid_x(*ui_->buttons[1]), mid_y(*ui_->buttons[1]));
    float lowest_alpha = 255.0f;
    for (int i = 0; i < 200 && (App_State.fade_out || ui_->obstacles_follow); ++i) {
        frame();
        lowest_alpha = std::min(lowest_alpha, App_State.character_alpha);
    }
    frames(5);
    settle();
    EXPECT_EQ(App_State.ui_hidden, 1);
    EXPECT_EQ(App_State.stop_character, 0);
    EXPECT_EQ(lowest_alpha, 255.0f);
    EXPECT_FALSE(desktop_->viewable(ui_->panel.Handle()));
    for (const auto& b : ui_->buttons) EXPECT_FALSE(desktop_->viewable(b->Handle())) << b->image_file;
    for (const auto& sl : ui_->sliders) EXPECT_FALSE(desktop_->viewable(sl->Handle()));
    // Nothing is left to block the desktop: a click where the panel was goes through.
    desktop_->clicks();
    click(ui_->panel.x + 95, ui_->panel.y + 150);
    EXPECT_EQ(desktop_->clicks(), 1);
}

TEST_F(OverlayWindowsTest, ObstaclesOnFadesTheTenInWithTenTicks) {
    start(true);
    const int before = sound_log_->play_calls;
    click(mid_x(*ui_->buttons[2]), mid_y(*ui_->buttons[2]));
    std::vector<int> shown_at(kObstacleCount, -1);
    for (int f = 0; f < 150; ++f) {
        frame();
        for (int i = 0; i < kObstacleCount; ++i)
            if (shown_at[i] < 0 && ui_->obstacles[i]->alpha == 255) shown_at[i] = f;
    }
    // In ID order, one every seven 60 Hz frames (0.117 s) once they are counted here (the
    // first may come while the click's own frames run).
    for (int i = 1; i < kObstacleCount; ++i) {
        EXPECT_GE(shown_at[i], shown_at[i - 1]) << i;
        if (shown_at[i - 1] > 0) {
            EXPECT_EQ(shown_at[i] - shown_at[i - 1], 7) << i;
        }
    }
    EXPECT_GT(shown_at[kObstacleCount - 1], 0);
    EXPECT_EQ(sound_log_->play_calls - before, 10);
    settle();
    for (const auto& o : ui_->obstacles) EXPECT_TRUE(desktop_->viewable(o->Handle())) << o->image_file;
}

TEST_F(OverlayWindowsTest, DraggingThePanelKeepsItsButtonsAndSlidersInPlace) {
    start(true);
    const int x0 = ui_->panel.x, y0 = ui_->panel.y;
    xdotool("mousemove " + std::to_string(x0 + 95) + " " + std::to_string(y0 + 150) + " mousedown 1");
    for (int step = 1; step <= 10; ++step)
        xdotool("mousemove " + std::to_string(x0 + 95 - 40 * step) + " " + std::to_string(y0 + 150 + 20 * step));
    xdotool("mouseup 1");
    frames(3);
    settle();
    EXPECT_EQ(ui_->panel.x, x0 - 400);
    EXPECT_EQ(ui_->panel.y, y0 + 200);
    int x = 0, y = 0;
    desktop_->position(ui_->panel.Handle(), &x, &y);
    EXPECT_EQ(x, x0 - 400);
    for (const auto& b : ui_->buttons) {
        desktop_->position(b->Handle(), &x, &y);
        EXPECT_EQ(x, ui_->panel.x + b->offset_x) << b->image_file;
        EXPECT_EQ(y, ui_->panel.y + b->offset_y) << b->image_file;
    }
    for (const auto& sl : ui_->sliders) {
        desktop_->position(sl->Handle(), &x, &y);
        EXPECT_EQ(x, ui_->panel.x + sl->offset_x);
        EXPECT_EQ(y, ui_->panel.y + sl->offset_y);
    }
}

TEST_F(OverlayWindowsTest, SlidersSetGravityAndVolumeAndOnlyTheVolumeStopsShortOfTheEnds) {
    start(true);
    GDI_Slider& gravity = *ui_->sliders[0];
    EXPECT_EQ(gravity.offset_x, 128);  // full gravity, as the first frame set it
    const int gx = mid_x(gravity), gy = mid_y(gravity);
    xdotool("mousemove " + std::to_string(gx) + " " + std::to_string(gy) + " mousedown 1");
    xdotool("mousemove " + std::to_string(gx - 30) + " " + std::to_string(gy + 3));
    xdotool("mouseup 1");
    EXPECT_EQ(gravity.offset_x, 98);
    EXPECT_NEAR(ragdoll_->gravity_factor, (54.0f / 84.0f - 0.5f) * 18.0f, 1e-5);

    GDI_Slider& volume = *ui_->sliders[1];
    const int vx = mid_x(volume), vy = mid_y(volume);
    xdotool("mousemove " + std::to_string(vx) + " " + std::to_string(vy) + " mousedown 1");
    xdotool("mousemove " + std::to_string(vx - 42) + " " + std::to_string(vy));  // the track's end: refused
    EXPECT_EQ(volume.offset_x, 86);
    xdotool("mousemove " + std::to_string(vx - 41) + " " + std::to_string(vy));  // one pixel inside it
    xdotool("mousemove " + std::to_string(vx - 80) + " " + std::to_string(vy));
    xdotool("mouseup 1");
    EXPECT_EQ(volume.offset_x, 45);
    EXPECT_EQ(App_State.sound->MasterVolume(), -10000);
    int x = 0, y = 0;
    settle();
    desktop_->position(volume.Handle(), &x, &y);
    EXPECT_EQ(x, ui_->panel.x + 45);
}

// The gravity handle shows the gravity in force: a click on it changes nothing, and a drag
// reaches both ends of its track (reversed and full gravity).
TEST_F(OverlayWindowsTest, TheGravityHandleShowsTheGravityAClickKeepsItAndADragReachesBothEnds) {
    start(true);
    GDI_Slider& gravity = *ui_->sliders[0];
    ASSERT_EQ(ragdoll_->gravity_factor, 9.0f);
    int x = 0, y = 0;
    desktop_->position(gravity.Handle(), &x, &y);
    EXPECT_EQ(x, ui_->panel.x + 128);
    for (int i = 0; i < 3; ++i) {
        click(mid_x(gravity), mid_y(gravity));
        frames(30);
        EXPECT_EQ(ragdoll_->gravity_factor, 9.0f) << "click " << i;
        EXPECT_EQ(gravity.offset_x, 128);
    }
    EXPECT_EQ(App_State.physics_enabled, 1);  // a press on a control still wakes the world

    struct Drag {
        int dx;  // the cursor's move, far past the track's end
        int offset;
        float factor;
    };
    for (const Drag d : {Drag{-300, 44, -9.0f}, Drag{300, 128, 9.0f}, Drag{-42, 86, 0.0f}}) {
        const int hx = mid_x(gravity), hy = mid_y(gravity);
        xdotool("mousemove " + std::to_string(hx) + " " + std::to_string(hy) + " mousedown 1");
        xdotool("mousemove " + std::to_string(hx + d.dx / 2) + " " + std::to_string(hy));
        xdotool("mousemove " + std::to_string(hx + d.dx) + " " + std::to_string(hy));
        xdotool("mouseup 1");
        EXPECT_EQ(gravity.offset_x, d.offset) << d.dx;
        EXPECT_EQ(ragdoll_->gravity_factor, d.factor) << d.dx;
        settle();
        desktop_->position(gravity.Handle(), &x, &y);
        EXPECT_EQ(x, ui_->panel.x + d.offset) << d.dx;
        // A click where it was let go keeps that gravity too.
        click(mid_x(gravity), mid_y(gravity));
        EXPECT_EQ(ragdoll_->gravity_factor, d.factor) << d.dx;
    }
}

// "Off", then a plank that has not faded yet is dragged: its fade unmaps it and ends the
// pointer grab, so its release never comes. It is let go there: after "on" it stays put
// while the pointer moves with no button held, and its body left the world while hidden.
TEST_F(OverlayWindowsTest, APlankFadedOutWhileDraggedIsLetGo) {
    start(true);
    click(mid_x(*ui_->buttons[2]), mid_y(*ui_->buttons[2]));  // obstacles on
    for (int i = 0; i < 100 && ui_->obstacles_hidden; ++i) frame();
    ASSERT_EQ(ui_->obstacles_hidden, 0);
    GDI_BASE& plank = *ui_->obstacles[9];  // the last to fade: shown, and on top of the heap
    settle();
    ASSERT_TRUE(desktop_->viewable(plank.Handle()));

    click(mid_x(*ui_->buttons[3]), mid_y(*ui_->buttons[3]));  // obstacles off
    ASSERT_EQ(ui_->obstacle_fade_out, 1);
    ASSERT_TRUE(plank.alpha != 0);
    const int x0 = plank.x, px = mid_x(plank), py = mid_y(plank);
    xdotool("mousemove " + std::to_string(px) + " " + std::to_string(py) + " mousedown 1");
    ASSERT_EQ(plank.pressed, 1) << "the press did not reach the plank";
    int cx = px, cy = py;
    for (int i = 0; i < 40 && plank.alpha != 0; ++i) {
        cx += 6;
        cy += 4;
        xdotool("mousemove " + std::to_string(cx) + " " + std::to_string(cy));
    }
    ASSERT_EQ(plank.alpha, 0) << "the plank did not fade while dragged";
    EXPECT_EQ(plank.pressed, 0);
    const int let_go_x = plank.x, let_go_y = plank.y;
    EXPECT_GT(let_go_x, x0);  // it was dragged before its fade
    for (int i = 0; i < 100 && !ui_->obstacles_hidden; ++i) frame();
    ASSERT_EQ(ui_->obstacles_hidden, 1);
    xdotool("mousemove " + std::to_string(cx + 50) + " " + std::to_string(cy + 30));
    EXPECT_EQ(body_x(plank.id), -10000.0f);  // no body following the pointer unseen
    xdotool("mouseup 1");

    click(mid_x(*ui_->buttons[2]), mid_y(*ui_->buttons[2]));  // obstacles on
    for (int i = 0; i < 100 && ui_->obstacles_hidden; ++i) frame();
    ASSERT_EQ(ui_->obstacles_hidden, 0);
    for (int step = 1; step <= 8; ++step)
        xdotool("mousemove " + std::to_string(cx - 40 * step) + " " + std::to_string(cy + 20 * step));
    frames(10);
    settle();
    EXPECT_EQ(plank.pressed, 0);
    EXPECT_EQ(plank.x, let_go_x);
    EXPECT_EQ(plank.y, let_go_y);
    int x = 0, y = 0;
    desktop_->position(plank.Handle(), &x, &y);
    EXPECT_EQ(x, let_go_x);
    EXPECT_EQ(y, let_go_y);
    EXPECT_TRUE(desktop_->viewable(plank.Handle()));
    // And it can be dragged again.
    xdotool("mousemove " + std::to_string(mid_x(plank)) + " " + std::to_string(mid_y(plank)) + " mousedown 1");
    xdotool("mousemove " + std::to_string(mid_x(plank) + 25) + " " + std::to_string(mid_y(plank) + 10));
    xdotool("mouseup 1");
    EXPECT_EQ(plank.x, let_go_x + 25);
    EXPECT_EQ(plank.pressed, 0);
}

TEST_F(OverlayWindowsTest, TheWebButtonOpensTheInstalledHelpPage) {
    // A stand-in for xdg-open on PATH records what it was given.
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / ("wob_xdg_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path log = dir / "opened";
    {
        std::ofstream script(dir / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << log.string() << ".part'\nmv '" << log.string() << ".part' '"
               << log.string() << "'\n";
    }
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.string() + ":" + old_path).c_str(), 1);
    start(true);
    GDI_Button& web = *ui_->buttons[4];
    click(mid_x(web), mid_y(web));
    for (int i = 0; i < 300 && !fs::exists(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    setenv("PATH", old_path.c_str(), 1);
    std::ifstream in(log);
    std::string opened;
    std::getline(in, opened);
    // The test runs in the build tree's installation folder, where the build wrote the page.
    EXPECT_EQ(opened, help_page_url(std::filesystem::current_path().string()));
    // The opener was reaped: no child of ours is left a zombie.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int zombies = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state;
        long ppid = 0;
        if (stat >> pid >> name >> state >> ppid) zombies += ppid == getpid() && state == "Z";
    }
    EXPECT_EQ(zombies, 0);
    fs::remove_all(dir);
}

}  // namespace
