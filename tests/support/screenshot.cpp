/*
 * Grabs the root window into a temporary binary PPM with ImageMagick's import, keeps converted
 * copies on request, then parses the header and reads the raw pixels. crop cuts out a box in
 * memory, while keep_enlarged_crop works on a kept file through convert.
 */
#include "tests/support/screenshot.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

Screenshot Screenshot::crop(int x, int y, int w, int h) const {
    Screenshot out;
    // A box not wholly inside gives an empty shot, e.g. x=90 with w=20 on a screen 100 wide.
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width || y + h > height) return out;
    out.width = w;
    out.height = h;
    out.data.reserve(static_cast<size_t>(w) * h * 3);
    // Copies w*3 bytes from each row.
    for (int row = y; row < y + h; ++row) out.data.insert(out.data.end(), pixel(x, row), pixel(x, row) + w * 3);
    return out;
}

Screenshot take_screenshot(const std::string& keep_as) {
    const char* tmp = std::getenv("TMPDIR");
    // The pid keeps test processes from sharing one file.
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/wob_screen_" + std::to_string(getpid()) + ".ppm";
    Screenshot shot;
    if (run_command("import -window root -depth 8 " + path + " 2>/dev/null") != 0) return shot;
    if (!keep_as.empty()) run_command("convert " + path + " " + keep_as);
    if (const char* keep = std::getenv("WOB_KEEP_SCREENSHOT")) run_command("convert " + path + " " + keep);
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> shot.width >> shot.height >> max;
    // Skips the single whitespace byte between the header and the binary pixels.
    in.get();
    shot.data.resize(static_cast<size_t>(shot.width) * shot.height * 3);
    in.read(reinterpret_cast<char*>(shot.data.data()), static_cast<std::streamsize>(shot.data.size()));
    // Any other format or a short read empties the result.
    if (magic != "P6" || max != 255 || !in) shot = {};
    std::remove(path.c_str());
    return shot;
}

void keep_enlarged_crop(const std::string& png, const WindowBox& b, int margin, int scale, const std::string& out) {
    // The box grows by margin on each side; only the offset is clamped at 0. The point filter
    // keeps pixels square, e.g. scale 4 gives 400%.
    run_command("convert " + png + " -crop " + std::to_string(b.width + 2 * margin) + "x" +
                std::to_string(b.height + 2 * margin) + "+" + std::to_string(std::max(0, b.x - margin)) + "+" +
                std::to_string(std::max(0, b.y - margin)) + " +repage -filter point -resize " +
                std::to_string(scale * 100) + "% " + out);
}
