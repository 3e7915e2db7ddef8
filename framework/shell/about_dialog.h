// The About box: a picture and an icon that open web addresses when clicked, a line of
// text and a default OK button; Esc and the close button close it like OK.
#pragma once

#include <functional>
#include <memory>
#include <string>

struct AboutDialogContent {
    std::string title;
    std::string picture_path;  // the large picture
    std::string icon_folder;   // <folder>/<icon_id>-<size>.png
    int icon_id = 0;
    std::string text;
    std::string ok_label = "OK";
    std::string picture_tip, icon_tip;
    std::function<void()> picture_clicked, icon_clicked;
    std::function<void()> closed;  // once; the owner may destroy the dialog from here
};

class AboutDialog {
public:
    // Shows the dialog at once (needs an open display); null without one.
    static std::unique_ptr<AboutDialog> open(AboutDialogContent content);
    virtual ~AboutDialog();
    AboutDialog(const AboutDialog&) = delete;
    AboutDialog& operator=(const AboutDialog&) = delete;

private:
    struct Native;
    AboutDialog();
    std::unique_ptr<Native> native_;
};
