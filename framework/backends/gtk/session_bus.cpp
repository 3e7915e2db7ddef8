/*
 * Decides from the environment alone, never connecting: either a bus address is set or the runtime
 * folder holds a bus socket.
 */
#include "framework/backends/gtk/session_bus.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

bool session_bus_available() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}
