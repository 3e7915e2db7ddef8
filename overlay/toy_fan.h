// Where the toys come in when the user has not put them anywhere: spread out in a fan below
// the panel, each wholly on the desktop, so "toys in" shows them beside the button that asked.
#pragma once

#include "overlay/widget_table.h"

struct ToyBox {
    int x = 0, y = 0;  // top-left corner, desktop pixels
    int width = 0, height = 0;
};

// The place of toy i (0..9, the obstacle table's order) of the given size below the panel on
// a desktop of the given size. The fan opens towards the desktop's wider side of the panel (and
// upwards from a panel low on the desktop), flatter and wider where less room is left.
ToyBox toy_fan_place(int i, int width, int height, const ToyBox& panel, int desktop_width, int desktop_height);

// True while the box's centre lies on the desktop, so enough of it shows to be taken back.
bool place_on_desktop(const ToyBox& box, int desktop_width, int desktop_height);
