#include "app/X11Drawing.h"

#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <dlfcn.h>

namespace {

// GDK's calls looked up at run time: the GTK development headers are not needed for these five.
struct Gdk {
    int (*scale)(GdkWindow*) = nullptr;
    int (*hasNative)(GdkWindow*) = nullptr;
    GdkWindow* (*parent)(GdkWindow*) = nullptr;
    void (*position)(GdkWindow*, int*, int*) = nullptr;
    XID (*xid)(GdkWindow*) = nullptr;

    template <typename F>
    static void Find(F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
    }
    Gdk() {
        Find(scale, "gdk_window_get_scale_factor");
        Find(hasNative, "gdk_window_has_native");
        Find(parent, "gdk_window_get_parent");
        Find(position, "gdk_window_get_position");
        Find(xid, "gdk_x11_window_get_xid");
    }
    bool Usable() const { return scale && hasNative && parent && position && xid; }
};

// The picture's pixels are the drawable's own only in a 24-bit true-colour visual with the red,
// green and blue bytes where cairo keeps them.
bool HoldsPicturePixels(const Visual* visual, int depth) {
    return visual && depth == 24 && visual->c_class == TrueColor && visual->red_mask == 0xFF0000 &&
           visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
}

}  // namespace

struct X11Drawing::Target {
    Display* display = nullptr;
    Drawable drawable = 0;
    XImage* image = nullptr;  // only the description of the pixels; they stay the picture's
    GC gc = nullptr;

    Target(Display* d, Drawable to, Visual* visual, int depth) : display(d), drawable(to) {
        if (!HoldsPicturePixels(visual, depth)) return;
        image = XCreateImage(display, visual, 24, ZPixmap, 0, nullptr, 1, 1, 32, 0);
        if (image) gc = XCreateGC(display, drawable, 0, nullptr);
    }
    ~Target() {
        if (image) {
            image->data = nullptr;
            XDestroyImage(image);
        }
        if (gc) XFreeGC(display, gc);
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    bool Usable() const { return image && gc; }

    // Each area of the picture to the same place plus the offset.
    void Put(cairo_surface_t* picture, const std::vector<ClipRect>& areas, int offsetX, int offsetY) {
        cairo_surface_flush(picture);
        image->width = cairo_image_surface_get_width(picture);
        image->height = cairo_image_surface_get_height(picture);
        image->bytes_per_line = cairo_image_surface_get_stride(picture);
        image->data = reinterpret_cast<char*>(cairo_image_surface_get_data(picture));
        // Cairo keeps each pixel as a native 32-bit word; Xlib reorders it for the server if needed.
        image->byte_order = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;
        for (const ClipRect& a : areas) {
            const ClipRect r = ClipToSurface(a, image->width, image->height);
            if (r.Empty()) continue;
            XPutImage(display, drawable, gc, image, int(r.x), int(r.y), offsetX + int(r.x), offsetY + int(r.y),
                      unsigned(r.width), unsigned(r.height));
        }
        image->data = nullptr;
        XFlush(display);
    }
};

X11Drawing::X11Drawing() = default;
X11Drawing::~X11Drawing() = default;

bool X11Drawing::DrawOnWindow(GdkWindow* window, cairo_surface_t* picture, const std::vector<ClipRect>& areas) {
    static const Gdk gdk;
    static const wxDisplayInfo info = wxGetDisplayInfo();  // the program's one display
    if (info.type != wxDisplayX11 || !info.dpy || !gdk.Usable() || !window || !picture ||
        cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
        return false;
    }
    // A scaled window's device pixels are no longer the picture's: GTK's paint scales them.
    if (gdk.scale(window) != 1) return false;
    // A window GDK draws on the client's side lies in its nearest native ancestor, at its offset there.
    int offsetX = 0, offsetY = 0;
    while (window && !gdk.hasNative(window)) {
        int x = 0, y = 0;
        gdk.position(window, &x, &y);
        offsetX += x;
        offsetY += y;
        window = gdk.parent(window);
    }
    if (!window) return false;
    auto* display = static_cast<Display*>(info.dpy);
    const XID xid = gdk.xid(window);
    if (!window_ || window_->display != display || window_->drawable != xid) {
        // Asked once per native window.
        XWindowAttributes a;
        const bool known = XGetWindowAttributes(display, xid, &a);
        window_ = std::make_unique<Target>(display, xid, known ? a.visual : nullptr, known ? a.depth : 0);
    }
    if (!window_->Usable()) return false;
    window_->Put(picture, areas, offsetX, offsetY);
    return true;
}

bool X11Drawing::DrawOnSurface(cairo_surface_t* target, cairo_surface_t* picture, const std::vector<ClipRect>& areas) {
    if (!target || !picture || cairo_surface_status(target) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_XLIB) {
        return false;
    }
    double scaleX = 0, scaleY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    if (scaleX != 1 || scaleY != 1) return false;
    Display* display = cairo_xlib_surface_get_display(target);
    const Drawable drawable = cairo_xlib_surface_get_drawable(target);
    if (!surface_ || surface_->display != display || surface_->drawable != drawable) {
        surface_ = std::make_unique<Target>(display, drawable, cairo_xlib_surface_get_visual(target),
                                            cairo_xlib_surface_get_depth(target));
    }
    if (!surface_->Usable()) return false;
    cairo_surface_flush(target);
    surface_->Put(picture, areas, 0, 0);
    cairo_surface_mark_dirty(target);
    return true;
}
