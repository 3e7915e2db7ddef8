// Starting with the desktop session: an XDG autostart entry "Wobbleto.desktop".
#pragma once

#include <string>

// $XDG_CONFIG_HOME/autostart/Wobbleto.desktop (default ~/.config); empty when no home is known.
std::string autostart_entry_path();

// The entry's text for the given program path.
std::string autostart_entry_text(const std::string& program_path);

// Writes the entry for the program (atomically). False, with a line on stderr, when it cannot.
bool register_autostart(const std::string& program_path);
