// The gravity handle's place and the gravity it stands for, both ways: every place the handle
// can reach gives a gravity whose place is that place again (the dead zone's all show the
// middle), and a gravity set from outside is shown where dragging there would give it.
#include <gtest/gtest.h>

#include <cmath>

#include "overlay/gdi_slider.h"
#include "overlay/widget_table.h"

namespace {

float gravity_at(const GDI_Slider& slider, int offset) {
    return gravity_factor_for_slider(static_cast<float>(offset - slider.minimum) / slider.track_length);
}

TEST(GravitySlider, PlacesForGravities) {
    const GDI_Slider slider(kSliders[0], 0, 0);
    struct Case {
        float gravity;
        int offset;
    };
    const Case cases[] = {
        {9.0f, 128},    // full gravity, as the frame loop starts it: the right end
        {-9.0f, 44},    // reversed: the left end
        {0.0f, 86},     // weightless: the middle
        {4.5f, 107},    // value 0.75
        {-4.5f, 65},    // value 0.25
        {1.8f, 94},     // the edges of the dead zone
        {-1.8f, 78},
        {0.5f, 88},     // inside the dead zone, never given by a drag: shown by its value
        {20.0f, 128},   // beyond the track: its ends
        {-20.0f, 44},
    };
    for (const Case& c : cases) EXPECT_EQ(gravity_slider_offset(slider, c.gravity), c.offset) << c.gravity;
}

TEST(GravitySlider, EveryPlaceGivesAGravityShownThereAgain) {
    const GDI_Slider slider(kSliders[0], 0, 0);
    ASSERT_EQ(slider.minimum, 44);
    ASSERT_EQ(slider.maximum, 128);
    EXPECT_EQ(gravity_at(slider, slider.minimum), -9.0f);
    EXPECT_EQ(gravity_at(slider, slider.maximum), 9.0f);
    for (int offset = slider.minimum; offset <= slider.maximum; ++offset) {
        const float gravity = gravity_at(slider, offset);
        const bool dead_zone = gravity == 0.0f;
        EXPECT_EQ(dead_zone, offset > 77 && offset < 95) << offset;
        EXPECT_EQ(gravity_slider_offset(slider, gravity), dead_zone ? 86 : offset) << offset;
    }
}

// A drag reaches both ends of the gravity track (stopping there, the cursor's overshoot not
// taken); the volume track refuses its ends and any move that would reach them.
// A kept volume is shown where the handle gives it back: every reachable place's volume shows
// at that place again, and any volume shows on a place the handle can reach.
TEST(VolumeSlider, EveryPlaceGivesAVolumeShownThereAgain) {
    GDI_Slider slider(kSliders[1], 0, 0);
    for (int offset = slider.minimum + 1; offset < slider.maximum; ++offset) {
        slider.PlaceAt(offset);
        const int volume = master_volume_for_slider(slider);
        EXPECT_EQ(volume_slider_offset(slider, volume), offset) << volume;
    }
    for (int volume : {-10000, -9000, -5000, -1382, -1, 0}) {
        const int offset = volume_slider_offset(slider, volume);
        EXPECT_GT(offset, slider.minimum) << volume;
        EXPECT_LT(offset, slider.maximum) << volume;
    }
    EXPECT_EQ(volume_slider_offset(slider, -1382), kSliders[1].offset_x);  // the middle
    EXPECT_EQ(volume_slider_offset(slider, -10000), slider.minimum + 1);  // silence: the leftmost place
}

TEST(SliderTrack, SlidesTakeWhatTheTrackAllows) {
    struct Case {
        int slider, start, dx;
        int taken, offset;
    };
    const Case cases[] = {
        {0, 128, 0, 0, 128},  {0, 128, 5, 0, 128},     {0, 128, -84, -84, 44}, {0, 100, -70, -56, 44},
        {0, 44, -1, 0, 44},   {0, 50, 200, 78, 128},   {0, 86, 1, 1, 87},
        {1, 86, 0, 0, 86},    {1, 86, -42, 0, 86},     {1, 86, -41, -41, 45}, {1, 86, 41, 41, 127},
        {1, 127, 1, 0, 127},  {1, 86, 200, 0, 86},
    };
    for (const Case& c : cases) {
        GDI_Slider slider(kSliders[c.slider], 0, 0);
        slider.PlaceAt(c.start);
        EXPECT_EQ(slider.Slide(c.dx), c.taken) << c.slider << ": " << c.start << " + " << c.dx;
        EXPECT_EQ(slider.offset_x, c.offset) << c.slider << ": " << c.start << " + " << c.dx;
        EXPECT_FLOAT_EQ(slider.value, (c.offset - 44) / 84.0f);
        EXPECT_EQ(slider.x, c.offset);
    }
}

}  // namespace
