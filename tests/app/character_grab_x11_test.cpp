// Grabs of the walking character on a real X server (Xvfb, xcompmgr): the program's
// windows, device and frame loop in this process, clicks from xdotool on drawn pixels near
// the far edges of the chest, head, feet, pelvis and hands. Every click catches the part
// under it, and a drag carries that part to the cursor.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "app/app_state.h"
#include "app/backends.h"
#include "app/camera.h"
#include "app/character_presentation.h"
#include "app/character_thread.h"
#include "app/character_windows.h"
#include "app/frame_timing.h"
#include "app/ragdoll_state.h"
#include "app/scene.h"
#include "app/state_exchange.h"
#include "behaviour/mix_control_sequencer.h"
#include "behaviour/wob_behavior.h"
#include "drawn_skin_raster.h"
#include "framework/render/device_framework.h"
#include "framework/system/timer.h"
#include "model/character_mesh.h"
#include "physics/wobbleto_ragdoll.h"
#include "tests/support/desktop_window.h"
#include "tests/support/screenshot.h"
#include "tests/support/xvfb_session.h"

namespace {

constexpr int kWalkSegment = 15;  // "walk_loop"

std::string xdotool(const std::string& args) { return "xdotool " + args; }

struct Part {
    const char* name;
    int body;
    bool required;  // the hands are small: grabbed when they show a pixel well inside
};
const Part kParts[] = {{"chest", 1, true},        {"head", 2, true},          {"foot_minus_x", 13, true},
                       {"foot_plus_x", 14, true}, {"pelvis", 0, true},        {"hand_minus_x", 7, false},
                       {"hand_plus_x", 8, false}};

void PrintTo(const Part& part, std::ostream* out) { *out << part.name; }

class CharacterGrab : public ::testing::TestWithParam<Part> {
protected:
    void SetUp() override {
        ASSERT_TRUE(session_.ok()) << "Xvfb did not start";
        desktop_ = std::make_unique<DesktopWindow>(0x336699);
        ASSERT_TRUE(session_.start({"xcompmgr"})) << "xcompmgr did not start";
        old_dir_ = get_current_dir_name();
        ASSERT_EQ(chdir(WOBBLETO_MEDIA_DIR), 0);

        // As start-up makes them: device, model, behaviour, ragdoll, sequencer.
        App_State_Record& s = App_State;
        register_device_callbacks(framework_, s);
        ASSERT_EQ(framework_.CreateDevice(true, 200, 200, IsDeviceAcceptable, ModifyDeviceSettings, &s), S_OK);
        s.device = framework_.GetDevice();
        ASSERT_EQ(s.screen_width, 1920);
        setup_fixed_function_lights(s.device);
        ASSERT_TRUE(SUCCEEDED(load_character(s, s.device, mesh_, "Wob_Idles.X")));
        behavior_.load_file("walk_test.xml", &mesh_);
        ragdoll_ = std::make_unique<Wobbleto_Ragdoll>(s.device, &mesh_, ragdoll_settings(s));
        s.mesh = &mesh_;
        s.behavior = &behavior_;
        s.ragdoll = ragdoll_.get();
        s.mixer = &mixer_;
        windows_ = make_character_windows();  // the desktop's, as the display opens
        ASSERT_TRUE(windows_);
        s.stop_character = 0;
        ASSERT_TRUE(set_up_character(s, *windows_));
        running_ = true;
    }

    void TearDown() override {
        App_State_Record& s = App_State;
        XvfbSession::run(xdotool("mouseup 1"));
        if (running_) tear_down_character(s, *windows_);
        windows_.reset();
        s.mesh = nullptr;
        s.behavior = nullptr;
        s.ragdoll = nullptr;
        s.mixer = nullptr;
        ragdoll_.reset();
        mesh_.Release();
        framework_.Shutdown(0);
        if (!old_dir_.empty()) (void)chdir(old_dir_.c_str());
    }

    // The character thread's loop: events, and a frame whenever one is due, for a while or
    // until the condition holds (checked after each frame). Whether it came to hold.
    bool run(double seconds, const std::function<bool()>& until = {}) {
        App_State_Record& s = App_State;
        const double end = clock_.absolute_time() + seconds;
        while (clock_.absolute_time() < end) {
            if (!windows_->dispatch_pending(s)) return false;
            const double wait = frame_time_until_due(s, clock_.absolute_time());
            if (wait > 0.0) {
                windows_->wait_for_events(wait);
                continue;
            }
            if (frame_step(s, *windows_, clock_) && until && until()) return true;
        }
        return until && until();
    }

    // Faded in, then walking from the middle of the desktop, seen in full.
    void walk() {
        App_State_Record& s = App_State;
        ASSERT_TRUE(run(10.0, [&] { return !mixer_.fading_in && s.character_alpha == 255.0f; }))
            << "the character never faded in";
        s.character_position.x = unproject_to_plane(s, 960, 800, kCharacterPlaneZ).x;
        behavior_.request_segment_by_id(kWalkSegment);
        run(1.0);
        ASSERT_EQ(mesh_.current_segment, behavior_.find_segment(kWalkSegment));
        ASSERT_EQ(ragdoll_->physics_weight, 0.0f);
    }

    // A drawn pixel of the body at least 3 pixels inside the drawn character and 2 inside
    // the body's own pixels, the farthest such from the body's centre (a side of the head,
    // a toe): where picking shapes that miss the drawn skin fail first. False when the body
    // shows no such pixel.
    bool far_pixel(int body, int* x, int* y) {
        App_State_Record& s = App_State;
        const MouseInput in = mouse_input(s);
        const SkinPixels pixels = rasterise_skin(in.camera, in.skin, s.screen_height);
        const D3DXVECTOR3 centre = project_to_desktop(s, ragdoll_->rigid_bodies[body]->GetPos());
        float farthest = -1.0f;
        for (int py = pixels.top; py < pixels.top + pixels.height; ++py)
            for (int px = pixels.left; px < pixels.left + pixels.width; ++px) {
                if (pixels.body_at(px, py) != body || !pixels.inside(px, py, 3)) continue;
                bool own = true;
                for (int d = -2; d <= 2 && own; ++d)
                    own = pixels.body_at(px + d, py) == body && pixels.body_at(px, py + d) == body;
                const float distance = std::hypot(px + 0.5f - centre.x, py + 0.5f - centre.y);
                if (own && distance > farthest) farthest = distance, *x = px, *y = py;
            }
        return farthest >= 0.0f;
    }

    // The window shows a character pixel there: the rasterised skin is what was drawn.
    bool drawn_at(int x, int y) {
        App_State_Record& s = App_State;
        const int wx = x - static_cast<int>(s.character_window_x), wy = y - static_cast<int>(s.character_window_y);
        if (wx < 0 || wy < 0 || wx >= s.presentation->width || wy >= s.presentation->height) return false;
        return (frame_pixels(*s.presentation)[wy * s.presentation->width + wx] & 0xFFFFFF) != 0xFFFFFF;
    }

    XvfbSession session_{"1920x1080x24"};
    std::unique_ptr<DesktopWindow> desktop_;
    DeviceFramework framework_{make_render_device};  // the program's device
    CCharacterMesh mesh_;
    wob_behavior behavior_;
    std::unique_ptr<Wobbleto_Ragdoll> ragdoll_;
    Mix_Control_Sequencer mixer_;
    std::unique_ptr<CharacterWindows> windows_;
    SystemFrameClock clock_;
    std::string old_dir_;
    bool running_ = false;
};

// One part a program: a drag ends in a throw, and the next click waits for no rest.
TEST_P(CharacterGrab, AClickOnTheWalkingCharacterCatchesThePartUnderIt) {
    const Part& part = GetParam();
    App_State_Record& s = App_State;
    walk();
    if (HasFatalFailure()) return;
    int x = 0, y = 0;
    if (!far_pixel(part.body, &x, &y)) {
        EXPECT_FALSE(part.required) << "no pixel of it lies well inside the drawn character";
        return;
    }
    ASSERT_TRUE(drawn_at(x, y)) << "the window shows nothing at " << x << "," << y;
    ASSERT_EQ(XvfbSession::run(xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1")),
              0);
    run(1.0, [&] { return ragdoll_->picked_body >= 0; });
    ASSERT_EQ(ragdoll_->picked_body, part.body) << "the click at " << x << "," << y << " caught "
                                                << ragdoll_->picked_body;
    // Dragged up and aside, the part goes the cursor's way.
    const D3DXVECTOR3 from = project_to_desktop(s, ragdoll_->rigid_bodies[part.body]->GetPos());
    const int to_x = x - 60, to_y = y - 150;
    ASSERT_EQ(XvfbSession::run(xdotool("mousemove " + std::to_string(to_x) + " " + std::to_string(to_y))), 0);
    run(0.8);
    const D3DXVECTOR3 to = project_to_desktop(s, ragdoll_->rigid_bodies[part.body]->GetPos());
    EXPECT_NEAR(to.x - from.x, -60.0f, 25.0f) << "the part did not follow the drag";
    EXPECT_NEAR(to.y - from.y, -150.0f, 25.0f) << "the part did not follow the drag";
    take_screenshot(std::string(TEST_OUTPUT_DIR "/grab_") + part.name + ".png");
    ASSERT_EQ(XvfbSession::run(xdotool("mouseup 1")), 0);
    run(0.2);
    EXPECT_EQ(ragdoll_->released, 1);
}

INSTANTIATE_TEST_SUITE_P(Parts, CharacterGrab, ::testing::ValuesIn(kParts),
                         [](const ::testing::TestParamInfo<Part>& info) { return std::string(info.param.name); });

}  // namespace
