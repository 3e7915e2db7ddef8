// The About box ("About VonziWorks"): the maker's picture and the program's icon, each
// opening the installed help page, the maker's name with the year, the program's name and
// version, and OK.
#pragma once

#include <memory>

struct App_State_Record;
class AboutDialog;

// The pictures open the help page of the installation folder; their tip says so.
constexpr const char* kAboutLinkTip = "Wobbleto_Alpha help (opens in your web browser)";
constexpr const char* kAboutTitle = "About VonziWorks";
constexpr const char* kAboutText = "VonziWorks\n\302\251 2026 Vonzi Rovazar Toys\nWobbleto_Alpha " WOBBLETO_VERSION;
constexpr const char* kAboutPicture = "icons/bitmap-133.png";

class AboutBox {
public:
    virtual ~AboutBox();
    std::unique_ptr<AboutDialog> dialog;
};

// Shows the box unless one is open (about_open); without a display nothing opens.
void show_about_box(App_State_Record& s);
// Closes an open box (at Exit).
void close_about_box(App_State_Record& s);
