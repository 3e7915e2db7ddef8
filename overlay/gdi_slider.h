// A slider of the panel: a handle that slides along its track while held.
#pragma once

#include "overlay/gdi_base.h"
#include "overlay/widget_table.h"

class GDI_Slider : public GDI_BASE {
public:
    GDI_Slider(const SliderRow& row, int panel_x, int panel_y);

    void KeepInPlace(int new_panel_x, int new_panel_y);
    // Slides the handle by the cursor's movement dx since the last accepted cursor; true
    // when the new offset lies strictly inside the limits and was taken.
    bool Slide(int dx);

    int offset_x, offset_y;
    int panel_x, panel_y;
    float value = 0.5f;  // the handle starts in the middle of its track
    float track_length;
    int minimum, maximum;
};

// Gravity factor for a slider value: (value - 0.5) * 18, with a dead zone between 0.4 and 0.6.
float gravity_factor_for_slider(float value);

// Master volume in hundredths of a decibel for a handle offset: ln(value + 0.001) * 2000,
// truncated; the leftmost offset the handle can reach is silence (-10000).
int master_volume_for_slider(const GDI_Slider& slider);
