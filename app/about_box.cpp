/*
 * Opens the About dialog at most once at a time. The box object is made on first use and kept in
 * the shared record, and its earlier dialog is dropped before a new one opens. The content's
 * callbacks open the help page or clear about_open when the dialog closes.
 */
#include "app/about_box.h"

#include "app/app_state.h"
#include "framework/shell/about_dialog.h"
#include "framework/system/help_page.h"

AboutBox::~AboutBox() = default;

void show_about_box(App_State_Record& s) {
    if (s.about_open) return;
    if (!s.about_box) s.about_box = new AboutBox;
    // What is left of the previous box (its window went when it closed) goes first.
    s.about_box->dialog.reset();
    AboutDialogContent content;
    content.title = kAboutTitle;
    content.picture_path = kAboutPicture;
    content.icon_folder = "icons";
    content.icon_id = 107;
    content.text = kAboutText;
    content.picture_tip = kAboutLinkTip;
    content.icon_tip = kAboutLinkTip;
    content.picture_clicked = [] { open_help_page(); };
    content.icon_clicked = [] { open_help_page(); };
    content.closed = [&s] { s.about_open = 0; };
    s.about_box->dialog = AboutDialog::open(std::move(content));
    // about_open is set only when open returned a dialog, so a failed open lets the next call try
    // again.
    if (s.about_box->dialog) s.about_open = 1;
}

void close_about_box(App_State_Record& s) {
    delete s.about_box;
    s.about_box = nullptr;
    s.about_open = 0;
}
