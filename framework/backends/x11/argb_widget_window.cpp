#include "framework/backends/x11/argb_widget_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/windows/alpha_shape.h"
#include "framework/backends/x11/argb_widget_group.h"
#include "framework/backends/x11/window_manager_hints.h"
#include "framework/backends/x11/x11_display_record.h"

namespace {

// Without a compositor only pixels this opaque are shown (and clicked).
constexpr std::uint8_t kCutOutAlpha = 128;

std::atomic<bool> fallback_reported{false};
std::atomic<bool> visual_failure_reported{false};

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

void set_hints(Display* d, Window w, const WidgetWindowConfig& c) {
    set_window_manager_hints(d, w, c.class_name.c_str(), c.class_name.c_str());
    if (c.owner) XSetTransientForHint(d, w, c.owner);
}

void set_shape(Display* d, Window w, int kind, const std::vector<ShapeRect>& shape) {
    static_assert(sizeof(XRectangle) == sizeof(ShapeRect), "XRectangle is four shorts");
    std::vector<XRectangle> xr(shape.size());
    for (std::size_t i = 0; i < shape.size(); ++i)
        xr[i] = XRectangle{shape[i].x, shape[i].y, static_cast<unsigned short>(shape[i].width),
                           static_cast<unsigned short>(shape[i].height)};
    XShapeCombineRectangles(d, w, kind, 0, 0, xr.data(), static_cast<int>(xr.size()), ShapeSet, YXBanded);
}

class ArgbWidgetWindow final : public WidgetWindow, private ArgbWidgetGroup::Member {
public:
    ArgbWidgetWindow(Display* d, Window w, Colormap colormap, Visual* visual, bool composited, unsigned long stack_below,
                     const WidgetWindowConfig& c, std::shared_ptr<ArgbWidgetGroup> group)
        : d_(d), window_(w), colormap_(colormap), visual_(visual), composited_(composited),
          stack_below_(stack_below), x_(c.x), y_(c.y), group_(std::move(group)) {
        if (group_) group_->add(this);
    }

    ~ArgbWidgetWindow() override {
        if (group_) group_->remove(this);
        if (captured_) XUngrabPointer(d_, CurrentTime);
        // X destroys windows at once: nothing to wait for.
        XDestroyWindow(d_, window_);
        XFreeColormap(d_, colormap_);
        XFlush(d_);
    }

    unsigned long id() const override { return window_; }

    void SetImage(const std::uint32_t* pixels, int width, int height) override {
        if (!pixels || width <= 0 || height <= 0) return;
        // Kept for the compositor's coming and going, which changes how it is shown.
        image_.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
        image_width_ = width;
        image_height_ = height;
        show_image();
    }

    void show_image() {
        const std::uint32_t* pixels = image_.data();
        const int width = image_width_, height = image_height_;
        // Without a compositor the alpha byte is not looked at: the shown pixels get their
        // straight colours back, so edges are not darkened.
        std::vector<std::uint32_t> shown(image_);
        if (!composited_)
            for (std::uint32_t& p : shown) p = straight_colour(p);
        Pixmap pixmap = XCreatePixmap(d_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height), 32);
        GC gc = XCreateGC(d_, pixmap, 0, nullptr);
        XImage* image = XCreateImage(d_, visual_, 32, ZPixmap, 0, reinterpret_cast<char*>(shown.data()),
                                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
        if (image) {
            image->byte_order = LSBFirst;  // B, G, R, A in memory
            XPutImage(d_, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
            image->data = nullptr;  // the vector owns the pixels
            XDestroyImage(image);
        }
        XFreeGC(d_, gc);
        // The server keeps the background and repaints from it on every exposure.
        XSetWindowBackgroundPixmap(d_, window_, pixmap);
        XFreePixmap(d_, pixmap);
        XResizeWindow(d_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XClearWindow(d_, window_);
        const auto shape = alpha_shape(pixels, width, height, composited_ ? 1 : kCutOutAlpha);
        if (!composited_)
            set_shape(d_, window_, ShapeBounding, shape);
        else
            XShapeCombineMask(d_, window_, ShapeBounding, 0, 0, None, ShapeSet);  // the whole window blends
        set_shape(d_, window_, ShapeInput, shape);
    }

    unsigned long window() const override { return window_; }
    bool on_screen() const override { return mapped_; }

    // Under a compositor the transparent pixels blend; without one they would show as black
    // squares, so the window is cut out to the opaque ones.
    void present_composited(bool composited) override {
        if (composited == composited_) return;
        composited_ = composited;
        if (!image_.empty())
            show_image();
        else if (composited)
            XShapeCombineMask(d_, window_, ShapeBounding, 0, 0, None, ShapeSet);
        else
            XShapeCombineRectangles(d_, window_, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, YXBanded);
    }

    void Draw(int x, int y, std::uint8_t alpha) override {
        if (alpha == 0) {
            if (mapped_) XUnmapWindow(d_, window_);
            mapped_ = false;
            // The server ends a grab whose window stops being viewable, and tells the
            // grabbing client nothing it listens for: the capture is over from here on.
            captured_ = false;
            return;
        }
        if (x != x_ || y != y_) XMoveWindow(d_, window_, x, y);
        x_ = x;
        y_ = y;
        if (alpha != alpha_) set_opacity(alpha);
        if (!mapped_) {
            XMapWindow(d_, window_);
            stack();
            mapped_ = true;
        }
    }

    void CapturePointer() override {
        captured_ = XGrabPointer(d_, window_, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    }

    void ReleasePointer() override {
        // A grab already lost is not ours to end: the pointer may be held by another of
        // this connection's windows by now (the character's).
        if (captured_) XUngrabPointer(d_, CurrentTime);
        captured_ = false;
    }

    bool HoldsPointer() const override {
        if (!captured_ || !mapped_) return false;
        // Another client may have unmapped the window, or the server broken the grab; either
        // way the grab is gone without a word to us. Asked only while a widget is held: the
        // window must still be viewable and the left button, which pressed it, still down.
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(d_, window_, &attributes) || attributes.map_state != IsViewable) return false;
        Window root = 0, child = 0;
        int root_x = 0, root_y = 0, x = 0, y = 0;
        unsigned int buttons = 0;
        XQueryPointer(d_, window_, &root, &child, &root_x, &root_y, &x, &y, &buttons);
        return (buttons & Button1Mask) != 0;
    }

private:
    static std::uint32_t straight_colour(std::uint32_t p) {
        const std::uint32_t a = p >> 24;
        if (a == 0) return 0;
        std::uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            std::uint32_t c = ((p >> shift & 0xFF) * 255 + a / 2) / a;
            out |= (c > 255 ? 255 : c) << shift;
        }
        return out;
    }

    void set_opacity(std::uint8_t alpha) {
        alpha_ = alpha;
        Atom opacity_atom = atom(d_, "_NET_WM_WINDOW_OPACITY");
        if (alpha == 255) {
            XDeleteProperty(d_, window_, opacity_atom);
            return;
        }
        unsigned long opacity = static_cast<unsigned long>(alpha) * 0x01010101ul;
        XChangeProperty(d_, window_, opacity_atom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&opacity), 1);
    }

    // Above every other window but the character's, which stays on top of the overlay.
    void stack() {
        if (!stack_below_) {
            XRaiseWindow(d_, window_);
            return;
        }
        XWindowChanges changes{};
        changes.sibling = stack_below_;
        changes.stack_mode = Below;
        XConfigureWindow(d_, window_, CWSibling | CWStackMode, &changes);
    }

    Display* d_;
    Window window_;
    Colormap colormap_;
    Visual* visual_;
    bool composited_;
    unsigned long stack_below_;
    int x_, y_;
    int alpha_ = 255;  // no opacity property yet: opaque
    bool mapped_ = false;
    bool captured_ = false;
    std::shared_ptr<ArgbWidgetGroup> group_;
    std::vector<std::uint32_t> image_;  // premultiplied, as given
    int image_width_ = 0, image_height_ = 0;
};

}  // namespace

bool x11_compositor_running(X11Display& x) {
    Display* d = x.display;
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(d));
    return XGetSelectionOwner(d, atom(d, name.c_str())) != None;
}

std::unique_ptr<WidgetWindow> create_argb_widget_window(X11Display& x, const WidgetWindowConfig& c,
                                                        unsigned long stack_below,
                                                        std::shared_ptr<ArgbWidgetGroup> group) {
    Display* d = x.display;
    const int screen = DefaultScreen(d);
    XVisualInfo info;
    int event_base = 0, error_base = 0;
    if (!XShapeQueryExtension(d, &event_base, &error_base) || !XMatchVisualInfo(d, screen, 32, TrueColor, &info) ||
        info.red_mask != 0xFF0000 || info.green_mask != 0xFF00 || info.blue_mask != 0xFF) {
        if (!visual_failure_reported.exchange(true))
            std::fprintf(stderr, "The display has no 32-bit ARGB visual or no SHAPE extension: the overlay "
                                 "controls are not shown.\n");
        return nullptr;
    }
    const bool composited = group ? group->composited() : x11_compositor_running(x);
    if (!composited && !fallback_reported.exchange(true))
        std::fprintf(stderr, "No compositor runs: the overlay controls are shown cut out, without soft edges "
                             "or fades.\n");
    Colormap colormap = XCreateColormap(d, RootWindow(d, screen), info.visual, AllocNone);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = 0;  // transparent until the image arrives
    a.border_pixel = 0;
    a.colormap = colormap;
    a.event_mask = ButtonPressMask | ButtonReleaseMask;
    const int width = c.width > 0 ? c.width : 1, height = c.height > 0 ? c.height : 1;
    Window w = XCreateWindow(d, RootWindow(d, screen), c.x, c.y, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 0, 32, InputOutput, info.visual,
                             CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &a);
    if (!w) {
        XFreeColormap(d, colormap);
        return nullptr;
    }
    set_hints(d, w, c);
    // Nothing to click until the image arrives.
    XShapeCombineRectangles(d, w, ShapeInput, 0, 0, nullptr, 0, ShapeSet, YXBanded);
    if (!composited) XShapeCombineRectangles(d, w, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, YXBanded);
    return std::make_unique<ArgbWidgetWindow>(d, w, colormap, info.visual, composited, stack_below, c,
                                              std::move(group));
}
