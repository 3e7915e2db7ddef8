#include <atomic>

#include "framework/windows/widget_window.h"

namespace {
// Ids of their own, far from real window ids, so a lookup never mixes them up.
std::atomic<unsigned long> next_null_window_id{0x7F000001ul};
}  // namespace

NullWidgetWindow::NullWidgetWindow(const WidgetWindowConfig& c)
    : config(c), x(c.x), y(c.y), width(c.width), height(c.height), id_(next_null_window_id++) {}

void NullWidgetWindow::SetImage(const std::uint32_t* pixels, int w, int h) {
    if (!pixels || w <= 0 || h <= 0) return;
    width = w;
    height = h;
    ++changes;
}

void NullWidgetWindow::Draw(int new_x, int new_y, std::uint8_t new_alpha) {
    const bool show = new_alpha != 0;
    if (show == shown && new_alpha == alpha && (!show || (new_x == x && new_y == y))) {
        x = new_x;
        y = new_y;
        return;
    }
    x = new_x;
    y = new_y;
    alpha = new_alpha;
    if (shown && !show) captured = false;
    shown = show;
    ++changes;
}
