// Puts areas of the panel's picture straight on its X11 window, or on a cairo surface that lives
// in the X server, without cairo's uploads.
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
    // when the display is not X11 or the window's pixels are not the picture's, and nothing was drawn.
    bool DrawOnWindow(GdkWindow* window, cairo_surface_t* picture, const std::vector<ClipRect>& areas);
    // The same onto `target`, a cairo surface of the X server; false when it is not one.
    bool DrawOnSurface(cairo_surface_t* target, cairo_surface_t* picture, const std::vector<ClipRect>& areas);

    // An X drawable with what putting the picture's pixels on it takes.
    struct Target;

private:
    std::unique_ptr<Target> window_;
    std::unique_ptr<Target> surface_;
};
