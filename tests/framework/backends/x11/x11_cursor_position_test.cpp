/*
 * Starts an Xvfb server, opens a display on it and registers the X11 cursor query with that
 * display. It then warps the pointer to three root-window points, including both corners, and
 * checks that the query reports each one.
 */
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>

#include "framework/windows/cursor_position.h"
#include "framework/backends/x11/x11_cursor_position.h"
#include "tests/support/xvfb_session.h"

namespace {

TEST(X11Cursor, QueryAnswersThePointerPositionOnTheRootWindow) {
    XvfbSession server("800x600x24");
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(display, nullptr) << server.name();

    set_cursor_position_query(&x11_query_cursor_position, display);
    const int points[][2] = {{123, 45}, {0, 0}, {799, 599}};
    for (const auto& p : points) {
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, p[0], p[1]);
        // Flushes the warp to the server before querying, so the answer reflects it.
        XSync(display, False);
        int x = -1, y = -1;
        ASSERT_TRUE(query_cursor_position(x, y));
        EXPECT_EQ(x, p[0]);
        EXPECT_EQ(y, p[1]);
    }
    set_cursor_position_query(nullptr, nullptr);
    XCloseDisplay(display);
}

}  // namespace
