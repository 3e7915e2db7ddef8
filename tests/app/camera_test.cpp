/*
 * Checks the camera mapping that set_desktop_view sets up, through unproject_to_plane and
 * project_to_desktop. It tests a round trip from pixel to plane and back, one hand-worked point,
 * and that world sizes keep their pixel size across desktop widths.
 */
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/camera.h"

namespace {

App_State_Record& desktop(App_State_Record& s, int width, int height) {
    set_desktop_view(s, width, height);
    return s;
}

TEST(Camera, UnprojectedPointProjectsBackToItsPixel) {
    struct Case { int w, h; float px, py, z; };
    // The last case uses the plane z = 0 and a pixel near the bottom of a taller desktop.
    for (Case c : {Case{1024, 768, 921.6f, 614.4f, -30}, Case{1920, 1080, 1728, 864, -30},
                   Case{1280, 1024, 640, 992, 0}}) {
        App_State_Record s;
        desktop(s, c.w, c.h);
        D3DXVECTOR3 p = unproject_to_plane(s, c.px, c.py, c.z);
        EXPECT_NEAR(p.z, c.z, 1e-3);
        D3DXVECTOR3 back = project_to_desktop(s, p);
        EXPECT_NEAR(back.x, c.px, 0.05) << c.w;
        EXPECT_NEAR(back.y, c.py, 0.05) << c.w;
    }
}

TEST(Camera, HandComputedStartPointOn1024) {
    // Pixel (921.6, 614.4) of the 1024-wide square view, on the plane z = -30:
    // u = (921.6 - 512) / 512 = 0.8, v = -(614.4 - 512) / 512 = -0.2; the near window is
    // 2 units wide at distance 20 and the plane lies 970 units from the eye.
    App_State_Record s;
    desktop(s, 1024, 768);
    D3DXVECTOR3 p = unproject_to_plane(s, 921.6f, 614.4f, -30);
    // Worked values: 0.8 × 970 / 20 = 38.8 and −0.2 × 970 / 20 = −9.7.
    EXPECT_NEAR(p.x, 0.8f * 970 / 20, 1e-2);
    EXPECT_NEAR(p.y, -0.2f * 970 / 20, 1e-2);
}

TEST(Camera, CharacterKeepsItsPixelSizeOnWiderDesktops) {
    App_State_Record narrow, wide;
    desktop(narrow, 1024, 768);
    desktop(wide, 1280, 1024);
    // The pixel width of 10 world units along x must be the same on 1024- and 1280-wide desktops.
    auto size = [](const App_State_Record& s) {
        return project_to_desktop(s, D3DXVECTOR3(10, 0, 0)).x - project_to_desktop(s, D3DXVECTOR3(0, 0, 0)).x;
    };
    EXPECT_NEAR(size(narrow), size(wide), 1e-3);
}

}  // namespace
