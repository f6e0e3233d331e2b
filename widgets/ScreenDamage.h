// Which areas of the screen surface changed, so a window repaints only those, and the few
// rectangles that hold such areas.
#pragma once

#include <vector>

#include "widgets/Surface.h"

// A few rectangles that together cover every area added. An area near a held rectangle joins it
// (their bounding box); past kMaxRects everything joins into one, so the list stays short
// however many areas come.
class RectList {
public:
    static constexpr size_t kMaxRects = 24;
    static constexpr int64_t kJoinDistance = 8;

    void Add(const ClipRect& rect);
    void Clear() {
        rects_.clear();
        last_ = 0;
    }
    bool Empty() const { return rects_.empty(); }
    const std::vector<ClipRect>& Rects() const { return rects_; }
    bool Intersects(const ClipRect& rect) const;

private:
    std::vector<ClipRect> rects_;
    size_t last_ = 0;  // the rectangle the last area joined: the next one is usually near it
};

// The intersection of two rectangles (empty when they do not meet).
ClipRect Intersection(const ClipRect& a, const ClipRect& b);
// The smallest rectangle holding both (the other one when one is empty).
ClipRect BoundingBox(const ClipRect& a, const ClipRect& b);

// Every write of the surface helpers (FillSurfaceRect, BlitSurfaceRect, PutSurfaceTile) to the
// screen surface lands here.
struct ScreenWrites {
    RectList areas;                 // screen areas written since a window last took them
    bool outsideCompose = true;     // written by anything but Compose since Compose last ran
    bool composing = false;         // Compose is running
    ClipRect* extent = nullptr;     // when set, grows to hold every write

    // Notes a write to `rect` (clipped to the screen here).
    void Note(const ClipRect& rect) { Note(rect, rect); }
    // Notes a write to `written` of which only `changed` holds new pixels.
    void Note(const ClipRect& written, const ClipRect& changed);
    // The areas written since the last call, and forgets them.
    std::vector<ClipRect> Take();
};
extern ScreenWrites screenWrites;
