#include "framework/shell/tray_icon.h"

#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "framework/backends/gtk/icon_files.h"
#include "framework/backends/gtk/session_bus.h"

// GtkStatusIcon is GTK 3's only XEmbed tray client; it is deprecated, not gone.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// An indicator that never makes a tray icon of its own: the XEmbed icon here is the one
// with our click handling, and two icons would show where both kinds of host run.
struct WobIndicator {
    AppIndicator parent;
};
struct WobIndicatorClass {
    AppIndicatorClass parent_class;
};
G_DEFINE_TYPE(WobIndicator, wob_indicator, APP_INDICATOR_TYPE)
void wob_indicator_class_init(WobIndicatorClass* klass) {
    APP_INDICATOR_CLASS(klass)->fallback = nullptr;
    APP_INDICATOR_CLASS(klass)->unfallback = nullptr;
}
void wob_indicator_init(WobIndicator*) {}

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
// The docked window's WM_CLASS, so the user's tools (and tests) can find it.
constexpr const char* kPlugClass = "Wobbleto_Tray";
constexpr const char* kIndicatorId = "Wobbleto";
constexpr int kIndicatorIconSize = 64;

std::string icon_name_in_folder(const std::string& folder, int id) {
    std::string path = icon_file_path(folder, id, kIndicatorIconSize);
    if (path.empty()) return std::to_string(id) + "-" + std::to_string(kIndicatorIconSize);
    path = path.substr(path.rfind('/') + 1);
    return path.substr(0, path.size() - 4);  // without ".png"
}

}  // namespace

struct TrayIcon::Native {
    TrayIcon* owner = nullptr;
    std::string folder, tip;
    TrayIconEvents events;
    // The XEmbed icon, there only while it is offered to a tray.
    GtkStatusIcon* status_icon = nullptr;
    int status_size = 22;
    AppIndicator* indicator = nullptr;
    guint watcher_watch = 0;
    bool watcher_present = false;
    // Whether the session bus told yet if a watcher runs (true without a bus).
    bool watcher_known = true;
    bool shown = true;
    GtkWidget* menu = nullptr;
    struct Item {
        GtkWidget* widget;
        gulong handler;
        bool checkable;
    };
    std::vector<Item> items;

    void update_status_picture() {
        if (!status_icon) return;
        GdkPixbuf* pixbuf = load_icon_pixbuf(folder, owner->icon_id_, status_size);
        gtk_status_icon_set_from_pixbuf(status_icon, pixbuf);
        g_object_unref(pixbuf);
    }

    // The XEmbed icon is made when it is to be offered and dropped when it is withdrawn,
    // never hidden and shown again: a plug hidden, re-made or shown again while the tray is
    // still embedding it leaves GDK counting one map too many (a Gdk-CRITICAL). Where a bus
    // runs it waits for the watcher's answer, so a watcher's host never sees it come and go.
    void update_visibility() {
        const bool via_watcher = watcher_present && indicator;
        const bool offer = shown && !via_watcher && watcher_known;
        if (offer && !status_icon) make_status_icon();
        if (!offer) drop_status_icon();
        if (indicator)
            app_indicator_set_status(indicator, shown && watcher_present ? APP_INDICATOR_STATUS_ACTIVE
                                                                         : APP_INDICATOR_STATUS_PASSIVE);
    }

    // The XEmbed icon, as it is offered: GTK shows a status icon as soon as it is made, so
    // it is made with its picture and named on its window, not re-made for a name.
    void make_status_icon() {
        GdkPixbuf* pixbuf = load_icon_pixbuf(folder, owner->icon_id_, status_size);
        status_icon = gtk_status_icon_new_from_pixbuf(pixbuf);
        g_object_unref(pixbuf);
        name_plug_window();
        gtk_status_icon_set_title(status_icon, "Wobbleto");
        gtk_status_icon_set_tooltip_text(status_icon, tip.c_str());
        // GTK makes a new window for the icon after a tray went away; it is named on docking
        // (not while GTK re-makes it: asking for its window then would realize it early).
        g_signal_connect(status_icon, "notify::embedded", G_CALLBACK(+[](GtkStatusIcon* icon, GParamSpec*, gpointer data) {
            if (gtk_status_icon_is_embedded(icon)) static_cast<Native*>(data)->name_plug_window();
        }), this);
        g_signal_connect(status_icon, "size-changed", G_CALLBACK(+[](GtkStatusIcon*, gint size, gpointer data) {
            auto* self = static_cast<Native*>(data);
            if (size <= 0) return gboolean(FALSE);
            self->status_size = size;
            self->update_status_picture();
            return gboolean(TRUE);
        }), this);
        g_signal_connect(status_icon, "button-press-event", G_CALLBACK(+[](GtkStatusIcon*, GdkEventButton* e, gpointer data) {
            auto* self = static_cast<Native*>(data);
            if (e->button == 1 && e->type == GDK_2BUTTON_PRESS && self->events.left_double_click)
                self->events.left_double_click();
            // A single left click does nothing; the menu waits for the right button's release.
            return gboolean(e->button == 1 || e->button == 3);
        }), this);
        g_signal_connect(status_icon, "button-release-event", G_CALLBACK(+[](GtkStatusIcon*, GdkEventButton* e, gpointer data) {
            auto* self = static_cast<Native*>(data);
            if (e->button == 3 && self->events.right_button_up) self->events.right_button_up();
            return gboolean(e->button == 1 || e->button == 3);
        }), this);
    }

    void drop_status_icon() {
        if (!status_icon) return;
        g_object_unref(status_icon);
        status_icon = nullptr;
    }

    // On the window itself: gtk_status_icon_set_name would unrealize and show the plug again.
    void name_plug_window() {
        GdkDisplay* display = gdk_display_get_default();
        if (!status_icon || !display || !GDK_IS_X11_DISPLAY(display)) return;
        const Window plug = gtk_status_icon_get_x11_window_id(status_icon);
        if (!plug) return;
        XClassHint hint{const_cast<char*>(kPlugClass), const_cast<char*>(kPlugClass)};
        XSetClassHint(GDK_DISPLAY_XDISPLAY(display), plug, &hint);
    }

    void build_menu(const std::vector<TrayMenuEntry>& entries) {
        menu = gtk_menu_new();
        g_object_ref_sink(menu);
        for (const TrayMenuEntry& e : entries) {
            GtkWidget* w = e.checkable ? gtk_check_menu_item_new_with_label(e.label) : gtk_menu_item_new_with_label(e.label);
            if (e.is_default) {
                gchar* markup = g_markup_printf_escaped("<b>%s</b>", e.label);
                gtk_label_set_markup(GTK_LABEL(gtk_bin_get_child(GTK_BIN(w))), markup);
                g_free(markup);
            }
            g_object_set_data(G_OBJECT(w), "wob-command", GINT_TO_POINTER(e.command));
            gulong handler = g_signal_connect(w, "activate", G_CALLBACK(+[](GtkMenuItem* item, gpointer data) {
                auto* self = static_cast<Native*>(data);
                const int command = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "wob-command"));
                if (self->events.menu_command) self->events.menu_command(command);
            }), this);
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
            items.push_back({w, handler, e.checkable});
        }
        gtk_widget_show_all(menu);
    }

    void apply_menu_state() {
        if (!events.menu_state) return;
        const std::vector<TrayMenuEntry> entries = events.menu_state();
        if (!menu) build_menu(entries);
        for (size_t i = 0; i < entries.size() && i < items.size(); ++i) {
            const Item& item = items[i];
            // Setting a tick activates the item; that is not the user's choice.
            g_signal_handler_block(item.widget, item.handler);
            if (item.checkable) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item.widget), entries[i].checked);
            gtk_widget_set_sensitive(item.widget, entries[i].enabled);
            g_signal_handler_unblock(item.widget, item.handler);
        }
    }

    void make_indicator() {
        apply_menu_state();
        const std::string name = icon_name_in_folder(folder, owner->icon_id_);
        indicator = APP_INDICATOR(g_object_new(wob_indicator_get_type(), "id", kIndicatorId, "category",
                                               "ApplicationStatus", "icon-name", name.c_str(), "icon-theme-path",
                                               folder.c_str(), nullptr));
        app_indicator_set_title(indicator, tip.c_str());
        if (menu) app_indicator_set_menu(indicator, GTK_MENU(menu));
    }
};


TrayIcon::TrayIcon() : native_(std::make_unique<Native>()) {}

TrayIcon::~TrayIcon() {
    if (native_->watcher_watch) g_bus_unwatch_name(native_->watcher_watch);
    if (native_->indicator) {
        app_indicator_set_status(native_->indicator, APP_INDICATOR_STATUS_PASSIVE);
        g_object_unref(native_->indicator);
    }
    native_->drop_status_icon();
    if (native_->menu) {
        gtk_widget_destroy(native_->menu);
        g_object_unref(native_->menu);
    }
}

std::unique_ptr<TrayIcon> TrayIcon::create(const std::string& icon_folder, int icon_id, const std::string& tip,
                                           TrayIconEvents events) {
    if (!gdk_display_get_default()) return nullptr;
    std::unique_ptr<TrayIcon> icon(new TrayIcon);
    Native& n = *icon->native_;
    n.owner = icon.get();
    n.folder = icon_folder;
    n.tip = tip;
    n.events = std::move(events);
    icon->icon_id_ = icon_id;

    if (session_bus_available()) {
        n.watcher_known = false;
        n.watcher_watch = g_bus_watch_name(
            G_BUS_TYPE_SESSION, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
            +[](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
                auto* self = static_cast<Native*>(data);
                self->watcher_present = self->watcher_known = true;
                if (!self->indicator) self->make_indicator();
                self->update_visibility();
            },
            +[](GDBusConnection*, const gchar*, gpointer data) {
                auto* self = static_cast<Native*>(data);
                self->watcher_present = false;
                self->watcher_known = true;
                self->update_visibility();
            },
            &n, nullptr);
    }
    n.update_visibility();
    return icon;
}

void TrayIcon::set_icon(int icon_id) {
    if (icon_id == icon_id_) return;
    icon_id_ = icon_id;
    native_->update_status_picture();
    if (native_->indicator) {
        const std::string name = icon_name_in_folder(native_->folder, icon_id);
        app_indicator_set_icon_full(native_->indicator, name.c_str(), native_->tip.c_str());
    }
}

void TrayIcon::set_tip(const std::string& tip) {
    native_->tip = tip;
    if (native_->status_icon) gtk_status_icon_set_tooltip_text(native_->status_icon, tip.c_str());
    if (native_->indicator) app_indicator_set_title(native_->indicator, tip.c_str());
}

void TrayIcon::set_shown(bool shown) {
    native_->shown = shown;
    native_->update_visibility();
}

void TrayIcon::popup_menu() {
    native_->apply_menu_state();
    if (!native_->menu) return;
    GdkEvent* event = gtk_get_current_event();
    gtk_menu_popup_at_pointer(GTK_MENU(native_->menu), event);
    if (event) gdk_event_free(event);
}

void TrayIcon::refresh_menu() { native_->apply_menu_state(); }

bool TrayIcon::tray_host_present() const {
    if (native_->watcher_present) return true;
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
    return XGetSelectionOwner(x, XInternAtom(x, name.c_str(), False)) != None;
}

void TrayIcon::offer_again() {
    if (!native_->status_icon) return;  // not offered to an XEmbed tray now
    native_->drop_status_icon();
    native_->make_status_icon();
}

bool TrayIcon::registered_with_watcher() const { return native_->watcher_present && native_->indicator; }

bool TrayIcon::embedded_in_tray() const {
    return native_->status_icon && gtk_status_icon_is_embedded(native_->status_icon);
}

bool TrayIcon::docked() const { return registered_with_watcher() || embedded_in_tray(); }

TrayIconGeometry TrayIcon::geometry() const {
    GdkRectangle area{};
    if (!embedded_in_tray() || !gtk_status_icon_get_geometry(native_->status_icon, nullptr, &area, nullptr)) return {};
    return {area.x, area.y, area.width, area.height};
}
