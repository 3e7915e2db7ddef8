// A button of the panel: a widget that keeps its place relative to the panel.
#pragma once

#include "overlay/gdi_base.h"
#include "overlay/widget_table.h"

class GDI_Button : public GDI_BASE {
public:
    GDI_Button(const ButtonRow& row, int panel_x, int panel_y)
        : GDI_BASE(row.id, row.image), action(row.action), offset_x(row.offset_x), offset_y(row.offset_y),
          panel_x(panel_x), panel_y(panel_y) {
        x = panel_x + offset_x;
        y = panel_y + offset_y;
    }

    // Moves to panel + offset when the panel has moved since last seen.
    void KeepInPlace(int new_panel_x, int new_panel_y) {
        if (new_panel_x == panel_x && new_panel_y == panel_y) return;
        panel_x = new_panel_x;
        panel_y = new_panel_y;
        MoveTo(panel_x + offset_x, panel_y + offset_y);
    }

    WidgetAction action;
    int offset_x, offset_y;
    int panel_x, panel_y;  // the panel position last seen
};
