#include "app/X11Drawing.h"

#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace {

// GDK's calls looked up at run time: the GTK development headers are not needed for these four.
struct Gdk {
    int (*hasNative)(GdkWindow*) = nullptr;
    GdkWindow* (*parent)(GdkWindow*) = nullptr;
    void (*position)(GdkWindow*, int*, int*) = nullptr;
    XID (*xid)(GdkWindow*) = nullptr;

    template <typename F>
    static void Find(F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
    }
    Gdk() {
        Find(hasNative, "gdk_window_has_native");
        Find(parent, "gdk_window_get_parent");
        Find(position, "gdk_window_get_position");
        Find(xid, "gdk_x11_window_get_xid");
    }
    bool Usable() const { return hasNative && parent && position && xid; }
};

}  // namespace

// The native window drawn into last, with what drawing into it takes.
struct X11Drawing::Target {
    Display* display = nullptr;
    XID window = 0;
    XImage* image = nullptr;  // only the description of the pixels; they stay the picture's
    GC gc = nullptr;

    ~Target() {
        if (image) {
            image->data = nullptr;
            XDestroyImage(image);
        }
        if (gc) XFreeGC(display, gc);
    }
};

X11Drawing::X11Drawing() = default;
X11Drawing::~X11Drawing() = default;

bool X11Drawing::Draw(GdkWindow* window, cairo_surface_t* picture, const std::vector<ClipRect>& areas) {
    static const Gdk gdk;
    static const wxDisplayInfo info = wxGetDisplayInfo();  // the program's one display
    if (info.type != wxDisplayX11 || !info.dpy || !gdk.Usable() || !window || !picture ||
        cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
        return false;
    }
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
    if (!target_ || target_->display != display || target_->window != xid) {
        // Asked once per native window: the picture's pixels are the window's own only in a
        // 24-bit true-colour visual with the red, green and blue bytes where cairo keeps them.
        target_ = std::make_unique<Target>();
        target_->display = display;
        target_->window = xid;
        XWindowAttributes a;
        if (XGetWindowAttributes(display, xid, &a) && a.depth == 24 && a.visual->c_class == TrueColor &&
            a.visual->red_mask == 0xFF0000 && a.visual->green_mask == 0x00FF00 && a.visual->blue_mask == 0x0000FF) {
            target_->image = XCreateImage(display, a.visual, 24, ZPixmap, 0, nullptr, 1, 1, 32, 0);
            if (target_->image) target_->gc = XCreateGC(display, xid, 0, nullptr);
        }
    }
    if (!target_->image || !target_->gc) return false;
    cairo_surface_flush(picture);
    XImage& image = *target_->image;
    image.width = cairo_image_surface_get_width(picture);
    image.height = cairo_image_surface_get_height(picture);
    image.bytes_per_line = cairo_image_surface_get_stride(picture);
    image.data = reinterpret_cast<char*>(cairo_image_surface_get_data(picture));
    // Cairo keeps each pixel as a native 32-bit word; Xlib reorders it for the server if needed.
    image.byte_order = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;
    for (const ClipRect& a : areas) {
        const ClipRect r = ClipToSurface(a, image.width, image.height);
        if (r.Empty()) continue;
        XPutImage(display, xid, target_->gc, &image, int(r.x), int(r.y), offsetX + int(r.x), offsetY + int(r.y),
                  unsigned(r.width), unsigned(r.height));
    }
    image.data = nullptr;
    XFlush(display);
    return true;
}
