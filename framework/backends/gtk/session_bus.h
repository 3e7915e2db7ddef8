// Whether the user's session bus can be reached without starting one.
#pragma once

// True when the bus address is set or the runtime folder holds the bus socket; otherwise
// connecting would autolaunch a bus that outlives the program.
bool session_bus_available();
