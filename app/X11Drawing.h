// Puts areas of the panel's picture straight on its X11 window, past GTK's paint.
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
    bool Draw(GdkWindow* window, cairo_surface_t* picture, const std::vector<ClipRect>& areas);

private:
    struct Target;
    std::unique_ptr<Target> target_;
};
