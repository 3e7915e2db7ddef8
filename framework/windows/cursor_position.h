// The desktop cursor position, answered by the windows backend of the character thread.
#pragma once

// The backend's query over its own display connection (context is the backend's).
using CursorPositionQuery = bool (*)(void* context, int& x, int& y);

// The windows layer installs its query when it opens its windows and removes it (null)
// when it closes them; both on the character thread, which alone asks.
void set_cursor_position_query(CursorPositionQuery query, void* context);

// Cursor position in desktop pixels; false when no backend answers or the query fails.
bool query_cursor_position(int& x, int& y);
