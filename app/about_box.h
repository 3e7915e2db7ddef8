// The About box ("About VonziWorks"): the maker's picture and the program's icon, each
// opening one of the maker's web sites, the maker's name with the year, and OK.
#pragma once

#include <memory>

struct App_State_Record;
class AboutDialog;

// The maker's sites: reserved example domains until the project has addresses of its own.
constexpr const char* kMakerSiteAddress = "https://www.example.com/";
constexpr const char* kSecondSiteAddress = "https://www.example.org/";
constexpr const char* kAboutTitle = "About VonziWorks";
constexpr const char* kAboutText = "VonziWorks\n\302\251 2026 Vonzi Rovazar Toys";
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
