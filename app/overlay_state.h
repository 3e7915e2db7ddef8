// The overlay controls' side of the state record: their settings and frame input, filled
// from it; their requests, applied back right after the call that made them; the panel's
// window in gdi_window while the set exists.
#pragma once

#include <memory>

#include "app/app_state.h"
#include "overlay/ui_components.h"

OverlaySettings overlay_settings(const App_State_Record& s);
OverlayFrameInput overlay_frame_input(const App_State_Record& s);
// The ragdoll's gravity factor, or the one the frame loop is about to give it.
float gravity_in_force(const App_State_Record& s);

// A new set on the record's desktop; its panel's window goes into gdi_window.
std::unique_ptr<UI_Components> make_overlay_controls(App_State_Record& s, WidgetWindowMaker make_window);
// Closes the set's windows (none: nothing to close) and clears gdi_window.
void close_overlay_controls(App_State_Record& s, std::unique_ptr<UI_Components> ui);

// The set's frame update with the record's fade and view, its requests applied.
void update_overlay_controls(App_State_Record& s, UI_Components& ui, bool fade_out_ran_out);
// A press or release on one of the set's windows, its requests applied; false when the
// window is none of the set.
bool overlay_window_event(App_State_Record& s, UI_Components& ui, unsigned long window, WidgetMessage message);

// Fade words, the physics switch and the sounds, as the set asked.
void apply_overlay_requests(App_State_Record& s, const OverlayRequests& r);
