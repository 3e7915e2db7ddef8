// The cursor query of the X11 backend, for set_cursor_position_query.
#pragma once

// context is the Display* of the character thread's connection. Reads the pointer on
// the root window of the default screen; false when the pointer is on another screen.
bool x11_query_cursor_position(void* context, int& x, int& y);
