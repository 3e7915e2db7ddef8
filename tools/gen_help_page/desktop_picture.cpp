#include "tools/gen_help_page/desktop_picture.h"

#include <cmath>
#include <cstdint>

#include "tools/preview/file_poser.h"
#include "tools/preview/software_rasteriser.h"

namespace {

constexpr int kSupersample = 3;
constexpr int kTaskbarHeight = 26;
constexpr std::uint32_t kWallpaperTop = 0x5d86b0, kWallpaperBottom = 0x2e4862;
constexpr std::uint32_t kTaskbar = 0x1f252d, kTaskbarEdge = 0x3a4552, kTrayIcon = 0xd03a2a;
constexpr std::uint32_t kWindowFace = 0xeef1f4, kWindowTitle = 0x44607e, kWindowText = 0xc3ccd6;
// As in the program: the floor of the character's window is this far below its centre.
constexpr float kFloorY = -6.3f;
constexpr float kPixelsPerUnit = 9.2f;
constexpr float kViewYaw = 0.4f;
constexpr int kCharacterX = 250;

std::uint32_t mix(std::uint32_t a, std::uint32_t b, int t, int of) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = (a >> shift) & 0xff, cb = (b >> shift) & 0xff;
        out |= static_cast<std::uint32_t>(ca + (cb - ca) * t / of) << shift;
    }
    return out;
}

// Another program's window: a title bar and a few grey lines of text.
void draw_window(Canvas* canvas, int x, int y, int w, int h) {
    canvas->fill(x - 1, y - 1, w + 2, h + 2, kWallpaperBottom);
    canvas->fill(x, y, w, h, kWindowFace);
    canvas->fill(x, y, w, 18, kWindowTitle);
    for (int i = 0; i < 3; ++i) canvas->fill(x + w - 16 - 14 * i, y + 5, 8, 8, kWindowFace);
    const int lengths[] = {150, 120, 160, 90, 140, 110, 60};
    for (int i = 0; i < 7 && 32 + 16 * i < h - 6; ++i) canvas->fill(x + 12, y + 30 + 16 * i, lengths[i], 6, kWindowText);
}

}  // namespace

RgbImage character_on_desktop(const XFileCharacter& file, const RgbImage& skin, double pose_seconds) {
    const int w = kDesktopPictureWidth, h = kDesktopPictureHeight, taskbar_top = h - kTaskbarHeight;
    Canvas canvas(w, h, kSupersample, kWallpaperTop);
    for (int y = 0; y < taskbar_top; ++y) canvas.fill(0, y, w, 1, mix(kWallpaperTop, kWallpaperBottom, y, taskbar_top));
    draw_window(&canvas, 18, 24, 200, 150);
    canvas.fill(0, taskbar_top, w, kTaskbarHeight, kTaskbar);
    canvas.fill(0, taskbar_top, w, 1, kTaskbarEdge);
    canvas.fill(w - 24, taskbar_top + 7, 13, 13, kTrayIcon);

    FilePoser poser(file);
    D3DXVECTOR3 travel;
    const std::vector<ShadedVertex> posed = poser.skin(pose_seconds, true, &travel);
    // The camera's target sits where the canvas centre must be for the floor to meet the
    // taskbar's top edge under the character.
    PreviewCamera camera;
    camera.pixels_per_unit = kPixelsPerUnit;
    camera.yaw = kViewYaw;
    // (The view turns about the target, so a sideways shift shows shortened by the turn.)
    camera.target = D3DXVECTOR3((w * 0.5f - kCharacterX) / kPixelsPerUnit / std::cos(kViewYaw),
                                (taskbar_top - h * 0.5f) / kPixelsPerUnit + kFloorY - travel.y, 0);
    canvas.draw(posed, poser.indices(), skin, camera, 0, 0, w, h);
    return canvas.resolve();
}
