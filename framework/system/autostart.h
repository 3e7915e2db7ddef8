// Starting with the desktop session: an XDG autostart entry "Wobbleto.desktop".
#pragma once

#include <string>

// $XDG_CONFIG_HOME/autostart/Wobbleto.desktop (default ~/.config); empty when no home is known.
std::string autostart_entry_path();

// The entry's text for the given program path; a disabled one says so both ways (Hidden and
// X-GNOME-Autostart-enabled), so no desktop starts it and no start of ours re-enables it.
std::string autostart_entry_text(const std::string& program_path, bool enabled = true);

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

// True when an entry is there and not switched off: the session starts a program at login.
bool autostart_switched_on();

// The user's own switch: on writes a fresh entry for the program, off an entry that is
// switched off (kept so, since a start never re-enables it). False, with a line on stderr,
// when it cannot be written.
bool switch_autostart(const std::string& program_path, bool on);
