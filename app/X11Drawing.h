// Puts areas of the panel's picture straight on its X11 window, or on a cairo surface that lives
// in the X server, without cairo's uploads; zoomed, the X server scales a picture kept at 1x.
#pragma once

#include <cairo.h>
#include <memory>
#include <vector>

#include "widgets/Surface.h"

typedef struct _GdkWindow GdkWindow;

class X11Drawing {
public:
    X11Drawing();
    ~X11Drawing();
    X11Drawing(const X11Drawing&) = delete;
    X11Drawing& operator=(const X11Drawing&) = delete;

    // Puts these areas of `picture` (CAIRO_FORMAT_RGB24) on `window` at the same places; false
    // when the display is not X11, the window is not on the screen or its pixels are not the
    // picture's, and nothing was drawn.
    bool DrawOnWindow(GdkWindow* window, cairo_surface_t* picture, const std::vector<ClipRect>& areas);
    // The same onto `target`, a cairo surface of the X server; false when it is not one.
    bool DrawOnSurface(cairo_surface_t* target, cairo_surface_t* picture, const std::vector<ClipRect>& areas);

    // Whether the program's display is X11 with XRender 0.6 or later, which scales pictures
    // itself: then a zoomed picture is kept and sent at 1x, not `zoom` squared times as large.
    static bool ServerScales();
    // Puts these areas of `source` (a cairo surface of the X server; areas in its pixels) on
    // `window`, each pixel an exact `zoom` x `zoom` square at `zoom` times its place; false when
    // the server cannot scale, or `source` or `window` are not what it takes, and nothing was drawn.
    // With a `picture` (CAIRO_FORMAT_RGB24, the size of `source`), its areas go into `source` first.
    bool ScaleOnWindow(GdkWindow* window, cairo_surface_t* source, cairo_surface_t* picture, int zoom,
                       const std::vector<ClipRect>& areas);

    // An X drawable with what putting the picture's pixels on it takes.
    struct Target;
    // The XRender format of a native window's pixels.
    struct WindowFormat;

private:
    // surface_ made for `target` (a cairo surface of the X server) if it is not; false when unusable.
    bool SurfaceTarget(cairo_surface_t* target);

    std::unique_ptr<Target> window_;
    std::unique_ptr<Target> surface_;
    std::unique_ptr<WindowFormat> windowFormat_;
};
