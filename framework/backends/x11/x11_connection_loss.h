// Losing the X server (the user logs out, the server dies) ends the whole process at once
// with code 0, whichever thread and connection notice it first.
#pragma once

// Installs the process-wide IO error handler (again: a toolkit may have put its own in
// place) and the exit handler of this Xlib Display* (null: only the process-wide one).
void end_process_on_x11_connection_loss(void* xlib_display);
