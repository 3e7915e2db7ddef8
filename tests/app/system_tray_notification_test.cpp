// The balloon as a desktop notification: run under a private session bus (dbus-run-session),
// this process serves org.freedesktop.Notifications itself and checks what the tray sends.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>

#include "app/system_tray.h"
#include "app/tray_window.h"
#include "framework/shell/main_loop.h"
#include "tests/support/xvfb_session.h"

namespace {

// Stands in for a desktop notification server on a private session bus and checks that
// CSystemTray's balloon arrives as exactly one Notify call. main moves the bus address into
// WOBBLETO_TEST_BUS and clears DBUS_SESSION_BUS_ADDRESS before Xvfb and the display open; the test
// restores it only for itself. A second connection registers the Notifications object and takes
// the well-known name, and on_notify copies the arguments into a Received passed as user data. The
// main loop then runs for 1.5 s so the tray's call can be served before the fields are checked.
constexpr const char* kServer =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method></interface></node>";

// Arguments of the latest Notify call; calls counts how many arrived, so a repeated send shows up
// as 2.
struct Received {
    int calls = 0;
    std::string app, icon, title, body;
    int timeout = 0;
};

void on_notify(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* p,
               GDBusMethodInvocation* invocation, gpointer data) {
    auto* r = static_cast<Received*>(data);
    const gchar *app, *icon, *title, *body;
    guint32 replaces;
    GVariant *actions, *hints;
    gint32 timeout;
    // The & forms borrow strings that live only as long as p, hence the copies into std::string
    // below; @ gives new references that must be released.
    g_variant_get(p, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &title, &body, &actions, &hints, &timeout);
    ++r->calls;
    r->app = app;
    r->icon = icon;
    r->title = title;
    r->body = body;
    r->timeout = timeout;
    g_variant_unref(actions);
    g_variant_unref(hints);
    // The reply must match the single (u) out argument declared in kServer.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 7u));
}

TEST(TrayNotification, BalloonGoesToTheNotificationServer) {
    const char* bus_address = std::getenv("WOBBLETO_TEST_BUS");
    if (!bus_address || !*bus_address) GTEST_SKIP() << "needs a private session bus (dbus-run-session)";
    // Put back so the tray's own session-bus connection finds the private bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_address, 1);
    // The server on a connection of its own, as a separate program would be.
    GDBusConnection* server = g_dbus_connection_new_for_address_sync(
        bus_address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    ASSERT_NE(server, nullptr);
    Received received;
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kServer, nullptr);
    const GDBusInterfaceVTable vtable = {on_notify, nullptr, nullptr, {}};
    g_dbus_connection_register_object(server, "/org/freedesktop/Notifications", info->interfaces[0], &vtable,
                                      &received, nullptr, nullptr);
    // Only the call's success is checked, not RequestName's result code.
    GVariant* owned = g_dbus_connection_call_sync(server, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", "org.freedesktop.Notifications", 0u),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    ASSERT_NE(owned, nullptr);
    g_variant_unref(owned);

    CSystemTray tray;
    ASSERT_TRUE(tray.Install(std::string(WOBBLETO_MEDIA_DIR) + "/icons", [](int) {}, kTrayCallbackMessage, kTrayTip,
                             107, kTrayIconIdentifier, false, "", "", 0, 10));
    ASSERT_TRUE(tray.PopBalloon(kBalloonText, kBalloonTitle, 1, kBalloonTimeoutSeconds));
    // While the balloon is up the tray shows icon 137 in place of 107.
    EXPECT_EQ(tray.CurrentIcon(), 137);
    main_loop_add_timeout_ms(1500, [] {
        main_loop_quit();
        return false;
    });
    main_loop_run();

    EXPECT_EQ(received.calls, 1);
    EXPECT_EQ(received.app, "Wobbleto");
    EXPECT_EQ(received.title, kBalloonTitle);
    EXPECT_EQ(received.body, kBalloonText);
    // The server receives the timeout in milliseconds.
    EXPECT_EQ(received.timeout, 10000);
    EXPECT_NE(received.icon.find("/137-"), std::string::npos) << received.icon;
    // No window of our own when the server took it.
    EXPECT_TRUE(viewable_top_levels("\"Vonzi-Works Character Factory\"").empty());
    g_dbus_node_info_unref(info);
    g_object_unref(server);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // The bus is handed over by name, so GTK opens without the accessibility bridge.
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) setenv("WOBBLETO_TEST_BUS", bus, 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
    XvfbSession x("1024x768x24");
    if (!x.ok() || !main_loop_open_display()) return 1;
    return RUN_ALL_TESTS();
}
