// The uninstaller's screens: the gradient backdrop and its dialogs (GTK 3).
#pragma once

#include <string>

/// Connects to the display; false when there is none.
bool open_display(int* argc, char*** argv);

/// Shows the backdrop "UnInstall Saver" over the work area; false when it cannot be made.
bool show_backdrop();

/// Dialog 105; true when the user chose to uninstall. icon_folder holds icons/104-<size>.png.
bool ask_to_uninstall(const std::string& icon_folder);

/// Dialog 106: everything went.
void show_removed(const std::string& icon_folder);

/// What could not be removed, and why.
void show_left_behind(const std::string& icon_folder, const std::string& report);

/// Why nothing is removed.
void show_refusal(const std::string& message);

/// Lets the windows repaint during a wait.
void pump_events();
