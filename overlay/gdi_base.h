// One layered widget window of the overlay, showing a PNG image with per-pixel alpha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/formats/img_decoder.h"
#include "framework/windows/widget_window.h"

class GDI_BASE {
public:
    // The class name and title are "GDI_%3.3d" of the ID unless one is given.
    GDI_BASE(int id, const char* image_file, const char* class_name = nullptr);
    virtual ~GDI_BASE();
    GDI_BASE(const GDI_BASE&) = delete;
    GDI_BASE& operator=(const GDI_BASE&) = delete;

    // Makes the window (owned by owner) and loads the image into it, drawn with alpha 0.
    // A missing or unreadable image leaves the widget invisible, said once on stderr.
    void Create(const WidgetWindowMaker& make_window, ImgDecoder* decoder, unsigned long owner);
    // Shows the image at the widget's position with the alpha (0 hides it).
    void Draw(std::uint8_t alpha);
    // Moves the window, keeping its alpha.
    void MoveTo(int new_x, int new_y);

    bool Shown() const { return loaded && window != nullptr; }
    // False once the window has lost the pointer it captured at the press (hidden, unmapped,
    // taken back): the release will not come here.
    bool HoldsPointer() const { return window && window->HoldsPointer(); }
    float CentreX() const { return static_cast<float>(x) + width * 0.5f; }
    float CentreY() const { return static_cast<float>(y) + height * 0.5f; }
    unsigned long Handle() const { return window ? window->id() : 0; }

    int id;
    std::string class_name;
    std::string image_file;
    WidgetWindowPtr window;
    ImgDecoder* decoder = nullptr;  // shared, from UI_Components
    ImgDIB* image = nullptr;  // only while it is read and handed to the window
    ImgBitmap* bitmap = nullptr;
    bool loaded = false;           // the window has the image
    std::size_t image_bytes = 0;   // of the decoded image the window was given
    int width = 20, height = 20;
    int x = 200, y = 200;
    int pressed = 0;
    std::uint8_t alpha = 0;  // as last drawn

private:
    void LoadImage();
};

// Premultiplies B, G, R, A pixels in place: each colour becomes colour * alpha / 255, rounded down.
void premultiply_pixels(std::uint8_t* pixels, std::size_t pixel_count);
