// The generated character in its bind pose at the home position, rendered by the scene's
// own code into the character window's image (llvmpipe off-screen), on both drawing paths.
// The images are written to the build tree (test_output/) for a look.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "framework/backends/gl/gl_device.h"
#include "app/app_state.h"
#include "app/character_presentation.h"
#include "app/scene.h"
#include "app/state_exchange.h"
#include "framework/render/device_framework.h"
#include "model/character_mesh.h"
#include "physics/wobbleto_ragdoll.h"

namespace {

struct Coverage {
    int covered = 0;
    int min_x = 1 << 30, min_y = 1 << 30, max_x = -1, max_y = -1;
    std::size_t colours = 0;
    int darkest = 255, brightest = 0;
    int pale_edge = 0, edge = 0;  // outline pixels, and those almost white (a halo on the desktop)
};

Coverage measure(const std::vector<std::uint32_t>& px, int w, int h) {
    Coverage c;
    std::set<std::uint32_t> colours;
    auto white = [&](int x, int y) { return (px[y * w + x] & 0xFFFFFF) == 0xFFFFFF; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (white(x, y)) continue;
            const std::uint32_t p = px[y * w + x] & 0xFFFFFF;
            ++c.covered;
            c.min_x = std::min(c.min_x, x);
            c.max_x = std::max(c.max_x, x);
            c.min_y = std::min(c.min_y, y);
            c.max_y = std::max(c.max_y, y);
            colours.insert(p);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            const int luma = (r * 3 + g * 6 + b) / 10;
            c.darkest = std::min(c.darkest, luma);
            c.brightest = std::max(c.brightest, luma);
            const bool on_edge = (x > 0 && white(x - 1, y)) || (x + 1 < w && white(x + 1, y)) ||
                                 (y > 0 && white(x, y - 1)) || (y + 1 < h && white(x, y + 1));
            if (on_edge) {
                ++c.edge;
                if (r > 235 && g > 235 && b > 235) ++c.pale_edge;
            }
        }
    c.colours = colours.size();
    return c;
}

void write_png(const std::string& path, const std::vector<std::uint32_t>& px, int w, int h) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint32_t> opaque(px);
    for (auto& p : opaque) p |= 0xFF000000u;
    png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), 0, nullptr);
}

class BindPoseRender : public ::testing::Test {
protected:
    void SetUp() override {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        start_dir = here;
        ASSERT_EQ(chdir(WOBBLETO_MEDIA_DIR), 0) << "the media target makes " << WOBBLETO_MEDIA_DIR;
        App_State_Record& s = App_State;
        register_device_callbacks(framework, s);
        framework.Init(false, false, true, true);
        framework.CreateDevice(true, 200, 200, IsDeviceAcceptable, ModifyDeviceSettings, &s);
        s.device = framework.GetDevice();
        if (!s.device) GTEST_SKIP() << "no GL device here";
        setup_fixed_function_lights(s.device);
        D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&s.view_matrix, &s.eye_position, &at, &up);
        ASSERT_EQ(create_presentation_surfaces(s), S_OK);
    }
    void TearDown() override {
        App_State_Record& s = App_State;
        delete s.ragdoll;
        s.ragdoll = nullptr;
        if (s.mesh) {
            s.mesh->Release();
            delete s.mesh;
            s.mesh = nullptr;
        }
        if (s.presentation) release_presentation_surfaces(s);
        framework.Shutdown(0);
        s.device = nullptr;
        s.pixel_shader_ok = 1;
        ASSERT_EQ(chdir(start_dir.c_str()), 0);
    }

    // Loads the character, stands it at home in its bind pose and renders it. The
    // ragdoll's bone output poses a frame against its parent's pose of the frame before,
    // so the pose settles within a few frames, as it does while the character fades in.
    std::vector<std::uint32_t> render() {
        App_State_Record& s = App_State;
        s.mesh = new CCharacterMesh;
        EXPECT_EQ(load_character(s, s.device, *s.mesh, "Wob_Idles.X"), S_OK);
        s.ragdoll = new Wobbleto_Ragdoll(s.device, s.mesh);
        scene_step(s);  // captures the home position
        s.character_position = s.home_position;
        scene_step(s);
        for (int frame = 0; frame < 10; ++frame) {
            render_character(s, *s.presentation);
            s.mesh->SkinCharacter();
        }
        render_character(s, *s.presentation);
        return s.presentation->character_copy_surface;
    }

    void check(const std::vector<std::uint32_t>& px, const std::string& name) {
        const int w = App_State.presentation->width, h = App_State.presentation->height;
        const std::string out = std::string(TEST_OUTPUT_DIR) + "/" + name + ".png";
        write_png(out, px, w, h);
        const Coverage c = measure(px, w, h);
        SCOPED_TRACE(out);
        // The whole character shows, inside the window and not filling it.
        EXPECT_GT(c.covered, w * h / 50);
        EXPECT_LT(c.covered, w * h / 2);
        EXPECT_GT(c.min_x, 0);
        EXPECT_GT(c.min_y, 0);
        EXPECT_LT(c.max_x, w - 1);
        EXPECT_LT(c.max_y, h - 1);
        // Lit and textured: shading from dark to bright and many colours.
        EXPECT_GT(c.brightest - c.darkest, 80);
        EXPECT_GT(c.colours, 200u);
        // Clean edges: almost no near-white fringe for the colour key to leave behind.
        EXPECT_LT(c.pale_edge * 50, c.edge) << c.pale_edge << " of " << c.edge;
    }

    DeviceFramework framework{create_gl_render_device};
    std::string start_dir;
};

TEST_F(BindPoseRender, EffectPath) { check(render(), "bind_pose_effect"); }

TEST_F(BindPoseRender, FixedFunctionPath) {
    App_State.pixel_shader_ok = 0;
    check(render(), "bind_pose_fixed_function");
}

}  // namespace
