#include "framework/shell/about_dialog.h"

#include <gtk/gtk.h>

#include "framework/backends/gtk/icon_files.h"

namespace {
constexpr int kIconSize = 48;
constexpr int kPictureStandInWidth = 180, kPictureStandInHeight = 132;
}  // namespace

struct AboutDialog::Native {
    AboutDialogContent content;
    // Null once the dialog is destroyed, whoever destroyed it: its "destroy" handler is the
    // one place that forgets it.
    GtkWidget* dialog = nullptr;
    bool closed = false;

    // The owner hears it once; it may delete us from there, so nothing of ours is used after.
    void tell_closed() {
        if (closed) return;
        closed = true;
        if (content.closed) content.closed();
    }

    // A picture in an event box: clicking it runs the action; the pointer shows a hand.
    GtkWidget* clickable(GdkPixbuf* pixbuf, const std::string& tip, std::function<void()>* action) {
        GtkWidget* box = gtk_event_box_new();
        gtk_widget_add_events(box, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
        GtkWidget* image = gtk_image_new_from_pixbuf(pixbuf);
        g_object_unref(pixbuf);
        gtk_container_add(GTK_CONTAINER(box), image);
        gtk_widget_set_tooltip_text(box, tip.c_str());
        g_signal_connect(box, "button-release-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton* e, gpointer data) {
            auto* run = static_cast<std::function<void()>*>(data);
            if (e->button == 1 && *run) (*run)();
            return TRUE;
        }), action);
        g_signal_connect(box, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer) {
            GdkCursor* hand = gdk_cursor_new_from_name(gtk_widget_get_display(w), "pointer");
            gdk_window_set_cursor(gtk_widget_get_window(w), hand);
            if (hand) g_object_unref(hand);
        }), nullptr);
        return box;
    }
};

AboutDialog::AboutDialog() : native_(std::make_unique<Native>()) {}

AboutDialog::~AboutDialog() {
    // The owner is deleting us: it needs no word of the close.
    native_->closed = true;
    if (native_->dialog) gtk_widget_destroy(native_->dialog);
}

std::unique_ptr<AboutDialog> AboutDialog::open(AboutDialogContent content) {
    if (!gdk_display_get_default()) return nullptr;
    std::unique_ptr<AboutDialog> about(new AboutDialog);
    Native& n = *about->native_;
    n.content = std::move(content);

    n.dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(n.dialog), n.content.title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(n.dialog), FALSE);
    gtk_window_set_position(GTK_WINDOW(n.dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(n.dialog), TRUE);
    GdkPixbuf* window_icon = load_icon_pixbuf(n.content.icon_folder, n.content.icon_id, kIconSize);
    gtk_window_set_icon(GTK_WINDOW(n.dialog), window_icon);
    g_object_unref(window_icon);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 14);
    gtk_container_set_border_width(GTK_CONTAINER(row), 12);
    GdkPixbuf* picture = load_picture_pixbuf(n.content.picture_path, kPictureStandInWidth, kPictureStandInHeight);
    gtk_box_pack_start(GTK_BOX(row), n.clickable(picture, n.content.picture_tip, &n.content.picture_clicked), FALSE,
                       FALSE, 0);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);
    GdkPixbuf* icon = load_icon_pixbuf(n.content.icon_folder, n.content.icon_id, kIconSize);
    GtkWidget* icon_box = n.clickable(icon, n.content.icon_tip, &n.content.icon_clicked);
    gtk_widget_set_halign(icon_box, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(column), icon_box, FALSE, FALSE, 0);
    GtkWidget* label = gtk_label_new(n.content.text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_box_pack_start(GTK_BOX(column), label, FALSE, FALSE, 0);
    gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(row), column, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(n.dialog))), row, TRUE, TRUE, 0);

    GtkWidget* ok = gtk_dialog_add_button(GTK_DIALOG(n.dialog), n.content.ok_label.c_str(), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(n.dialog), GTK_RESPONSE_OK);
    // OK, Esc and the window's close button all answer here, and closing destroys the box
    // (for Esc and the close button GTK destroys it once more after; a second destroy of a
    // widget does nothing new).
    g_signal_connect(n.dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, gint, gpointer) {
        gtk_widget_destroy(GTK_WIDGET(dialog));
    }), nullptr);
    g_signal_connect(n.dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        auto* self = static_cast<Native*>(data);
        self->dialog = nullptr;
        self->tell_closed();
    }), &n);
    gtk_widget_show_all(n.dialog);
    gtk_widget_grab_focus(ok);
    gtk_window_present(GTK_WINDOW(n.dialog));
    return about;
}
