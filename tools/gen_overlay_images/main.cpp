// Writes the overlay's images into the installation folder: "ui.png", the folder "gdi_ui"
// and the obstacles "circ.png" to "circ5.png" and "plane0.png" to "plane4.png", sized
// for a 1280-pixel desktop with the character on its plane (or the plane z = PLANE_Z).
//   gen_overlay_images OUTPUT_DIR [PLANE_Z]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/camera.h"
#include "tools/gen_overlay_images/canvas.h"
#include "tools/gen_overlay_images/obstacle_images.h"
#include "tools/gen_overlay_images/overlay_geometry.h"
#include "tools/gen_overlay_images/panel_images.h"

namespace {
constexpr int kDesignDesktopWidth = 1280;
constexpr const char* kDiscNames[5] = {"circ.png", "circ2.png", "circ3.png", "circ4.png", "circ5.png"};
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [PLANE_Z]\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    const float plane_z = argc > 2 ? std::strtof(argv[2], nullptr) : kCharacterPlaneZ;
    if (!load_fonts()) return 1;
    std::error_code error;
    std::filesystem::create_directories(out + "/gdi_ui", error);

    const float k = pixels_per_world_unit(kDesignDesktopWidth, plane_z);
    bool ok = write_panel_image(out + "/ui.png", panel_body_sizes(k));
    ok = write_panel_widget_images(out + "/gdi_ui") && ok;
    const auto discs = disc_sizes(k);
    for (int i = 0; i < 5; ++i) ok = write_disc_image(out + "/" + kDiscNames[i], i, discs[i]) && ok;
    const auto planks = plank_sizes(k);
    for (int i = 0; i < 5; ++i)
        ok = write_plank_image(out + "/plane" + std::to_string(i) + ".png", i, planks[i]) && ok;
    return ok ? 0 : 1;
}
