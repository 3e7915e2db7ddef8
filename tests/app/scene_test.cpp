// The scene's camera and device choices against hand-computed cases, on the null device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/character_alpha.h"
#include "app/scene.h"
#include "framework/render/null_render_device.h"

namespace {

// A desktop of the given size as the first device choice sees it.
void desktop(App_State_Record& s, int width, int height) {
    unsetenv("DISPLAY");  // the size below stands; no display is asked
    s.screen_width = width;
    s.screen_height = height;
    DeviceSettings settings;
    DeviceCaps caps;
    caps.hardware_transform_and_lighting = true;
    // The first device choice reads screen_width and screen_height to set eye_position and
    // screen_aspect. Hardware transform and lighting is set so that it takes the hardware path.
    ModifyDeviceSettings(&settings, caps, &s);
    D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
    // The view looks from the eye at the origin with y up. in_target and scene_step both read
    // view_matrix, so it must be set here.
    D3DXMatrixLookAtLH(&s.view_matrix, &s.eye_position, &at, &up);
}

// Where a world point lands in the character's 222 x 222 target, in pixels from its centre.
D3DXVECTOR2 in_target(const App_State_Record& s, const D3DXVECTOR3& p) {
    // View and then projection, with TransformCoord dividing by w, give normalized coordinates in
    // [-1, 1]. Scaling by half the target size turns them into pixels, and y is negated because
    // normalized y points up while pixel rows go down. For example, ndc.x = 0.5 in a
    // 222-pixel-wide target lands 55.5 pixels right of centre.
    D3DXMATRIX view_projection;
    D3DXMatrixMultiply(&view_projection, &s.view_matrix, &s.character_projection);
    D3DXVECTOR3 ndc;
    D3DXVec3TransformCoord(&ndc, &p, &view_projection);
    return D3DXVECTOR2(ndc.x * s.character_window_width * 0.5f, -ndc.y * s.character_window_height * 0.5f);
}

TEST(Scene, EyeMovesBackOnWiderDesktopsOnce) {
    App_State_Record s;
    desktop(s, 1280, 1024);
    // At 1280 x 1024 the eye sits at z = -1250 and the aspect is 1280 / 1024 = 1.25; at 1024 x 768
    // it sits at -1000.
    EXPECT_FLOAT_EQ(s.eye_position.z, -1250.0f);
    EXPECT_FLOAT_EQ(s.screen_aspect, 1.25f);
    DeviceSettings again;
    // A second choice, here with default caps, must not move the eye again.
    ModifyDeviceSettings(&again, DeviceCaps{}, &s);  // later choices leave it
    EXPECT_FLOAT_EQ(s.eye_position.z, -1250.0f);

    App_State_Record narrow;
    desktop(narrow, 1024, 768);
    EXPECT_FLOAT_EQ(narrow.eye_position.z, -1000.0f);
}

TEST(Scene, DeviceChoices) {
    struct Case {
        int ps_major, ps_minor;
        bool blending, hardware_tl;
        bool accepted;
        int pixel_shader_ok;
        unsigned flags;
    };
    // Pixel shader 1.1 or above sets pixel_shader_ok, while 1.0 and 0.0 do not. Without
    // post-pixel-shader blending the device is refused even with shader 3.0, though
    // pixel_shader_ok is still set. With hardware transform and lighting the multithreaded flag is
    // added; software vertex processing keeps its own flag alone.
    const Case cases[] = {
        {3, 0, true, true, true, 1, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED},
        {1, 1, true, true, true, 1, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED},
        {1, 0, true, true, true, 0, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED},
        {0, 0, true, false, true, 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {3, 0, false, true, false, 1, 0},
    };
    for (const Case& c : cases) {
        App_State_Record s;
        DeviceCaps caps;
        caps.pixel_shader_major = c.ps_major;
        caps.pixel_shader_minor = c.ps_minor;
        caps.post_pixel_shader_blending = c.blending;
        caps.hardware_transform_and_lighting = c.hardware_tl;
        EXPECT_EQ(IsDeviceAcceptable(caps, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true, &s), c.accepted);
        EXPECT_EQ(s.pixel_shader_ok, c.pixel_shader_ok);
        // Refused devices never reach ModifyDeviceSettings, so the 0 in their flags column is not
        // checked.
        if (!c.accepted) continue;
        DeviceSettings settings;
        // Behavior flags start as a caller would pick them from the caps, so the comparison shows
        // only what ModifyDeviceSettings adds or drops.
        settings.BehaviorFlags = c.hardware_tl ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        unsetenv("DISPLAY");
        EXPECT_TRUE(ModifyDeviceSettings(&settings, caps, &s));
        EXPECT_EQ(settings.BehaviorFlags, c.flags) << c.ps_major << c.hardware_tl;
    }
}

TEST(Scene, ThreeFixedFunctionLights) {
    NullRenderDevice device;
    setup_fixed_function_lights(&device);
    // The expected directions are (1, -0.1, 0.1) and (-1, -1, 0.1), each divided by its length,
    // the square roots of 1.02 and 2.01; the first light points straight along +z.
    const float s3 = 1.0f / std::sqrt(1 + 0.01f + 0.01f), s2 = 1.0f / std::sqrt(2 + 0.01f);
    const D3DXVECTOR3 directions[3] = {{0, 0, 1}, {s3, -0.1f * s3, 0.1f * s3}, {-s2, -s2, 0.1f * s2}};
    const D3DCOLORVALUE colors[3] = {{1.5f, 1.5f, 1.7f, 0}, {1.5f, 2.5f, 1.7f, 0}, {1.5f, 2.5f, 1.7f, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(device.light_enabled[i]);
        EXPECT_EQ(device.lights[i].Type, D3DLIGHT_DIRECTIONAL);
        EXPECT_NEAR(device.lights[i].Direction.x, directions[i].x, 1e-6);
        EXPECT_NEAR(device.lights[i].Direction.y, directions[i].y, 1e-6);
        EXPECT_NEAR(device.lights[i].Direction.z, directions[i].z, 1e-6);
        // Red is not compared; only green, blue and the zero alpha are.
        EXPECT_EQ(device.lights[i].Diffuse.g, colors[i].g);
        EXPECT_EQ(device.lights[i].Diffuse.b, colors[i].b);
        EXPECT_EQ(device.lights[i].Diffuse.a, 0.0f);
        EXPECT_EQ(device.lights[i].Range, 5000.0f);
    }
    // With slot 3 off, exactly three lights are on.
    EXPECT_FALSE(device.light_enabled[3]);
}

TEST(Scene, ResetSetsTheFixedRenderState) {
    NullRenderDevice device;
    // The reset is called with a null second argument, so the fixed states must come from the
    // device alone.
    ASSERT_EQ(OnResetDevice(&device, nullptr), S_OK);
    EXPECT_EQ(device.render_states[D3DRS_LIGHTING], 1u);
    EXPECT_EQ(device.render_states[D3DRS_SPECULARENABLE], 0u);
    EXPECT_EQ(device.render_states[D3DRS_ZENABLE], 1u);
    EXPECT_EQ(device.render_states[D3DRS_CULLMODE], unsigned(D3DCULL_CCW));
    EXPECT_EQ(device.render_states[D3DRS_AMBIENT], 0x99999999u);
    EXPECT_EQ(device.render_states[D3DRS_NORMALIZENORMALS], 1u);
    EXPECT_EQ(device.stage_states[D3DTSS_COLOROP], unsigned(D3DTOP_MODULATE));
    EXPECT_EQ(device.stage_states[D3DTSS_ALPHAARG2], unsigned(D3DTA_DIFFUSE));
    EXPECT_EQ(device.sampler_states[D3DSAMP_MINFILTER], unsigned(D3DTEXF_LINEAR));
}

TEST(Scene, WindowProjectionCentresTheCharacterAtTheSameSizeOnEveryDesktop) {
    const D3DXVECTOR3 positions[] = {{0, 0, 0}, {300, -150, -30}, {-420, 200, 0}};
    for (int width : {1024, 1280, 1920}) {
        for (const D3DXVECTOR3& p : positions) {
            App_State_Record s;
            // Heights of three quarters of the width keep each desktop at 4:3, so only the width
            // varies.
            desktop(s, width, width * 3 / 4);
            NullRenderDevice device;
            s.device = &device;
            s.character_position = p;
            // Setting home equal to the position keeps scene_step's drift from moving the
            // character before it is measured.
            s.home_position = p;
            s.home_capture_pending = 0;
            scene_step(s);
            const D3DXVECTOR2 centre = in_target(s, p);
            EXPECT_NEAR(centre.x, 0, 1e-2) << width;
            EXPECT_NEAR(centre.y, 0, 1e-2) << width;
            // A point 5 units to the right: near plane 20 over the depth, times half the
            // desktop width; in the plane z = 0 that is 51.2 pixels on every desktop.
            const D3DXVECTOR2 right = in_target(s, p + D3DXVECTOR3(5, 0, 0));
            const float depth = -s.eye_position.z + p.z;
            // At depth 1000, the eye distance on the 1024 desktop, this gives 5 × 20 / 1000 × 512
            // = 51.2 pixels. For the same 51.2 on every desktop the depth must be width / 1.024:
            // 1250 at 1280 and 1875 at 1920.
            EXPECT_NEAR(right.x, 5.0f * 20 / depth * width / 2, 0.05f) << width;
            if (p.z == 0) {
                EXPECT_NEAR(right.x, 51.2f, 0.05f) << width;
            }
            const D3DXVECTOR3 screen = project_to_desktop(s, p);
            // scene_step must store the character's desktop pixel exactly as project_to_desktop
            // gives it.
            EXPECT_FLOAT_EQ(s.character_screen_position.x, screen.x);
            EXPECT_FLOAT_EQ(s.character_screen_position.y, screen.y);
            EXPECT_EQ(device.projection, s.character_projection);  // the device got it
            EXPECT_EQ(device.view, s.view_matrix);
        }
    }
}

TEST(Scene, HomeIsCapturedOnceUnderTheStartPixel) {
    App_State_Record s;
    desktop(s, 1280, 800);
    s.character_position = D3DXVECTOR3(0, 0, -30);
    // With home capture still pending, the first step picks a home at the character's depth that
    // projects 90% across and 80% down the desktop, which is 1152 and 640 at 1280 x 800.
    scene_step(s);
    EXPECT_EQ(s.home_capture_pending, 0);
    EXPECT_NEAR(s.home_position.z, -30, 1e-3);
    const D3DXVECTOR3 pixel = project_to_desktop(s, s.home_position);
    EXPECT_NEAR(pixel.x, 0.9f * 1280, 0.05);
    EXPECT_NEAR(pixel.y, 0.8f * 800, 0.05);
    const D3DXVECTOR3 home = s.home_position;
    s.character_position = D3DXVECTOR3(10, 10, 50);
    // Capture is cleared after the first step, so a new position no longer moves home.
    scene_step(s);
    EXPECT_EQ(s.home_position, home);
}

TEST(Scene, DriftHomeHasATimeConstantOfFiveSeconds) {
    App_State_Record s;
    desktop(s, 1024, 768);
    s.home_capture_pending = 0;
    s.home_position = D3DXVECTOR3(100, -50, 0);
    s.character_position = D3DXVECTOR3(-100, 50, 20);
    s.frame_time = 0.1;
    // After 5 s at 0.1 s per step, the vertical and depth offsets must have shrunk to e^-1 of
    // their start, about 36.79 from 100 and 7.36 from 20, while the sideways offset of -200 stays
    // whole.
    for (int i = 0; i < 50; ++i) scene_step(s);  // 5 s
    const D3DXVECTOR3 left = s.character_position - s.home_position;
    EXPECT_FLOAT_EQ(left.x, -200);  // sideways the walk leads, so a walk can leave the screen
    EXPECT_NEAR(left.y, 100 * std::exp(-1.0f), 0.05);
    EXPECT_NEAR(left.z, 20 * std::exp(-1.0f), 0.05);
    s.frame_time = 0;
    const D3DXVECTOR3 before = s.character_position;
    scene_step(s);
    EXPECT_EQ(s.character_position, before);  // no time, no drift
}

TEST(Scene, CharacterAlphaFollowsTheFade) {
    struct Case {
        int fade_in, fade_out, ui_hidden, hold_opaque;
        float level, before, after;
    };
    // A fade in or out sets alpha to 255 times fade_level, giving 127.5 at 0.5 and 63.75 at 0.25.
    // hold_opaque forces 255, even during a fade-in. With no fade the alpha is left as it was,
    // whether or not the interface is hidden.
    const Case cases[] = {
        {1, 0, 0, 0, 0.5f, 255, 127.5f}, {0, 1, 0, 0, 0.25f, 255, 63.75f}, {0, 0, 1, 0, 0.1f, 30, 30},
        {1, 0, 0, 1, 0.1f, 30, 255},     {0, 0, 0, 0, 0.1f, 30, 30},       {0, 0, 0, 1, 0.0f, 0, 255},
    };
    for (const Case& c : cases) {
        App_State_Record s;
        s.fade_in = c.fade_in;
        s.fade_out = c.fade_out;
        s.ui_hidden = c.ui_hidden;
        s.hold_opaque = c.hold_opaque;
        s.fade_level = c.level;
        s.character_alpha = c.before;
        update_character_alpha(s);
        EXPECT_FLOAT_EQ(s.character_alpha, c.after);
    }
}

}  // namespace
