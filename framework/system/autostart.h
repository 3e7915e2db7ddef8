// Starting with the desktop session: an XDG autostart entry "Wobbleto.desktop".
#pragma once

#include <string>

// $XDG_CONFIG_HOME/autostart/Wobbleto.desktop (default ~/.config); empty when no home is known.
std::string autostart_entry_path();

// The entry's text for the given program path.
std::string autostart_entry_text(const std::string& program_path);

// What an existing entry says that decides whether it may be rewritten.
struct AutostartEntry {
    bool disabled = false;  // the user switched the login start off (Hidden, X-...-Autostart-enabled)
    std::string program;    // the program it starts (its TryExec); empty when it names none
};
AutostartEntry read_autostart_entry(const std::string& text);

// Never an entry the user switched off; an entry of an installed copy only by an installed
// copy (or when its program is gone).
bool autostart_entry_may_be_replaced(const AutostartEntry& entry, const std::string& program_path);

// Writes the entry for the program (atomically) unless the entry there must stay as it is.
// False, with a line on stderr, when it cannot be written.
bool register_autostart(const std::string& program_path);
