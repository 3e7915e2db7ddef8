// The compositor's coming and going: a compositing manager owns the screen's _NET_WM_CM_Sn
// selection while it runs, and XFixes tells when the owner changes.
#pragma once

#include "framework/backends/x11/x11_display.h"

// From now on next_x11_event reports each change of the selection's owner as a compositor
// event. False when the server has no XFixes: then no change is ever reported.
bool watch_x11_compositor(X11Display& display);
