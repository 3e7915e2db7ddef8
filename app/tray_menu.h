// Menu 130, the tray icon's menu, and its ticks and grey states from the state record.
#pragma once

#include <vector>

#include "framework/shell/tray_icon.h"

struct App_State_Record;

struct TrayMenuItem {
    int command;
    const char* text;
};

// In menu order; the first item is the default (bold, and what a double click runs). The
// kept settings' two switches follow menu 130's own items.
constexpr TrayMenuItem kTrayMenu130[] = {
    {32792, "Wobbleto ON"},
    {32793, "User Interface"},
    {57664, "About VonziWorks"},
    {57665, "Exit"},
    {32794, "Sound"},
    {32795, "Start at login"},
};

// "Wobbleto ON" ticked while the character runs; "User Interface" ticked while it runs with
// the interface shown, greyed while the character is off or the machine is in slow mode;
// "Sound" ticked while not muted; "Start at login" while the autostart entry is switched on.
std::vector<TrayMenuEntry> tray_menu_entries(const App_State_Record& s);
