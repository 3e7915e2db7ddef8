#include "overlay/gdi_slider.h"

#include <cmath>

GDI_Slider::GDI_Slider(const SliderRow& row, int panel_x_, int panel_y_)
    : GDI_BASE(row.id, row.image), offset_x(row.offset_x), offset_y(row.offset_y), panel_x(panel_x_),
      panel_y(panel_y_), track_length(row.track_length),
      minimum(row.offset_x - static_cast<int>(row.track_length) / 2),
      maximum(row.offset_x + static_cast<int>(row.track_length) / 2) {
    x = panel_x + offset_x;
    y = panel_y + offset_y;
}

void GDI_Slider::KeepInPlace(int new_panel_x, int new_panel_y) {
    if (new_panel_x == panel_x && new_panel_y == panel_y) return;
    panel_x = new_panel_x;
    panel_y = new_panel_y;
    MoveTo(panel_x + offset_x, panel_y + offset_y);
}

bool GDI_Slider::Slide(int dx) {
    const int offset = offset_x + dx;
    // The ends themselves are refused, so the value never reaches exactly 0 or 1.
    if (offset <= minimum || offset >= maximum) return false;
    offset_x = offset;
    value = static_cast<float>(offset - minimum) / track_length;
    MoveTo(panel_x + offset_x, panel_y + offset_y);
    return true;
}

float gravity_factor_for_slider(float value) {
    if (value > 0.4f && value < 0.6f) return 0.0f;
    return (value - 0.5f) * 18.0f;
}

int master_volume_for_slider(const GDI_Slider& slider) {
    // The handle cannot reach the track's end, so the formula alone never gets below
    // about -8700: the leftmost place stands for silence.
    if (slider.offset_x <= slider.minimum + 1) return -10000;
    return static_cast<int>(std::log(static_cast<double>(slider.value) + 0.001) * 2000.0);
}
