#include "framework/windows/cursor_position.h"

namespace {
// Set and read on the character thread only.
CursorPositionQuery installed_query = nullptr;
void* installed_context = nullptr;
}  // namespace

void set_cursor_position_query(CursorPositionQuery query, void* context) {
    installed_query = query;
    installed_context = query ? context : nullptr;
}

bool query_cursor_position(int& x, int& y) { return installed_query && installed_query(installed_context, x, y); }
