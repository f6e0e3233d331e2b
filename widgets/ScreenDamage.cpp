/*
 * Keeps short lists of rectangles that cover what was drawn. ScreenWrites::Note clips each write
 * to the surface and passes the changed part to RectList::Add, which merges it into a nearby
 * rectangle or appends it; Take hands the list over and empties it. ChangedStrips works apart from
 * these: EndRun turns a finished run of pixels into a strip, and TakeInto closes the open run
 * before handing the strips out.
 */
#include "widgets/ScreenDamage.h"

#include <algorithm>


namespace {

// Both axes must be near, and a gap of exactly kJoinDistance still counts: with a at x 0 and width
// 10, b joins at x 18 but not at 19.
bool Near(const ClipRect& a, const ClipRect& b) {
    const int64_t d = RectList::kJoinDistance;
    return b.x <= a.x + a.width + d && a.x <= b.x + b.width + d && b.y <= a.y + a.height + d &&
           a.y <= b.y + b.height + d;
}

}  // namespace

ClipRect Intersection(const ClipRect& a, const ClipRect& b) {
    if (a.Empty() || b.Empty()) return ClipRect{};
    const int64_t left = std::max(a.x, b.x);
    const int64_t top = std::max(a.y, b.y);
    const int64_t right = std::min(a.x + a.width, b.x + b.width);
    const int64_t bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top) return ClipRect{};
    return ClipRect{left, top, right - left, bottom - top};
}

ClipRect BoundingBox(const ClipRect& a, const ClipRect& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    const int64_t left = std::min(a.x, b.x);
    const int64_t top = std::min(a.y, b.y);
    const int64_t right = std::max(a.x + a.width, b.x + b.width);
    const int64_t bottom = std::max(a.y + a.height, b.y + b.height);
    return ClipRect{left, top, right - left, bottom - top};
}

void RectList::Add(const ClipRect& rect) {
    if (rect.Empty()) return;
    // last_ is 0 for an empty list too, so the size check guards the index.
    if (last_ < rects_.size() && Near(rects_[last_], rect)) {
        rects_[last_] = BoundingBox(rects_[last_], rect);
        return;
    }
    for (size_t i = 0; i < rects_.size(); ++i) {
        if (Near(rects_[i], rect)) {
            rects_[i] = BoundingBox(rects_[i], rect);
            last_ = i;
            return;
        }
    }
    if (rects_.size() < kMaxRects) {
        rects_.push_back(rect);
        last_ = rects_.size() - 1;
        return;
    }
    ClipRect all = rect;
    for (const ClipRect& r : rects_) all = BoundingBox(all, r);
    rects_.assign(1, all);
    last_ = 0;
}

void ChangedStrips::EndRun() {
    if (!runOpen_) return;
    runOpen_ = false;
    const ClipRect run{runLeft_, runY_, runRight_ - runLeft_, 1};
    // The box grows even after an overflow, since TakeInto then hands it out in place of the
    // strips.
    box_ = BoundingBox(box_, run);
    if (overflow_) return;
    for (ClipRect& s : strips_) {
        // A strip at row 10 with height 1 takes a run at row 18 (18 - 11 = 7) and becomes 9 high;
        // a run at row 19 starts a new strip.
        if (s.x == run.x && s.width == run.width && run.y - (s.y + s.height) < kGap) {
            s.height = run.y + 1 - s.y;
            return;
        }
    }
    if (strips_.size() == kMaxStrips) {
        overflow_ = true;
        return;
    }
    strips_.push_back(run);
}

void ChangedStrips::TakeInto(std::vector<ClipRect>& out) {
    EndRun();
    if (!overflow_) {
        out.insert(out.end(), strips_.begin(), strips_.end());
    } else if (!box_.Empty()) {
        out.push_back(box_);
    }
    // Kept capacity: the redraw cycle takes strips for every area it shows.
    strips_.clear();
    box_ = ClipRect{};
    overflow_ = false;
}

bool RectList::Intersects(const ClipRect& rect) const {
    for (const ClipRect& r : rects_) {
        if (!Intersection(r, rect).Empty()) return true;
    }
    return false;
}

void ScreenWrites::Note(const ClipRect& written, const ClipRect& changed) {
    if (!surface) return;
    const ClipRect w = ClipToSurface(written, surface->w, surface->h);
    // The extent takes the whole write, even when none of its pixels changed.
    if (extent && !w.Empty()) *extent = BoundingBox(*extent, w);
    const ClipRect r = ClipToSurface(changed, surface->w, surface->h);
    if (r.Empty()) return;
    areas.Add(r);
    if (!composing) outsideCompose = true;
}

std::vector<ClipRect> ScreenWrites::Take() {
    std::vector<ClipRect> taken = areas.Rects();
    areas.Clear();
    return taken;
}
