#include "overlay/toy_fan.h"

#include <algorithm>
#include <cmath>

namespace {

// Each toy's centre from the panel's bottom centre, for a panel on the right of the desktop
// (mirrored on the left): the small discs just below it, the large ones and the planks
// further out, none on another's middle.
struct FanOffset {
    int dx, dy;
};
constexpr FanOffset kToyFan[kObstacleCount] = {
    {45, 58},     // circ
    {-5, 198},    // circ2
    {-215, 208},  // circ3
    {-55, 58},    // circ4
    {-155, 38},   // circ5
    {-405, 98},   // plane0
    {-25, 358},   // plane1
    {-525, 328},  // plane2
    {-345, 328},  // plane3
    {-205, 428},  // plane4
};
// The room below the panel the fan is drawn for; with less, it is drawn flatter.
constexpr float kFanDepth = 540.0f;

int clamped_corner(int at, int size, int desktop) {
    if (size >= desktop) return 0;
    return std::clamp(at, 0, desktop - size);
}

}  // namespace

ToyBox toy_fan_place(int i, int width, int height, const ToyBox& panel, int desktop_width, int desktop_height) {
    const FanOffset& o = kToyFan[std::clamp(i, 0, kObstacleCount - 1)];
    const int anchor_x = panel.x + panel.width / 2;
    // Below the panel, or above it where a panel low on the desktop leaves more room there.
    const int room_below = desktop_height - (panel.y + panel.height);
    const int down = room_below >= panel.y ? 1 : -1;
    const int anchor_y = down > 0 ? panel.y + panel.height : panel.y;
    const float room = static_cast<float>(std::max(0, down > 0 ? room_below : panel.y));
    const float scale = std::clamp(room / kFanDepth, 0.3f, 1.0f);
    // Opens towards the side with more room.
    const int side = anchor_x * 2 >= desktop_width ? 1 : -1;
    // Less room below spreads it wider, so the toys still lie apart.
    const float spread = 1.0f + (1.0f - scale) * 0.6f;
    const int cx = anchor_x + side * static_cast<int>(std::lround(o.dx * spread));
    const int cy = anchor_y + down * static_cast<int>(std::lround(o.dy * scale));
    ToyBox box;
    box.width = width;
    box.height = height;
    box.x = clamped_corner(cx - width / 2, width, desktop_width);
    box.y = clamped_corner(cy - height / 2, height, desktop_height);
    return box;
}

bool place_on_desktop(const ToyBox& box, int desktop_width, int desktop_height) {
    const int cx = box.x + box.width / 2, cy = box.y + box.height / 2;
    return cx >= 0 && cy >= 0 && cx < desktop_width && cy < desktop_height;
}
