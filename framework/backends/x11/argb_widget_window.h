// The overlay's widget windows on X11: override-redirect windows of depth 32 on the
// screen's ARGB visual. Under a compositor the premultiplied image blends with what lies
// below and the whole-window alpha is _NET_WM_WINDOW_OPACITY; clicks pass through the
// transparent pixels (the input shape). Without a compositor the window is cut out at
// alpha 128, so soft shadows do not turn into dark halos; a group switches its windows when
// the compositor comes or goes.
#pragma once

#include <memory>

#include "framework/windows/widget_window.h"
#include "framework/backends/x11/x11_display.h"

class ArgbWidgetGroup;

// Null (with one line on stderr) when the display has no 32-bit true-colour visual or
// no SHAPE extension. stack_below: a window that must stay above this one (0 for none).
// group: the connection's widgets, which the window joins while it lives and whose
// compositor state it takes; without one the server is asked.
std::unique_ptr<WidgetWindow> create_argb_widget_window(X11Display& display, const WidgetWindowConfig& config,
                                                        unsigned long stack_below,
                                                        std::shared_ptr<ArgbWidgetGroup> group = nullptr);

// True when a compositing manager owns the screen's _NET_WM_CM_S selection.
bool x11_compositor_running(X11Display& display);
