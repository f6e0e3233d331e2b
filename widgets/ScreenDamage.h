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

// The changed pixels of an area, given one by one in row order, as a few thin rectangles that a
// window can be sent instead of the whole area. A row's changed pixels with fewer than kGap
// unchanged ones between form a run; a run grows the rectangle above it that spans the same
// columns, across fewer than kGap rows. A dashed frame's step gives four. Past kMaxStrips, the
// box of every changed pixel stands for them all.
class ChangedStrips {
public:
    static constexpr int64_t kGap = 8;
    static constexpr size_t kMaxStrips = 8;

    void Add(int64_t x, int64_t y) {
        if (runOpen_ && y == runY_ && x - runRight_ < kGap) {
            runRight_ = x + 1;
            return;
        }
        EndRun();
        runOpen_ = true;
        runY_ = y;
        runLeft_ = x;
        runRight_ = x + 1;
    }
    // The rectangles that cover every pixel given since the last call.
    void TakeInto(std::vector<ClipRect>& out);

private:
    void EndRun();

    std::vector<ClipRect> strips_;
    ClipRect box_;
    bool overflow_ = false;
    bool runOpen_ = false;
    int64_t runY_ = 0, runLeft_ = 0, runRight_ = 0;
};

// The intersection of two rectangles (empty when they do not meet).
ClipRect Intersection(const ClipRect& a, const ClipRect& b);
// The smallest rectangle holding both (the other one when one is empty).
ClipRect BoundingBox(const ClipRect& a, const ClipRect& b);

// A screen surface and what was written to it: every write of the surface helpers
// (FillSurfaceRect, BlitSurfaceRect, PutSurfaceTile) to `surface` that is given this lands here.
struct ScreenWrites {
    SDL_Surface* surface = nullptr;  // the window's, or a session's own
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
