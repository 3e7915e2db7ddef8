// Menu 130, the tray icon's menu, and its ticks and grey states from the state record.
#pragma once

#include <vector>

#include "framework/shell/tray_icon.h"

struct App_State_Record;

struct TrayMenuItem {
    int command;
    const char* text;
};

// In menu order; the first item is the default (bold, and what a double click runs).
constexpr TrayMenuItem kTrayMenu130[] = {
    {32792, "Wobbleto ON"},
    {32793, "User Interface"},
    {57664, "About VonziWorks"},
    {57665, "Exit"},
};

// "Wobbleto ON" ticked while the character runs; "User Interface" ticked while it runs with
// the interface shown, greyed while the character is off or the machine is in slow mode.
std::vector<TrayMenuEntry> tray_menu_entries(const App_State_Record& s);
