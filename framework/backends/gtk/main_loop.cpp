/*
 * Runs the program on GLib's default main context, using one lazily made GMainLoop and a display
 * opened once through GTK. Each fd or timer source keeps its std::function in a heap Callback,
 * which GLib frees when the source goes away.
 */
#include "framework/shell/main_loop.h"

#include "framework/backends/gtk/session_bus.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <glib-unix.h>

namespace {

// Made on first use, on the default context, and not yet running.
GMainLoop* loop() {
    static GMainLoop* l = g_main_loop_new(nullptr, FALSE);
    return l;
}

// Stays false after a failed open, so a later call tries again.
bool display_open = false;

struct Callback {
    std::function<bool()> on_fire;
};

// A false result from on_fire ends the source.
gboolean fire(gpointer data) {
    return static_cast<Callback*>(data)->on_fire() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// Destroy notify of each source; it runs whether the source ended itself or was removed.
void destroy_callback(gpointer data) { delete static_cast<Callback*>(data); }

// Always continues; only main_loop_remove ends an fd watch.
gboolean fd_ready(gint, GIOCondition, gpointer data) {
    static_cast<Callback*>(data)->on_fire();
    return G_SOURCE_CONTINUE;
}

}  // namespace

bool main_loop_open_display() {
    if (display_open) return true;
    // The program's class names its windows (the docked icon's WM_CLASS among them).
    g_set_prgname("Wobbleto_Alpha");
    // Without a session bus the accessibility bridge would start one (dbus-launch) and an
    // accessibility bus that outlive the program.
    if (!session_bus_available()) g_setenv("NO_AT_BRIDGE", "1", FALSE);
    display_open = gtk_init_check(nullptr, nullptr);
    if (display_open) gdk_set_program_class("Wobbleto");
    return display_open;
}

bool main_loop_has_display() { return display_open; }

// An X11 Display pointer, or null when no display is open or GDK runs on another backend.
void* main_loop_native_display() {
    GdkDisplay* display = display_open ? gdk_display_get_default() : nullptr;
    if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    return gdk_x11_display_get_xdisplay(display);
}

void main_loop_run() {
    g_main_loop_run(loop());
}

void main_loop_quit() {
    g_main_loop_quit(loop());
}

LoopSourceId main_loop_watch_readable(int fd, std::function<void()> on_readable) {
    auto* cb = new Callback{[f = std::move(on_readable)] {
        f();
        return true;
    }};
    return g_unix_fd_add_full(G_PRIORITY_DEFAULT, fd, G_IO_IN, fd_ready, cb, destroy_callback);
}

LoopSourceId main_loop_add_timeout_ms(unsigned milliseconds, std::function<bool()> on_timeout) {
    return g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, fire, new Callback{std::move(on_timeout)},
                              destroy_callback);
}

// Whole seconds, which lets GLib batch this wakeup with others.
LoopSourceId main_loop_add_timeout_seconds(unsigned seconds, std::function<bool()> on_timeout) {
    return g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, seconds, fire, new Callback{std::move(on_timeout)},
                                      destroy_callback);
}

void main_loop_remove(LoopSourceId id) {
    // 0 is never a GLib source id. The id is looked up first, so removing a source that has
    // already finished does nothing.
    if (id == 0) return;
    if (GSource* source = g_main_context_find_source_by_id(nullptr, id)) g_source_destroy(source);
}
