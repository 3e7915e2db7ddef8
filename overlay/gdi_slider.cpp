#include "overlay/gdi_slider.h"

#include <algorithm>
#include <cmath>

namespace {
// The gravity factor spans (value - 0.5) * kGravitySpan over the track.
constexpr float kGravitySpan = 18.0f;
}  // namespace

GDI_Slider::GDI_Slider(const SliderRow& row, int panel_x_, int panel_y_)
    : GDI_BASE(row.id, row.image), offset_x(row.offset_x), offset_y(row.offset_y), panel_x(panel_x_),
      panel_y(panel_y_), track_length(row.track_length),
      minimum(row.offset_x - static_cast<int>(row.track_length) / 2),
      maximum(row.offset_x + static_cast<int>(row.track_length) / 2), reaches_ends(row.reaches_ends) {
    x = panel_x + offset_x;
    y = panel_y + offset_y;
}

void GDI_Slider::KeepInPlace(int new_panel_x, int new_panel_y) {
    if (new_panel_x == panel_x && new_panel_y == panel_y) return;
    panel_x = new_panel_x;
    panel_y = new_panel_y;
    MoveTo(panel_x + offset_x, panel_y + offset_y);
}

int GDI_Slider::Slide(int dx) {
    int offset = offset_x + dx;
    if (reaches_ends) {
        // The cursor's overshoot is not taken, so the handle waits under the cursor's
        // grip until the cursor comes back over the track.
        offset = std::clamp(offset, minimum, maximum);
    } else if (offset <= minimum || offset >= maximum) {
        // The ends themselves are refused, so the value never reaches exactly 0 or 1.
        return 0;
    }
    const int taken = offset - offset_x;
    PlaceAt(offset);
    return taken;
}

void GDI_Slider::PlaceAt(int offset) {
    offset = std::clamp(offset, minimum, maximum);
    if (offset == offset_x) return;
    offset_x = offset;
    value = static_cast<float>(offset - minimum) / track_length;
    MoveTo(panel_x + offset_x, panel_y + offset_y);
}

float gravity_factor_for_slider(float value) {
    if (value > 0.4f && value < 0.6f) return 0.0f;
    return (value - 0.5f) * kGravitySpan;
}

int gravity_slider_offset(const GDI_Slider& slider, float gravity_factor) {
    const float value = std::clamp(gravity_factor / kGravitySpan + 0.5f, 0.0f, 1.0f);
    return slider.minimum + static_cast<int>(std::lround(value * slider.track_length));
}

int master_volume_for_slider(const GDI_Slider& slider) {
    // The handle cannot reach the track's end, so the formula alone never gets below
    // about -8700: the leftmost place stands for silence.
    if (slider.offset_x <= slider.minimum + 1) return -10000;
    return static_cast<int>(std::log(static_cast<double>(slider.value) + 0.001) * 2000.0);
}

int volume_slider_offset(const GDI_Slider& slider, int master_volume) {
    // The inverse of master_volume_for_slider, within the offsets the handle can reach.
    const double value = std::exp(master_volume / 2000.0) - 0.001;
    const int offset = slider.minimum + static_cast<int>(std::lround(value * slider.track_length));
    return std::clamp(offset, slider.minimum + 1, slider.maximum - 1);
}
