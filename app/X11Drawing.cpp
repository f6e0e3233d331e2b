#include "app/X11Drawing.h"

#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>
#include <cairo-xlib-xrender.h>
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
    int (*viewable)(GdkWindow*) = nullptr;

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
        Find(viewable, "gdk_window_is_viewable");
    }
    bool Usable() const { return scale && hasNative && parent && position && xid && viewable; }
};

// The picture's pixels are the drawable's own only in a 24-bit true-colour visual with the red,
// green and blue bytes where cairo keeps them.
bool HoldsPicturePixels(const Visual* visual, int depth) {
    return visual && depth == 24 && visual->c_class == TrueColor && visual->red_mask == 0xFF0000 &&
           visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
}

// The native X11 window that holds `window`, and `window`'s offset in it; false when there is none,
// `window` is not on the screen or its device pixels are not the picture's.
bool NativeWindow(GdkWindow* window, Display*& display, XID& xid, int& offsetX, int& offsetY) {
    static const Gdk gdk;
    static const wxDisplayInfo info = wxGetDisplayInfo();  // the program's one display
    if (info.type != wxDisplayX11 || !info.dpy || !gdk.Usable() || !window) return false;
    // GDK keeps whether the window and all its ancestors are mapped: cheaper than wx's walk up
    // the widgets, asked on every redraw cycle.
    if (!gdk.viewable(window)) return false;
    // A scaled window's device pixels are no longer the picture's: GTK's paint scales them.
    if (gdk.scale(window) != 1) return false;
    // A window GDK draws on the client's side lies in its nearest native ancestor, at its offset there.
    offsetX = offsetY = 0;
    while (window && !gdk.hasNative(window)) {
        int x = 0, y = 0;
        gdk.position(window, &x, &y);
        offsetX += x;
        offsetY += y;
        window = gdk.parent(window);
    }
    if (!window) return false;
    display = static_cast<Display*>(info.dpy);
    xid = gdk.xid(window);
    return true;
}

// An XRender picture of a drawable, freed with it: made for one drawing only, so that none
// outlives a window or pixmap that GTK or cairo destroys.
class RenderPicture {
public:
    RenderPicture(Display* display, Drawable drawable, const XRenderPictFormat* format) : display_(display) {
        if (format) picture_ = XRenderCreatePicture(display, drawable, format, 0, nullptr);
    }
    ~RenderPicture() {
        if (picture_) XRenderFreePicture(display_, picture_);
    }
    RenderPicture(const RenderPicture&) = delete;
    RenderPicture& operator=(const RenderPicture&) = delete;
    Picture get() const { return picture_; }

private:
    Display* display_;
    Picture picture_ = 0;
};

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

    // Each area of the picture to the same place plus the offset; sent at once unless `hold`.
    void Put(cairo_surface_t* picture, const std::vector<ClipRect>& areas, int offsetX, int offsetY, bool hold = false) {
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
        if (!hold) XFlush(display);
    }
};

struct X11Drawing::WindowFormat {
    Display* display = nullptr;
    XID window = 0;
    const XRenderPictFormat* format = nullptr;
};

X11Drawing::X11Drawing() = default;
X11Drawing::~X11Drawing() = default;

bool X11Drawing::DrawOnWindow(GdkWindow* window, cairo_surface_t* picture, const std::vector<ClipRect>& areas) {
    if (!picture || cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) return false;
    Display* display = nullptr;
    XID xid = 0;
    int offsetX = 0, offsetY = 0;
    if (!NativeWindow(window, display, xid, offsetX, offsetY)) return false;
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
    if (!SurfaceTarget(target)) return false;
    cairo_surface_flush(target);
    surface_->Put(picture, areas, 0, 0);
    cairo_surface_mark_dirty(target);
    return true;
}

bool X11Drawing::SurfaceTarget(cairo_surface_t* target) {
    Display* display = cairo_xlib_surface_get_display(target);
    const Drawable drawable = cairo_xlib_surface_get_drawable(target);
    if (!surface_ || surface_->display != display || surface_->drawable != drawable) {
        surface_ = std::make_unique<Target>(display, drawable, cairo_xlib_surface_get_visual(target),
                                            cairo_xlib_surface_get_depth(target));
    }
    return surface_->Usable();
}

bool X11Drawing::ServerScales() {
    static const bool scales = [] {
        const wxDisplayInfo info = wxGetDisplayInfo();
        if (info.type != wxDisplayX11 || !info.dpy) return false;
        auto* display = static_cast<Display*>(info.dpy);
        int event = 0, error = 0, major = 0, minor = 0;
        // Transforms and filters came with version 0.6.
        return XRenderQueryExtension(display, &event, &error) && XRenderQueryVersion(display, &major, &minor) &&
               (major > 0 || minor >= 6);
    }();
    return scales;
}

bool X11Drawing::ScaleOnWindow(GdkWindow* window, cairo_surface_t* source, cairo_surface_t* picture, int zoom,
                               const std::vector<ClipRect>& areas) {
    if (zoom < 1 || !ServerScales() || !source || cairo_surface_status(source) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_XLIB ||
        (picture && cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS)) {
        return false;
    }
    double scaleX = 0, scaleY = 0;
    cairo_surface_get_device_scale(source, &scaleX, &scaleY);
    if (scaleX != 1 || scaleY != 1) return false;
    Display* display = nullptr;
    XID xid = 0;
    int offsetX = 0, offsetY = 0;
    if (!NativeWindow(window, display, xid, offsetX, offsetY) || cairo_xlib_surface_get_display(source) != display) {
        return false;
    }
    if (!windowFormat_ || windowFormat_->display != display || windowFormat_->window != xid) {
        // Asked once per native window.
        XWindowAttributes a;
        windowFormat_ = std::make_unique<WindowFormat>(WindowFormat{
            display, xid, XGetWindowAttributes(display, xid, &a) ? XRenderFindVisualFormat(display, a.visual) : nullptr});
    }
    const XRenderPictFormat* sourceFormat = cairo_xlib_surface_get_xrender_format(source);
    if (!windowFormat_->format || !sourceFormat || (picture && !SurfaceTarget(source))) return false;
    cairo_surface_flush(source);
    if (picture) {
        surface_->Put(picture, areas, 0, 0, true);
        cairo_surface_mark_dirty(source);
    }
    {
        const RenderPicture from(display, cairo_xlib_surface_get_drawable(source), sourceFormat);
        const RenderPicture to(display, xid, windowFormat_->format);
        if (!from.get() || !to.get()) return false;
        // The transform maps the window's pixels to the source's; "nearest" makes each source
        // pixel an exact square, where a smoothing filter would blend neighbours into its edges.
        const XFixed one = XDoubleToFixed(1), part = XDoubleToFixed(1.0 / zoom);
        XTransform shrink{{{part, 0, 0}, {0, part, 0}, {0, 0, one}}};
        XRenderSetPictureTransform(display, from.get(), &shrink);
        XRenderSetPictureFilter(display, from.get(), FilterNearest, nullptr, 0);
        const int width = cairo_xlib_surface_get_width(source), height = cairo_xlib_surface_get_height(source);
        for (const ClipRect& a : areas) {
            const ClipRect r = ClipToSurface(a, width, height);
            if (r.Empty()) continue;
            const int x = int(r.x) * zoom, y = int(r.y) * zoom;
            XRenderComposite(display, PictOpSrc, from.get(), 0, to.get(), x, y, 0, 0, offsetX + x, offsetY + y,
                             unsigned(r.width) * unsigned(zoom), unsigned(r.height) * unsigned(zoom));
        }
    }
    // The pixels, the drawing and the pictures' release in one write to the server.
    XFlush(display);
    return true;
}
