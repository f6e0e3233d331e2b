#include "widgets/ScrollBar.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBarSize = 10;
constexpr int kScrollStep = 5;
constexpr int kMinThumb = 16;

Uint32 Grey(int level) { return MapRGB(Uint8(level), Uint8(level), Uint8(level)); }

void Fill(ScreenWrites& screen, Uint32 colour, int64_t x, int64_t y, int64_t width, int64_t height) {
    FillSurfaceRect(screen.surface, colour, x, y, width, height, &screen);
}

// One held arrow moves the offset by a step, never below 0 and never past the content's end.
// The end is taken as 0 when the content is smaller than the view, so an arrow cannot push the
// content away from its view's corner.
void Scroll(int32_t& offset, int32_t lessHeld, int32_t moreHeld, int64_t content, int64_t view) {
    if (lessHeld) {
        offset = int32_t(std::max<int64_t>(int64_t(offset) - kScrollStep, 0));
    } else if (moreHeld) {
        const int64_t end = std::max<int64_t>(content - view, 0);
        offset = int32_t(std::min<int64_t>(int64_t(offset) + kScrollStep, end));
    }
}

// An offset moved by `delta` and held within the content, as the arrows hold it.
int32_t Clamped(int32_t offset, int64_t delta, int64_t content, int64_t view) {
    const int64_t end = std::max<int64_t>(content - view, 0);
    return int32_t(std::clamp<int64_t>(int64_t(offset) + delta, 0, end));
}

struct Thumb {
    int64_t x, length;
    int64_t track;  // how far the thumb's left edge can travel; 0: it cannot
    int64_t spare;  // how far the view can scroll
};

// The horizontal thumb of a view `vw` pixels wide.
Thumb HorizontalThumb(const Widget& w, int64_t vw) {
    const int64_t spare = int64_t(w.contentWidth) - w.viewWidth;
    int64_t length = vw - 2 * kBarSize;
    double offset = kBarSize;
    int64_t track = 0;
    if (spare >= 1) {
        length = vw - 2 * spare - 2 * kBarSize;
        if (length <= 15) length = kMinThumb;
        track = int64_t(w.viewWidth) - length - 2 * kBarSize;
        offset = double(w.scrollX) / double(spare) * double(track) + 10.0;
        offset = std::min(offset, double(w.viewWidth - length - kBarSize));
    }
    // Offsets this far out are off the screen whatever their exact value; the clamp keeps the
    // truncation defined.
    return {int64_t(w.x) + int64_t(std::trunc(std::clamp(offset, -1e12, 1e12))), length, std::max<int64_t>(track, 0),
            spare};
}

// While held, the thumb's left edge follows the pointer and the view follows the thumb.
void FollowThumb(Widget& w, int pointerX) {
    const Thumb thumb = HorizontalThumb(w, w.viewWidth);
    if (thumb.track <= 0 || thumb.spare <= 0) return;
    const int64_t left = int64_t(pointerX) - w.thumbGrabX - w.x - kBarSize;
    const int64_t target = int64_t(std::llround(double(left) * double(thumb.spare) / double(thumb.track)));
    w.scrollX = int32_t(std::clamp<int64_t>(target, 0, thumb.spare));
}

// A 10x10 arrow button as five cells per line; `across` lines of cells run along the bar.
// Horizontal arrows: rows r of 2x1 cells c; vertical arrows: columns k of 1x2 cells m.
void DrawArrow(ScreenWrites& screen, int64_t left, int64_t top, bool horizontal, bool lightCellsLast, bool held) {
    Uint32 pixels[kBarSize][kBarSize];
    for (int line = 0; line < kBarSize; ++line) {
        const Uint8 blue = held ? 0 : Uint8(255 - 10 * line);
        for (int cell = 0; cell < 5; ++cell) {
            const int inward = lightCellsLast ? 4 - cell : cell;
            const Uint8 level = Uint8(200 - 10 * line - 20 * inward);
            const Uint32 colour = MapRGB(level, level, blue);
            for (int half = 0; half < 2; ++half) {
                (horizontal ? pixels[line][2 * cell + half] : pixels[2 * cell + half][line]) = colour;
            }
        }
    }
    PutSurfaceRows(screen.surface, &pixels[0][0], kBarSize, left, top, kBarSize, kBarSize, &screen);
}

void DrawHorizontalBar(ScreenWrites& screen, int pointerX, Widget& w, int64_t vx, int64_t vy, int64_t vw, int64_t vh) {
    Scroll(w.scrollX, w.leftArrowDown, w.rightArrowDown, w.contentWidth, w.viewWidth);
    if (w.thumbHeld) FollowThumb(w, pointerX);
    const int64_t bottom = vy + vh;
    Fill(screen, Grey(180), vx + kBarSize, bottom, vw - 2 * kBarSize, kBarSize);

    const Thumb thumb = HorizontalThumb(w, vw);
    for (int row = 0; row < kBarSize; ++row) Fill(screen, Grey(250 - 20 * row), thumb.x, bottom + row, thumb.length, 1);

    DrawArrow(screen, vx, bottom, true, false, w.leftArrowDown);
    DrawArrow(screen, vx + vw - kBarSize, bottom, true, true, w.rightArrowDown);
}

void DrawVerticalBar(ScreenWrites& screen, Widget& w, int64_t vx, int64_t vy, int64_t vw, int64_t vh) {
    Scroll(w.scrollY, w.upArrowDown, w.downArrowDown, w.contentHeight, w.viewHeight);
    const int64_t right = vx + vw;
    Uint32 shades[kBarSize];
    for (int column = 0; column < kBarSize; ++column) shades[column] = Grey(250 - 20 * column);
    PutSurfaceRows(screen.surface, shades, 1, right, vy, kBarSize, vh, &screen);
    DrawArrow(screen, right, vy, false, false, w.upArrowDown);
    DrawArrow(screen, right, vy + vh - kBarSize, false, true, w.downArrowDown);
}

bool Within(int64_t low, int64_t value, int64_t high) { return low <= value && value <= high; }

}  // namespace

void DrawScrollBars(ScreenWrites& screen, int pointerX, Widget& widget, int vx, int vy, int vw, int vh) {
    if (widget.flags & HorizontalScrollBar) DrawHorizontalBar(screen, pointerX, widget, vx, vy, vw, vh);
    if (widget.flags & VerticalScrollBar) DrawVerticalBar(screen, widget, vx, vy, vw, vh);
}

void ScrollView(Widget& widget, int64_t dx, int64_t dy) {
    widget.scrollX = Clamped(widget.scrollX, dx, widget.contentWidth, widget.viewWidth);
    widget.scrollY = Clamped(widget.scrollY, dy, widget.contentHeight, widget.viewHeight);
}

bool PressScrollBar(Widget& widget, int px, int py) {
    const int64_t left = widget.x;
    const int64_t top = widget.y;
    const int64_t right = left + widget.viewWidth;
    const int64_t bottom = top + widget.viewHeight;
    if (widget.flags & HorizontalScrollBar) {
        if (Within(left, px, left + kBarSize) && Within(bottom, py, bottom + kBarSize)) {
            widget.leftArrowDown = 1;
            return true;
        }
        if (Within(right - kBarSize, px, right) && Within(bottom, py, bottom + kBarSize)) {
            widget.rightArrowDown = 1;
            return true;
        }
        if (Within(left, px, right) && Within(bottom, py, bottom + kBarSize)) {
            const Thumb thumb = HorizontalThumb(widget, widget.viewWidth);
            if (Within(thumb.x, px, thumb.x + thumb.length - 1)) {
                widget.thumbHeld = 1;
                widget.thumbGrabX = int32_t(px - thumb.x);
            } else {
                ScrollView(widget, px < thumb.x ? -int64_t(widget.viewWidth) : widget.viewWidth, 0);
            }
            return true;
        }
    }
    if (widget.flags & VerticalScrollBar) {
        if (Within(top, py, top + kBarSize) && Within(right, px, right + kBarSize)) {
            widget.upArrowDown = 1;
            return true;
        }
        if (Within(bottom - kBarSize, py, bottom) && Within(right, px, right + kBarSize)) {
            widget.downArrowDown = 1;
            return true;
        }
        if (Within(top, py, bottom) && Within(right, px, right + kBarSize)) {
            // No thumb on this bar: the press pages toward the side of the view it lies on, as
            // the shown part's place along the bar would.
            const int64_t spare = std::max<int64_t>(int64_t(widget.contentHeight) - widget.viewHeight, 1);
            const int64_t shown = top + kBarSize + int64_t(widget.scrollY) * (widget.viewHeight - 2 * kBarSize) / spare;
            ScrollView(widget, 0, py < shown ? -int64_t(widget.viewHeight) : widget.viewHeight);
            return true;
        }
    }
    return false;
}
