// A minimal StatusNotifierWatcher for the tests: owns the watcher's name, accepts one item,
// then reads the item's id and its exported menu and prints them:
//   item <bus name> <object path>
//   id <Id>
//   label <text>      (one line per menu entry, in order)
// then, choosing entries through the menu as a host does when the user clicks them:
//   running                 "Wobbleto ON" became ticked
//   interface hidden        after "User Interface": its tick went
//   interface shown         after "User Interface" again: its tick came back after the fade
// It exits 0 once it has printed the menu, 1 when nothing registers within 30 s.
#include <gio/gio.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kIntrospection =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
    "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
    "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
    "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "<property name='ProtocolVersion' type='i' access='read'/>"
    "<signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>"
    "<signal name='StatusNotifierHostRegistered'/>"
    "</interface></node>";

GMainLoop* loop = nullptr;

struct Entry {
    gint32 id;
    std::string label;
    gint32 toggle_state;
};
int exit_code = 1;
std::string item_name, item_path;

GVariant* item_property(GDBusConnection* bus, const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(bus, item_name.c_str(), item_path.c_str(),
                                                  "org.freedesktop.DBus.Properties", "Get",
                                                  g_variant_new("(ss)", "org.kde.StatusNotifierItem", name),
                                                  G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!reply) return nullptr;
    GVariant* boxed = nullptr;
    g_variant_get(reply, "(v)", &boxed);
    g_variant_unref(reply);
    return boxed;
}

// Layout items are (ia{sv}av); children are variants holding the same.
void collect_entries(GVariant* item, std::vector<Entry>* out) {
    gint32 id = 0;
    GVariant* props = nullptr;
    GVariant* children = nullptr;
    g_variant_get(item, "(i@a{sv}@av)", &id, &props, &children);
    const gchar* label = nullptr;
    gboolean visible = TRUE;
    g_variant_lookup(props, "visible", "b", &visible);
    gint32 toggle = -1;
    g_variant_lookup(props, "toggle-state", "i", &toggle);
    if (g_variant_lookup(props, "label", "&s", &label) && visible) out->push_back({id, label, toggle});
    GVariantIter iter;
    g_variant_iter_init(&iter, children);
    while (GVariant* child = g_variant_iter_next_value(&iter)) {
        GVariant* inner = g_variant_get_variant(child);
        collect_entries(inner, out);
        g_variant_unref(inner);
        g_variant_unref(child);
    }
    g_variant_unref(props);
    g_variant_unref(children);
}

std::vector<Entry> menu_entries(GDBusConnection* bus, const std::string& path) {
    std::vector<Entry> entries;
    GVariant* layout = g_dbus_connection_call_sync(
        bus, item_name.c_str(), path.c_str(), "com.canonical.dbusmenu", "GetLayout",
        g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), G_VARIANT_TYPE("(u(ia{sv}av))"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!layout) return entries;
    guint32 revision = 0;
    GVariant* root = nullptr;
    g_variant_get(layout, "(u@(ia{sv}av))", &revision, &root);
    collect_entries(root, &entries);
    g_variant_unref(root);
    g_variant_unref(layout);
    return entries;
}

// Polls the menu until the entry's tick is as asked (15 s at most).
bool wait_for_tick(GDBusConnection* bus, const std::string& path, const std::string& label, int state) {
    for (int i = 0; i < 150; ++i) {
        for (const Entry& e : menu_entries(bus, path))
            if (e.label == label && e.toggle_state == state) return true;
        g_usleep(100000);
    }
    return false;
}

void click(GDBusConnection* bus, const std::string& path, gint32 id) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, item_name.c_str(), path.c_str(), "com.canonical.dbusmenu", "Event",
        g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, nullptr);
    if (reply) g_variant_unref(reply);
}

gboolean inspect_item(gpointer data) {
    auto* bus = static_cast<GDBusConnection*>(data);
    std::printf("item %s %s\n", item_name.c_str(), item_path.c_str());
    if (GVariant* id = item_property(bus, "Id")) {
        std::printf("id %s\n", g_variant_get_string(id, nullptr));
        g_variant_unref(id);
    }
    GVariant* menu = item_property(bus, "Menu");
    if (menu) {
        const std::string path = g_variant_get_string(menu, nullptr);
        g_variant_unref(menu);
        std::vector<Entry> entries = menu_entries(bus, path);
        for (const Entry& e : entries) std::printf("label %s\n", e.label.c_str());
        std::fflush(stdout);
        // Menu 130's four entries and the two switches of the kept settings.
        if (entries.size() == 6 && wait_for_tick(bus, path, "Wobbleto ON", 1)) {
            std::printf("running\n");
            click(bus, path, entries[1].id);
            if (wait_for_tick(bus, path, "User Interface", 0)) {
                std::printf("interface hidden\n");
                click(bus, path, entries[1].id);
                if (wait_for_tick(bus, path, "User Interface", 1)) std::printf("interface shown\n");

            }
        }
        exit_code = 0;
    }
    std::fflush(stdout);
    g_main_loop_quit(loop);
    return G_SOURCE_REMOVE;
}

void on_call(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
        const gchar* service = nullptr;
        g_variant_get(parameters, "(&s)", &service);
        // The item names either its object path (on the caller's connection) or a bus name.
        item_name = service[0] == '/' ? sender : service;
        item_path = service[0] == '/' ? service : "/StatusNotifierItem";
        g_dbus_method_invocation_return_value(invocation, nullptr);
        g_dbus_connection_emit_signal(bus, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                      "StatusNotifierItemRegistered",
                                      g_variant_new("(s)", (item_name + item_path).c_str()), nullptr);
        // Let the item finish exporting its menu before asking for it.
        g_timeout_add(500, inspect_item, bus);
        return;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**, gpointer) {
    if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
    if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
    const gchar* none[] = {nullptr};
    return g_variant_new_strv(none, 0);
}

}  // namespace

int main() {
    loop = g_main_loop_new(nullptr, FALSE);
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return 2;
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = {on_call, on_get, nullptr, {}};
    g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", info->interfaces[0], &vtable, nullptr, nullptr,
                                      nullptr);
    g_bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
                                 [](GDBusConnection*, const gchar*, gpointer) {
                                     std::printf("ready\n");
                                     std::fflush(stdout);
                                 },
                                 nullptr, nullptr, nullptr);
    g_timeout_add_seconds(30, [](gpointer) {
        g_main_loop_quit(loop);
        return G_SOURCE_REMOVE;
    }, nullptr);
    g_main_loop_run(loop);
    g_dbus_node_info_unref(info);
    g_object_unref(bus);
    return exit_code;
}
