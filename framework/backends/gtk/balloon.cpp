/*
 * Shows a tray notification, through the desktop's notification server on the session bus or as a
 * popup window of its own placed near the tray icon. show_balloon tries the bus first and falls
 * back to show_balloon_window when no bus is reachable or the Notify call fails. Both paths carry
 * the content, the icon position and the done callback in a heap Pending, which is deleted after
 * done runs. In the window path, finish_window is the one exit, reached by a click or by the
 * timeout.
 */
#include "framework/shell/balloon.h"

#include <gtk/gtk.h>

#include "framework/backends/gtk/icon_files.h"
#include "framework/backends/gtk/session_bus.h"

namespace {

constexpr int kBalloonIconSize = 32;
constexpr int kScreenMargin = 12;

// Only the callbacks that receive it hold it; window and timer stay empty on the bus path.
struct Pending {
    BalloonContent content;
    TrayIconGeometry near_icon;
    std::function<void()> done;
    GtkWidget* window = nullptr;
    guint timer = 0;
};

// Removes a pending timer first so that it cannot fire on the freed record, then destroys the
// window, runs done and frees the record.
void finish_window(Pending* p) {
    if (p->timer) g_source_remove(p->timer);
    p->timer = 0;
    gtk_widget_destroy(p->window);
    if (p->done) p->done();
    delete p;
}

// Above the icon when it sits in the lower half of the screen, else below; at the screen's
// lower right when the host does not say where the icon is.
void place_near(GtkWidget* window, const TrayIconGeometry& icon, GtkRequisition size) {
    GdkDisplay* display = gtk_widget_get_display(window);
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    // Work area used only when no monitor is found.
    GdkRectangle screen{0, 0, 1024, 768};
    if (monitor) gdk_monitor_get_workarea(monitor, &screen);
    // Example: a 1920x1080 work area at 0,0 and a 300x80 balloon give x = 1608 and y = 988.
    int x = screen.x + screen.width - size.width - kScreenMargin;
    int y = screen.y + screen.height - size.height - kScreenMargin;
    if (icon.width > 0) {
        // Example: an icon at 1800,1056 sized 24x24 gives x = 1800 + 12 - 300 + 24 = 1536. Since
        // 1056 > 540, y = 1056 - 80 - 4 = 972.
        x = icon.x + icon.width / 2 - size.width + 24;
        y = icon.y > screen.y + screen.height / 2 ? icon.y - size.height - 4 : icon.y + icon.height + 4;
    }
    // Keeps the whole balloon inside the work area.
    x = CLAMP(x, screen.x, screen.x + screen.width - size.width);
    y = CLAMP(y, screen.y, screen.y + screen.height - size.height);
    gtk_window_move(GTK_WINDOW(window), x, y);
}

}  // namespace

void show_balloon_window(const BalloonContent& content, const TrayIconGeometry& near_icon, std::function<void()> done) {
    auto* p = new Pending{content, near_icon, std::move(done)};
    p->window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_title(GTK_WINDOW(p->window), content.title.c_str());
    gtk_window_set_type_hint(GTK_WINDOW(p->window), GDK_WINDOW_TYPE_HINT_NOTIFICATION);
    GtkWidget* frame = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_OUT);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
    gtk_container_set_border_width(GTK_CONTAINER(row), 10);
    GdkPixbuf* icon = load_icon_pixbuf(content.icon_folder, content.icon_id, kBalloonIconSize);
    GtkWidget* image = gtk_image_new_from_pixbuf(icon);
    // The image holds its own reference, so the one returned by load_icon_pixbuf is dropped here.
    g_object_unref(icon);
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    GtkWidget* title = gtk_label_new(nullptr);
    // Escaped so that markup characters in the title show literally.
    gchar* markup = g_markup_printf_escaped("<b>%s</b>", content.title.c_str());
    gtk_label_set_markup(GTK_LABEL(title), markup);
    g_free(markup);
    gtk_label_set_xalign(GTK_LABEL(title), 0.0f);
    GtkWidget* text = gtk_label_new(content.text.c_str());
    gtk_label_set_xalign(GTK_LABEL(text), 0.0f);
    // The text comes in lines of its own; wrapping them again would strand their last words.
    gtk_label_set_line_wrap(GTK_LABEL(text), FALSE);
    gtk_box_pack_start(GTK_BOX(column), title, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), text, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), column, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(frame), row);
    gtk_container_add(GTK_CONTAINER(p->window), frame);
    // A popup window gets no button events unless it asks for them.
    gtk_widget_add_events(p->window, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(p->window, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) {
        finish_window(static_cast<Pending*>(data));
        return TRUE;
    }), p);
    // Only the contents are shown here, so the window can be measured and placed before it appears
    // itself.
    gtk_widget_show_all(frame);
    GtkRequisition size{};
    gtk_widget_get_preferred_size(p->window, nullptr, &size);
    place_near(p->window, near_icon, size);
    // Wrapped text may end up taller than first asked: place it again at its real size.
    g_signal_connect(p->window, "size-allocate", G_CALLBACK(+[](GtkWidget* w, GdkRectangle* a, gpointer data) {
        place_near(w, static_cast<Pending*>(data)->near_icon, GtkRequisition{a->width, a->height});
    }), p);
    // Shown after placing, so it never appears first at a default position.
    gtk_widget_show(p->window);
    p->timer = g_timeout_add(static_cast<guint>(content.timeout_ms), +[](gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        // Cleared before finish_window, which would otherwise remove the very source being
        // dispatched; returning G_SOURCE_REMOVE ends that source instead.
        pending->timer = 0;
        finish_window(pending);
        return G_SOURCE_REMOVE;
    }, p);
}

void show_balloon(const BalloonContent& content, const TrayIconGeometry& near_icon, std::function<void()> done) {
    // Connects only to a bus that already exists; any error is ignored and a null connection leads
    // to the window.
    GDBusConnection* bus = session_bus_available() ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
    if (!bus) {
        show_balloon_window(content, near_icon, std::move(done));
        return;
    }
    // The stored icon file nearest 64 pixels, or empty when there is none.
    const std::string icon_path = icon_file_path(content.icon_folder, content.icon_id, 64);
    GVariantBuilder actions, hints;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // The Notify arguments: application name, 0 to replace no earlier notification, icon, summary,
    // body, no actions, no hints, and the expiry in milliseconds.
    GVariant* args = g_variant_new("(susssasa{sv}i)", "Wobbleto", 0u, icon_path.c_str(), content.title.c_str(),
                                   content.text.c_str(), &actions, &hints, content.timeout_ms);
    // Carries the content and done into the reply callback; no window is made on this path.
    auto* p = new Pending{content, near_icon, std::move(done)};
    // A server may be started on demand by the bus; no answer means our own window.
    g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", "Notify", args, G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                           +[](GObject* source, GAsyncResult* result, gpointer data) {
                               auto* pending = static_cast<Pending*>(data);
                               // Any error, including no reply within the 5000 ms call timeout,
                               // gives null, and the reason is discarded.
                               GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                               if (!reply) {
                                   // done is moved out before the record is deleted.
                                   show_balloon_window(pending->content, pending->near_icon, std::move(pending->done));
                                   delete pending;
                                   return;
                               }
                               g_variant_unref(reply);
                               // No close signal is listened for, so done runs once the expiry has
                               // passed; the notification id in the reply is not kept.
                               g_timeout_add(static_cast<guint>(pending->content.timeout_ms), +[](gpointer d) {
                                   auto* shown = static_cast<Pending*>(d);
                                   if (shown->done) shown->done();
                                   delete shown;
                                   return G_SOURCE_REMOVE;
                               }, pending);
                           },
                           p);
    g_object_unref(bus);
}
