// A slider of the panel: a handle that slides along its track while held.
#pragma once

#include "overlay/gdi_base.h"
#include "overlay/widget_table.h"

class GDI_Slider : public GDI_BASE {
public:
    GDI_Slider(const SliderRow& row, int panel_x, int panel_y);

    void KeepInPlace(int new_panel_x, int new_panel_y);
    // Slides the handle by the cursor's movement dx since the last cursor taken; returns the
    // part of dx the handle took. A track whose ends are refused takes all of dx (when the new
    // offset lies strictly inside the limits) or none; one that reaches them stops there.
    int Slide(int dx);
    // Puts the handle at the offset (within the limits), its value with it.
    void PlaceAt(int offset);

    int offset_x, offset_y;
    int panel_x, panel_y;
    float value = 0.5f;  // (offset - minimum) / track length; 0.5 in the middle of the track
    float track_length;
    int minimum, maximum;
    bool reaches_ends;
};

// Gravity factor for a slider value: (value - 0.5) * 18, with a dead zone between 0.4 and 0.6.
float gravity_factor_for_slider(float value);
// The handle offset that shows a gravity factor: the place of its value on the track (a drag
// to there gives the factor back), the middle for 0, an end for a factor beyond the track's.
int gravity_slider_offset(const GDI_Slider& slider, float gravity_factor);

// Master volume in hundredths of a decibel for a handle offset: ln(value + 0.001) * 2000,
// truncated; the leftmost offset the handle can reach is silence (-10000).
int master_volume_for_slider(const GDI_Slider& slider);
// The handle offset whose volume is nearest the master volume; silence at the leftmost place.
int volume_slider_offset(const GDI_Slider& slider, int master_volume);
