// Painting into a widget's content: filled rectangles, dashed frames, tiles, clearing; and
// clearing the screen.
#include "widgets/WidgetSet.h"

#include <algorithm>

namespace {

// A fill in the widget's drawing mode: persistent fills reach the base and the window, transient
// ones only the window and are remembered, unclipped, for the restore after Compose.
void FillInWidget(Widget& w, Uint32 colour, int64_t x, int64_t y, int64_t width, int64_t height) {
    w.SyncWindow();
    FillSurfaceRect(w.displaySurface.get(), colour, x - w.windowX, y - w.windowY, width, height);
    if (w.transientMode != 1) {
        FillSurfaceRect(w.baseSurface.get(), colour, x, y, width, height);
        w.NoteDrawn(ClipRect{x, y, width, height});
    } else {
        w.transientRects.push_back(WidgetRect{int32_t(x), int32_t(y), int32_t(width), int32_t(height)});
    }
}

// The dash counter of a frame walk: dashes of four painted pixels, gaps of four.
struct DashCounter {
    int64_t c;

    bool Step() {
        if (c >= 8) {
            c = 1;
            return true;
        }
        return c++ <= 3;
    }

    // The counter after n steps, without walking them.
    void Skip(int64_t n) {
        if (n <= 0) return;
        if (c > 8) {
            c = 1;
            --n;
        } else if (c < 1) {
            if (n <= 1 - c) {
                c += n;
                return;
            }
            n -= 1 - c;
            c = 1;
        }
        c = (c - 1 + n) % 8 + 1;
    }
};

// One edge of a frame walk: `count` pixels from `start` along one axis in direction `step`
// (+1 or -1), at `fixed` on the other. Pixels outside the content cannot show, so only the
// counter walks past them; that keeps a frame of cartridge-given size cheap.
void WalkEdge(Widget& w, Uint32 colour, bool horizontal, int64_t fixed, int64_t start, int64_t count, int step,
              DashCounter& counter) {
    if (count <= 0) return;
    const int64_t alongLimit = horizontal ? w.baseSurface->w : w.baseSurface->h;
    const int64_t fixedLimit = horizontal ? w.baseSurface->h : w.baseSurface->w;
    int64_t first = 0;
    int64_t end = 0;  // pixels first .. end-1 lie inside the content
    if (fixed >= 0 && fixed < fixedLimit) {
        if (step > 0) {
            first = std::max<int64_t>(0, -start);
            end = std::min<int64_t>(count, alongLimit - start);
        } else {
            first = std::max<int64_t>(0, start - alongLimit + 1);
            end = std::min<int64_t>(count, start + 1);
        }
    }
    if (first >= end) {
        counter.Skip(count);
        return;
    }
    counter.Skip(first);
    // Painted pixels in a row along the edge are filled as one run: at most four per dash.
    int64_t runFrom = 0, runLength = 0;
    const auto fillRun = [&] {
        if (runLength == 0) return;
        const int64_t low = step > 0 ? start + runFrom : start - runFrom - runLength + 1;
        if (horizontal) {
            FillInWidget(w, colour, low, fixed, runLength, 1);
        } else {
            FillInWidget(w, colour, fixed, low, 1, runLength);
        }
        runLength = 0;
    };
    for (int64_t i = first; i < end; ++i) {
        if (!counter.Step()) {
            fillRun();
            continue;
        }
        if (runLength == 0) runFrom = i;
        ++runLength;
    }
    fillRun();
    counter.Skip(count - end);
}

}  // namespace

void WidgetSet::FillWidgetRect(const std::string& name, Uint32 colour, int x, int y, int width, int height) {
    if (Widget* w = Find(name)) FillInWidget(*w, colour, x, y, width, height);
}

void WidgetSet::DrawDashedFrame(const std::string& name, Uint32 colour, int x, int y, int width, int height) {
    Widget* w = Find(name);
    if (!w || !w->SyncWindow()) return;
    DashCounter counter{dashPhase};
    const int64_t left = x;
    const int64_t top = y;
    const int64_t right = left + width - 1;
    const int64_t bottom = top + height - 1;
    // Clockwise from the top-left corner: top, right, bottom, left edge.
    WalkEdge(*w, colour, true, top, left, width, +1, counter);
    WalkEdge(*w, colour, false, right, top + 1, int64_t(height) - 1, +1, counter);
    WalkEdge(*w, colour, true, bottom, left + width - 2, int64_t(width) - 1, -1, counter);
    WalkEdge(*w, colour, false, left, top + height - 2, int64_t(height) - 2, -1, counter);
}

void WidgetSet::ClearWidget(const std::string& name) {
    Widget* w = Find(name);
    if (!w) return;
    const int64_t width = std::max(w->viewWidth, w->contentWidth);
    const int64_t height = std::max(w->viewHeight, w->contentHeight);
    FillSurfaceRect(w->baseSurface.get(), 0, 0, 0, width, height);
    if (w->SyncWindow()) FillSurfaceRect(w->displaySurface.get(), 0, -w->windowX, -w->windowY, width, height);
    w->NoteDrawn(ClipRect{0, 0, width, height});
}

namespace {
// A tile goes to the display window and, drawn persistently, to the base as well; `put` writes
// it to one picture at a position in that picture.
template <class Put>
void PaintTileWith(Widget& widget, int x, int y, Put put) {
    widget.SyncWindow();
    put(widget.displaySurface.get(), int64_t(x) - widget.windowX, int64_t(y) - widget.windowY);
    if (widget.transientMode != 1) {
        put(widget.baseSurface.get(), x, y);
        widget.NoteDrawn(ClipRect{x, y, 8, 8});
    } else {
        widget.transientRects.push_back(WidgetRect{x, y, 8, 8});
    }
}
}  // namespace

void WidgetSet::PaintTile(Widget& widget, const Uint32 colours[64], uint64_t mask, int x, int y) {
    if (mask == 0) return;
    PaintTileWith(widget, x, y, [&](SDL_Surface* s, int64_t px, int64_t py) { PutSurfaceTile(s, colours, mask, px, py); });
}

void WidgetSet::PaintTileRows(Widget& widget, const TileRows& rows, uint64_t mask, int x, int y) {
    if (mask == 0) return;
    PaintTileWith(widget, x, y, [&](SDL_Surface* s, int64_t px, int64_t py) { PutSurfaceTileRows(s, rows, mask, px, py); });
}

void WidgetSet::ClearScreen() {
    if (screen.surface) FillSurfaceRect(screen.surface, 0, 0, 0, screen.surface->w, screen.surface->h, &screen);
}

void WidgetSet::ClearScreenRect(int x, int y, int width, int height) {
    FillSurfaceRect(screen.surface, 0, x, y, width, height, &screen);
}
