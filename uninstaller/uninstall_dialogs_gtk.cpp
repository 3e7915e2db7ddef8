/*
 * Builds the uninstaller's GTK 3 screens: a borderless gradient window over the work area and
 * modal dialogs stacked on it. open_display must come first; show_backdrop sets the shared
 * backdrop, which later dialogs use as their parent when it exists. make_dialog lays out a
 * fixed-position dialog in dialog units measured from its font, add_button places buttons in it,
 * and run_dialog blocks until a response, then destroys the dialog and flushes pending events. The
 * icon images are loaded on the first call with a non-empty folder and reused for every later
 * dialog.
 */
#include "uninstaller/uninstall_dialogs.h"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>

namespace {

// Null until show_backdrop creates it; dialogs made before then have no parent window.
GtkWidget* backdrop = nullptr;

// Dialog layouts are in dialog units, which follow the dialog's font: 4 horizontal units are
// its average character width, 8 vertical units its line height.
struct DialogUnits {
    // Fallbacks used when the font cannot be measured; with them x(50) is 75 pixels and y(14) is
    // 22.
    int char_width = 6, line_height = 13;
    int x(int u) const { return u * char_width / 4; }
    int y(int u) const { return u * line_height / 8; }
};

DialogUnits units_of(GtkWidget* dialog) {
    DialogUnits units;
    PangoLayout* layout = gtk_widget_create_pango_layout(dialog, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    // The sample holds 52 letters, twice 26, so width / 26 is two average characters; adding 1
    // before halving rounds. A 312-pixel sample gives (12 + 1) / 2 = 6.
    if (width > 0 && height > 0) units = {(width / 26 + 1) / 2, height};
    return units;
}

constexpr int kDialogWidth = 254, kDialogHeight = 90;
constexpr int kButtonWidth = 50, kButtonHeight = 14;
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64};

struct DialogText {
    const char* title;
    const char* line1;
    const char* line2;
};
constexpr DialogText kAskText = {"UnInstall Wobbleto_Alpha", "Are you sure you want to Uninstall", "Wobbleto_Alpha?"};
constexpr DialogText kRemovedText = {"Uninstall Wobbleto_Alpha", "Wobbleto_Alpha has been", "Removed Successfully."};

gboolean draw_gradient(GtkWidget* widget, cairo_t* cr, gpointer) {
    const int right = gtk_widget_get_allocated_width(widget);
    const int bottom = gtk_widget_get_allocated_height(widget);
    const double band = bottom / 256.0;
    // 256 horizontal bands fade from full blue at the top to black at the bottom; at a height of
    // 768 each band is 3 pixels. Bands are cut at truncated edges so they meet without gaps, and
    // one extra column covers the right edge.
    for (int i = 0; i < 256; ++i) {
        const int top = static_cast<int>(band * i), next = static_cast<int>(band * (i + 1));
        cairo_set_source_rgb(cr, 0.0, 0.0, (255 - i) / 255.0);
        cairo_rectangle(cr, 0, top, right + 1, next - top);
        cairo_fill(cr);
    }
    return TRUE;
}

// Icon group 104 is read once, before the removal takes the installation folder away.
struct IconGroup {
    GList* images = nullptr;   // every size, for the window icon
    GdkPixbuf* shown = nullptr;  // the one drawn in the dialog
};

const IconGroup& icon_group(const std::string& folder) {
    // Static, so the first call with a non-empty folder decides the images for the whole run; an
    // empty folder before that returns the empty group without marking it loaded.
    static IconGroup group;
    static bool loaded = false;
    if (loaded || folder.empty()) return group;
    loaded = true;
    for (int size : kIconSizes) {
        std::string path = folder + "/icons/104-" + std::to_string(size) + ".png";
        if (GdkPixbuf* p = gdk_pixbuf_new_from_file(path.c_str(), nullptr)) {
            group.images = g_list_append(group.images, p);
            // Only the 32-pixel image is drawn in the dialog; when that file is missing the dialog
            // shows no picture, though other sizes may still serve as the window icon.
            if (size == 32) group.shown = p;
        }
    }
    if (!group.images)
        std::fprintf(stderr, "uninstaller: no icon images %s/icons/104-*.png; the dialogs have no icon.\n",
                     folder.c_str());
    return group;
}

void respond(GtkButton*, gpointer id) {
    // The button itself is the signal's user data, carrying its dialog and response id as object
    // data.
    GtkWidget* dialog = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(id), "dialog"));
    gtk_dialog_response(GTK_DIALOG(dialog), GPOINTER_TO_INT(g_object_get_data(G_OBJECT(id), "id")));
}

GtkWidget* add_button(GtkWidget* dialog, GtkWidget* fixed, const char* label, int id, int x_units) {
    const DialogUnits units = units_of(dialog);
    GtkWidget* b = gtk_button_new_with_mnemonic(label);
    gtk_widget_set_size_request(b, units.x(kButtonWidth), units.y(kButtonHeight));
    // All buttons share one row, 69 units down, 7 units above the dialog's bottom edge.
    gtk_fixed_put(GTK_FIXED(fixed), b, units.x(x_units), units.y(kDialogHeight - kButtonHeight - 7));
    g_object_set_data(G_OBJECT(b), "dialog", dialog);
    g_object_set_data(G_OBJECT(b), "id", GINT_TO_POINTER(id));
    g_signal_connect(b, "clicked", G_CALLBACK(respond), b);
    return b;
}

// Returns the dialog with its picture and two text lines placed; the fixed container goes out
// through fixed_out so callers can add buttons to it.
GtkWidget* make_dialog(const DialogText& text, const std::string& icon_folder, GtkWidget** fixed_out) {
    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), text.title);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    // Transient for the backdrop so it centres over it and stays above it.
    if (backdrop) gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(backdrop));
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    const IconGroup& icons = icon_group(icon_folder);
    if (icons.images) gtk_window_set_icon_list(GTK_WINDOW(dialog), icons.images);
    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_set_border_width(GTK_CONTAINER(dialog), 0);
    gtk_box_set_spacing(GTK_BOX(content), 0);
    // Units are measured after the dialog exists so they follow its font.
    const DialogUnits units = units_of(dialog);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, units.x(kDialogWidth), units.y(kDialogHeight));
    gtk_box_pack_start(GTK_BOX(content), fixed, TRUE, TRUE, 0);
    if (icons.shown) gtk_fixed_put(GTK_FIXED(fixed), gtk_image_new_from_pixbuf(icons.shown), units.x(10), units.y(12));
    gtk_fixed_put(GTK_FIXED(fixed), gtk_label_new(text.line1), units.x(45), units.y(14));
    gtk_fixed_put(GTK_FIXED(fixed), gtk_label_new(text.line2), units.x(45), units.y(26));
    *fixed_out = fixed;
    return dialog;
}

int run_dialog(GtkWidget* dialog) {
    gtk_widget_show_all(dialog);
    // Blocks in a nested loop; the buttons answer 1 or 2, while Esc and the close box give GTK's
    // negative response codes.
    int answer = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Lets the destroyed window leave the screen before the caller goes on.
    pump_events();
    return answer;
}

void message(GtkMessageType type, const char* title, const std::string& text, const std::string& icon_folder) {
    // The "%s" format shows any '%' in the text literally.
    GtkWidget* dialog = gtk_message_dialog_new(backdrop ? GTK_WINDOW(backdrop) : nullptr, GTK_DIALOG_MODAL, type,
                                               GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    if (GList* images = icon_group(icon_folder).images) gtk_window_set_icon_list(GTK_WINDOW(dialog), images);
    run_dialog(dialog);
}

}  // namespace

bool open_display(int* argc, char*** argv) {
    if (!gtk_init_check(argc, argv)) return false;
    gdk_set_program_class("UnInstallClass");  // after the set-up, which sets its own
    return true;
}

bool show_backdrop() {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    // Falls back to the first monitor when none is marked primary; with no display or monitor
    // there is no backdrop.
    if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return false;
    GdkRectangle area {};
    // The work area comes from _NET_WORKAREA; without it, the monitor's whole geometry.
    gdk_monitor_get_workarea(monitor, &area);
    backdrop = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!backdrop) return false;
    gtk_window_set_title(GTK_WINDOW(backdrop), "UnInstall Saver");
    gtk_window_set_decorated(GTK_WINDOW(backdrop), FALSE);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(backdrop), TRUE);
    gtk_window_move(GTK_WINDOW(backdrop), area.x, area.y);
    gtk_window_set_default_size(GTK_WINDOW(backdrop), area.width, area.height);
    // Both the default size and the size request are set to the work area, so the window is not
    // drawn smaller.
    gtk_widget_set_size_request(backdrop, area.width, area.height);
    gtk_widget_set_app_paintable(backdrop, TRUE);
    g_signal_connect(backdrop, "draw", G_CALLBACK(draw_gradient), nullptr);
    gtk_widget_show(backdrop);
    // Processes the show so that realization can be checked right away.
    pump_events();
    return gtk_widget_get_realized(backdrop);
}

bool ask_to_uninstall(const std::string& icon_folder) {
    GtkWidget* fixed = nullptr;
    GtkWidget* dialog = make_dialog(kAskText, icon_folder, &fixed);
    // With the button width of 50 and 7-unit gaps, UnInstall sits at 140 and Cancel at 197, ending
    // 7 units before the right edge.
    GtkWidget* yes = add_button(dialog, fixed, "_UnInstall", 1, kDialogWidth - 2 * kButtonWidth - 14);
    add_button(dialog, fixed, "Cancel", 2, kDialogWidth - kButtonWidth - 7);
    gtk_widget_set_can_default(yes, TRUE);
    gtk_window_set_default(GTK_WINDOW(dialog), yes);
    gtk_widget_grab_focus(yes);
    // Cancel, Esc and the close box all end it without removing anything.
    return run_dialog(dialog) == 1;
}

void show_removed(const std::string& icon_folder) {
    GtkWidget* fixed = nullptr;
    GtkWidget* dialog = make_dialog(kRemovedText, icon_folder, &fixed);
    // (254 - 50) / 2 = 102 centres the single button.
    GtkWidget* ok = add_button(dialog, fixed, "OK", 1, (kDialogWidth - kButtonWidth) / 2);
    gtk_widget_set_can_default(ok, TRUE);
    gtk_window_set_default(GTK_WINDOW(dialog), ok);
    gtk_widget_grab_focus(ok);
    run_dialog(dialog);
}

void show_left_behind(const std::string& icon_folder, const std::string& report) {
    message(GTK_MESSAGE_WARNING, "Uninstall Wobbleto_Alpha",
            "Wobbleto_Alpha could not be removed completely. What is left, and why:\n\n" + report, icon_folder);
}

// The empty folder means this dialog never loads the icons itself, though it gets them if another
// dialog already did.
void show_refusal(const std::string& text) { message(GTK_MESSAGE_ERROR, "Uninstall Wobbleto_Alpha", text, {}); }

void pump_events() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}
