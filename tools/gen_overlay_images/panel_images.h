// The panel ("ui.png") and its buttons and slider handle (the folder "gdi_ui").
#pragma once

#include <string>

#include "tools/gen_overlay_images/overlay_geometry.h"

// The panel image is at most 190 wide: it starts 190 pixels from the desktop's right edge.
constexpr int kPanelWidth = 190;

bool write_panel_image(const std::string& path, const PanelBodySizes& bodies);
// Writes close.png, minimize.png, ball_bar_on.png, ball_bar_off.png, Logo_to_Web.png and
// slider_handle.png into the folder.
bool write_panel_widget_images(const std::string& folder);
