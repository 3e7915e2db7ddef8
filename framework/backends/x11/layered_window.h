// A borderless window that stays above the others, has no taskbar entry and shows an image
// with white as its colour key: white pixels are cut out of both what is seen and what is
// clicked (the window's bounding and input shapes). A whole-window alpha fades it under a
// compositor; without one it shows at full opacity.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/windows/colour_key_shape.h"
#include "framework/backends/x11/x11_display.h"

struct LayeredWindowConfig {
    const char* class_name = "";
    const char* title = "";
    int x = 0, y = 0, width = 1, height = 1;
};

// Why the display cannot hold layered windows (no SHAPE extension, no 24-bit true-colour
// visual); empty when it can.
std::string layered_window_unsupported_reason(X11Display& display);

class LayeredWindow {
public:
    // Created hidden, fully cut out (nothing to see or click), alpha 0. Null on failure.
    static std::unique_ptr<LayeredWindow> create(X11Display& display, const LayeredWindowConfig& config);
    virtual ~LayeredWindow();
    LayeredWindow(const LayeredWindow&) = delete;
    LayeredWindow& operator=(const LayeredWindow&) = delete;

    unsigned long id() const { return window_; }
    // Moves the window where it moved; the first placement shows it on top.
    void place(int x, int y);
    // 0 transparent .. 255 opaque; only a change reaches the server.
    void set_alpha(std::uint8_t alpha);
    // Shows the image (32-bit B, G, R, X, top row first, width apart): the non-white pixels
    // become the window's shape.
    void present(const std::uint32_t* pixels, int width, int height);
    // Paints the last image again (after an exposure).
    void repaint();
    // The image the window shows, width pixels apart, for drawing a frame in place: present()
    // of these pixels puts them with no copy. Null when the server's rows are laid out otherwise.
    std::uint32_t* image_pixels();

    // For the benchmark and tests: whether MIT-SHM paints, the shape's rectangles.
    bool uses_shared_memory() const;
    std::size_t shape_rectangle_count() const { return shape_.size(); }

private:
    struct Native;
    LayeredWindow() = default;
    using Box = KeyBox;  // the drawn part of an image: the box around its non-white pixels
    void update_shape(const std::uint32_t* pixels, int width, const Box& box);

    X11Display* display_ = nullptr;
    unsigned long window_ = 0;
    int width_ = 0, height_ = 0;
    int alpha_ = -1;
    bool mapped_ = false;
    int x_ = 0, y_ = 0;
    std::vector<ShapeRect> shape_, next_shape_;
    Box drawn_;                 // the last frame's drawn box
    Box painted_;               // what the last present put; an exposure puts it again
    std::unique_ptr<Native> native_;
};
