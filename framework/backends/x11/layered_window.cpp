#include "framework/backends/x11/layered_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/backends/x11/window_manager_hints.h"
#include "framework/backends/x11/x11_display_record.h"

struct LayeredWindow::Native {
    Display* display = nullptr;
    GC gc = nullptr;
    Colormap colormap = 0;
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    bool shm_attached = false;
};

namespace {

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

XImage* create_shared_image(Display* d, Visual* visual, int width, int height, XShmSegmentInfo* shm) {
    if (!XShmQueryExtension(d)) return nullptr;
    XImage* image = XShmCreateImage(d, visual, 24, ZPixmap, nullptr, shm, width, height);
    if (!image) return nullptr;
    shm->shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    if (shm->shmid < 0) {
        XDestroyImage(image);
        return nullptr;
    }
    shm->shmaddr = image->data = static_cast<char*>(shmat(shm->shmid, nullptr, 0));
    // Marked for removal at once: the segment goes when both sides detach, even after a crash.
    shmctl(shm->shmid, IPC_RMID, nullptr);
    if (shm->shmaddr == reinterpret_cast<char*>(-1)) {
        image->data = nullptr;
        XDestroyImage(image);
        return nullptr;
    }
    shm->readOnly = False;
    // A remote display cannot attach: the error is caught and plain XPutImage takes over.
    XSync(d, False);
    auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Bool attached = XShmAttach(d, shm);
    XSync(d, False);
    XSetErrorHandler(previous);
    int major = 0, minor = 0;
    Bool pixmaps = False;
    if (!attached || !XShmQueryVersion(d, &major, &minor, &pixmaps)) {
        shmdt(shm->shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        return nullptr;
    }
    return image;
}

// The 24-bit true-colour visual with 8 bits per channel that the windows are made with.
bool find_visual(Display* d, XVisualInfo* info) {
    return XMatchVisualInfo(d, DefaultScreen(d), 24, TrueColor, info) && info->red_mask == 0xFF0000 &&
           info->green_mask == 0xFF00 && info->blue_mask == 0xFF;
}

}  // namespace

std::string layered_window_unsupported_reason(X11Display& x) {
    Display* d = x.display;
    int event_base = 0, error_base = 0;
    if (!XShapeQueryExtension(d, &event_base, &error_base)) return "the X server has no SHAPE extension";
    XVisualInfo info;
    if (!find_visual(d, &info))
        return "the screen has no 24-bit true-colour visual (its depth is " +
               std::to_string(DefaultDepth(d, DefaultScreen(d))) + ")";
    return {};
}

std::unique_ptr<LayeredWindow> LayeredWindow::create(X11Display& x, const LayeredWindowConfig& c) {
    Display* d = x.display;
    if (!layered_window_unsupported_reason(x).empty()) return nullptr;
    const int screen = DefaultScreen(d);
    XVisualInfo info;
    if (!find_visual(d, &info)) return nullptr;
    std::unique_ptr<LayeredWindow> w(new LayeredWindow());
    w->display_ = &x;
    w->width_ = c.width;
    w->height_ = c.height;
    w->native_ = std::make_unique<Native>();
    Native& n = *w->native_;
    n.display = d;
    n.colormap = XCreateColormap(d, RootWindow(d, screen), info.visual, AllocNone);

    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = 0xFFFFFF;  // the stock white background, which the colour key hides
    a.border_pixel = 0;
    a.colormap = n.colormap;
    // Exposure is selected before the first map, or the first Expose is lost. No structure
    // events: the window moves every frame and each move would wake the loop for nothing.
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask;
    w->window_ = XCreateWindow(d, RootWindow(d, screen), c.x, c.y, static_cast<unsigned>(c.width),
                               static_cast<unsigned>(c.height), 0, 24, InputOutput, info.visual,
                               CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &a);
    if (!w->window_) return nullptr;
    set_window_manager_hints(d, w->window_, c.class_name, c.title);
    n.gc = XCreateGC(d, w->window_, 0, nullptr);

    n.image = create_shared_image(d, info.visual, c.width, c.height, &n.shm);
    n.shm_attached = n.image != nullptr;
    if (!n.image) {
        char* data = static_cast<char*>(std::calloc(static_cast<std::size_t>(c.width) * c.height, 4));
        n.image = XCreateImage(d, info.visual, 24, ZPixmap, 0, data, static_cast<unsigned>(c.width),
                               static_cast<unsigned>(c.height), 32, c.width * 4);
        if (!n.image) {
            std::free(data);
            return nullptr;
        }
    }
    n.image->byte_order = LSBFirst;  // our pixels are B, G, R, X in memory
    // The image stays as made (zero pages, not yet the process's own memory) until the first
    // present: the shape hides everything before it, and the UI window's megabyte never shows.

    // Nothing to see or click until the first image.
    XShapeCombineRectangles(d, w->window_, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, YXBanded);
    XShapeCombineRectangles(d, w->window_, ShapeInput, 0, 0, nullptr, 0, ShapeSet, YXBanded);
    w->set_alpha(0);
    XFlush(d);
    return w;
}

LayeredWindow::~LayeredWindow() {
    if (!native_) return;
    Display* d = native_->display;
    if (native_->shm_attached) {
        XShmDetach(d, &native_->shm);
        XSync(d, False);
    }
    if (native_->image) {
        if (native_->shm_attached) {
            shmdt(native_->shm.shmaddr);
            native_->image->data = nullptr;
        }
        XDestroyImage(native_->image);
    }
    if (native_->gc) XFreeGC(d, native_->gc);
    if (window_) XDestroyWindow(d, window_);
    if (native_->colormap) XFreeColormap(d, native_->colormap);
    XFlush(d);
}

bool LayeredWindow::uses_shared_memory() const { return native_->shm_attached; }

// Raising it every frame would cover menus and screen lockers; the character windows
// restack it when another window comes above it.
void LayeredWindow::place(int x, int y) {
    Display* d = native_->display;
    if (!mapped_) {
        XMoveWindow(d, window_, x, y);
        XMapRaised(d, window_);
        mapped_ = true;
    } else if (x != x_ || y != y_) {
        XMoveWindow(d, window_, x, y);
    }
    x_ = x;
    y_ = y;
}

void LayeredWindow::set_alpha(std::uint8_t alpha) {
    if (alpha_ == alpha) return;
    alpha_ = alpha;
    Display* d = native_->display;
    unsigned long opacity = static_cast<unsigned long>(alpha) * 0x01010101ul;
    XChangeProperty(d, window_, atom(d, "_NET_WM_WINDOW_OPACITY"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&opacity), 1);
}

// Only the drawn box is scanned for the shape; rows with the same runs merge into one band,
// as the X server keeps them.
void LayeredWindow::update_shape(const std::uint32_t* pixels, int width, const Box& box) {
    colour_key_shape(pixels, width, box, &next_shape_);
    if (next_shape_ == shape_) return;
    shape_.swap(next_shape_);
    static_assert(sizeof(XRectangle) == sizeof(ShapeRect), "XRectangle is four shorts");
    std::vector<XRectangle> xr(shape_.size());
    for (std::size_t i = 0; i < xr.size(); ++i)
        xr[i] = XRectangle{shape_[i].x, shape_[i].y, static_cast<unsigned short>(shape_[i].width),
                           static_cast<unsigned short>(shape_[i].height)};
    Display* d = native_->display;
    XShapeCombineRectangles(d, window_, ShapeBounding, 0, 0, xr.data(), static_cast<int>(xr.size()), ShapeSet, YXBanded);
    XShapeCombineRectangles(d, window_, ShapeInput, 0, 0, xr.data(), static_cast<int>(xr.size()), ShapeSet, YXBanded);
}

// Only the drawn box is copied: outside it the new shape shows nothing, whatever the window
// held there before. The put covers the box before too, so that a compositor that follows
// damage and not the shape repaints where the drawing left.
void LayeredWindow::present(const std::uint32_t* pixels, int width, int height) {
    if (!pixels || width != width_ || height != height_) return;
    const Box box = colour_key_box(pixels, width, height);
    const Box before = drawn_;
    XImage* image = native_->image;
    if (pixels != image_pixels())
        for (int y = box.y; y < box.y + box.height; ++y)
            std::memcpy(image->data + static_cast<std::size_t>(y) * image->bytes_per_line + static_cast<std::size_t>(box.x) * 4,
                        pixels + static_cast<std::size_t>(y) * width + box.x, static_cast<std::size_t>(box.width) * 4);
    update_shape(pixels, width, box);
    drawn_ = box;
    if (before.width <= 0) {
        painted_ = box;
    } else if (box.width <= 0) {
        painted_ = before;
    } else {
        const int x0 = std::min(box.x, before.x), y0 = std::min(box.y, before.y);
        const int x1 = std::max(box.x + box.width, before.x + before.width);
        const int y1 = std::max(box.y + box.height, before.y + before.height);
        painted_ = {x0, y0, x1 - x0, y1 - y0};
    }
    repaint();
}

std::uint32_t* LayeredWindow::image_pixels() {
    XImage* image = native_->image;
    if (!image || !image->data || image->bits_per_pixel != 32 || image->bytes_per_line != width_ * 4) return nullptr;
    return reinterpret_cast<std::uint32_t*>(image->data);
}

void LayeredWindow::repaint() {
    Native& n = *native_;
    const Box& b = painted_;
    if (b.width <= 0 || b.height <= 0) return;
    if (n.shm_attached)
        XShmPutImage(n.display, window_, n.gc, n.image, b.x, b.y, b.x, b.y, static_cast<unsigned>(b.width),
                     static_cast<unsigned>(b.height), False);
    else
        XPutImage(n.display, window_, n.gc, n.image, b.x, b.y, b.x, b.y, static_cast<unsigned>(b.width),
                  static_cast<unsigned>(b.height));
}
