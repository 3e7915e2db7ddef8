/*
 * Builds the tray menu entries from kTrayMenu130 in order and marks the first entry as the
 * default. The four toggle commands take their checked and enabled states from the state record;
 * the other items keep TrayMenuEntry's defaults.
 */
#include "app/tray_menu.h"

#include "app/app_state.h"
#include "app/commands.h"

std::vector<TrayMenuEntry> tray_menu_entries(const App_State_Record& s) {
    const bool running = s.character_running != 0;
    std::vector<TrayMenuEntry> entries;
    for (const TrayMenuItem& item : kTrayMenu130) {
        TrayMenuEntry e;
        e.label = item.text;
        e.command = item.command;
        // Compares addresses, so only the first array element is the default, even if a later item
        // has the same command.
        e.is_default = &item == &kTrayMenu130[0];
        if (item.command == kToggleCharacter) {
            e.checkable = true;
            e.checked = running;
        } else if (item.command == kToggleUserInterface) {
            e.checkable = true;
            e.checked = running && !s.ui_hidden;
            // Greyed while the character is stopped or slow mode is on.
            e.enabled = running && !s.slow_mode;
        } else if (item.command == kToggleSound) {
            e.checkable = true;
            e.checked = s.sound_on != 0;
        } else if (item.command == kToggleStartAtLogin) {
            e.checkable = true;
            e.checked = s.start_at_login != 0;
        }
        entries.push_back(e);
    }
    return entries;
}
