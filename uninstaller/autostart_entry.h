// The per-user autostart entry that the program writes when it starts.
#pragma once

#include <string>
#include <vector>

/// $XDG_CONFIG_HOME/autostart/Wobbleto.desktop (default ~/.config); empty without a home.
std::string autostart_entry_location();

/// True when the entry's text starts one of programs (through TryExec or Exec).
bool entry_starts_program(const std::string& text, const std::vector<std::string>& programs);
