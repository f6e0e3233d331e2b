#include "widgets/WidgetSet.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "widgets/ScrollBar.h"

namespace {

// Keeps a 64-bit screen coordinate representable; anything clamped lies far outside the screen.
int Saturate(int64_t value) {
    return int(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void UseModeSurface(Widget& widget) {
    widget.activeSurface = widget.transientMode == 1 ? widget.displaySurface.get() : widget.baseSurface.get();
}

void ResizeWidget(Widget& w, int width, int height, bool keepPixels) {
    const int newWidth = std::max(width, w.viewWidth);
    const int newHeight = std::max(height, w.viewHeight);
    // When SDL cannot make the new picture the widget keeps its old ones and their size, unless
    // the old base was freed first: then it has no pictures.
    if (!ResizeStoredSurface(w.baseStore, w.baseSurface, newWidth, newHeight, keepPixels)) {
        if (!w.baseSurface) w.SyncWindow();
        UseModeSurface(w);
        return;
    }
    w.contentWidth = newWidth;
    w.contentHeight = newHeight;
    // A window that keeps its place and size lay in the old content and the new: its pixels stay.
    w.SyncWindow();
    UseModeSurface(w);
    w.NoteDrawn(ClipRect{0, 0, newWidth, newHeight});
}

// The part of the view inside the content: where the display window lies (empty when none).
ClipRect WindowRect(const Widget& w) {
    if (!w.baseSurface) return ClipRect{};
    return ClipToSurface(ClipRect{w.scrollX, w.scrollY, w.viewWidth, w.viewHeight}, w.baseSurface->w,
                         w.baseSurface->h);
}

// Copies content rectangle `r` of the base into the window.
void FillWindowFromBase(Widget& w, const ClipRect& r) {
    if (r.Empty()) return;
    BlitSurfaceRect(w.baseSurface.get(), r, w.displaySurface.get(), r.x - w.windowX, r.y - w.windowY);
}

// Copies content rectangle `r` of the window (which holds all of it) to (toX, toY) of the same
// window, rows in an order that reads each before it is overwritten.
void ShiftWindow(Widget& w, const ClipRect& r, int64_t toX, int64_t toY) {
    SDL_Surface* d = w.displaySurface.get();
    SurfaceLock lock(d);
    if (!lock.Usable() || r.Empty()) return;
    const int64_t bpp = d->format->BytesPerPixel, pitch = d->pitch;
    uint8_t* pixels = static_cast<uint8_t*>(d->pixels);
    const int64_t fromX = r.x - w.windowX, fromY = r.y - w.windowY;
    for (int64_t i = 0; i < r.height; ++i) {
        const int64_t row = toY > fromY ? r.height - 1 - i : i;
        std::memmove(pixels + (toY + row) * pitch + toX * bpp, pixels + (fromY + row) * pitch + fromX * bpp,
                     size_t(r.width * bpp));
    }
}

// Shows content rectangle `source` of the widget's shown picture at (dstX, dstY) on the screen,
// placed and clipped as BlitSurfaceRect would from a content-sized picture.
ClipRect ShowContent(ScreenWrites& screen, Widget& w, ClipRect source, int64_t dstX, int64_t dstY) {
    if (w.activeSurface != w.displaySurface.get() || !w.baseSurface) {
        return BlitSurfaceRect(w.activeSurface, source, screen.surface, dstX, dstY, &screen);
    }
    // The clip against the content, as against the base; what remains lies in the window.
    ClipBlitSource(source, w.baseSurface->w, w.baseSurface->h, dstX, dstY);
    return BlitSurfaceRect(w.displaySurface.get(),
                           ClipRect{source.x - w.windowX, source.y - w.windowY, source.width, source.height},
                           screen.surface, dstX, dstY, &screen);
}

Widget::Shown ShownState(const Widget& w) {
    Widget::Shown s;
    s.source = w.activeSurface;
    s.sourceWidth = w.activeSurface ? w.activeSurface->w : 0;
    s.sourceHeight = w.activeSurface ? w.activeSurface->h : 0;
    s.x = w.x, s.y = w.y, s.viewWidth = w.viewWidth, s.viewHeight = w.viewHeight;
    s.scrollX = w.scrollX, s.scrollY = w.scrollY;
    s.contentWidth = w.contentWidth, s.contentHeight = w.contentHeight;
    s.flags = w.flags;
    s.arrowsHeld = (w.leftArrowDown != 0) | (w.rightArrowDown != 0) << 1 | (w.upArrowDown != 0) << 2 |
                   (w.downArrowDown != 0) << 3 | (w.thumbHeld != 0) << 4;
    s.valid = true;
    return s;
}

// A held arrow or thumb moves the view during the composition itself.
bool Scrolling(const Widget& w) {
    return w.leftArrowDown || w.rightArrowDown || w.upArrowDown || w.downArrowDown || w.thumbHeld;
}

// The scroll bars placed by the view rectangle `at`, noting the screen area each covers (one
// bounding box for both would hold the whole view).
void DrawBars(ScreenWrites& screen, int pointerX, Widget& w, const ClipRect& at) {
    const uint32_t flags = w.flags;
    const uint32_t bars[2] = {HorizontalScrollBar, VerticalScrollBar};
    for (int i = 0; i < 2; ++i) {
        w.shownBars[i] = ClipRect{};
        screen.extent = &w.shownBars[i];
        w.flags = flags & bars[i];
        DrawScrollBars(screen, pointerX, w, Saturate(at.x), Saturate(at.y), Saturate(at.width), Saturate(at.height));
    }
    w.flags = flags;
    screen.extent = nullptr;
}

// The whole view: its content copied to the screen and its scroll bars, as if all had changed.
void ComposeWhole(ScreenWrites& screen, int pointerX, Widget& w) {
    w.shown = ShownState(w);
    // Where the content landed on the screen places the bars; a blit that cannot happen at
    // all leaves the view's own rectangle, as SDL does.
    ClipRect view{w.x, w.y, w.viewWidth, w.viewHeight};
    w.shownView = ClipRect{};
    if (screen.surface && w.activeSurface) {
        view = ShowContent(screen, w, ClipRect{w.scrollX, w.scrollY, w.viewWidth, w.viewHeight}, w.x, w.y);
        w.shownView = view;
    }
    w.barsAt = view;
    DrawBars(screen, pointerX, w, view);
}

// Copies the content behind each of these screen areas that lies in the shown view again.
void ComposeAreas(ScreenWrites& screen, Widget& w, const std::vector<ClipRect>& areas, RectList& drawn) {
    const int64_t dx = int64_t(w.x) - w.scrollX;
    const int64_t dy = int64_t(w.y) - w.scrollY;
    for (const ClipRect& area : areas) {
        const ClipRect r = Intersection(area, w.shownView);
        if (r.Empty()) continue;
        ShowContent(screen, w, ClipRect{r.x - dx, r.y - dy, r.width, r.height}, r.x, r.y);
        drawn.Add(r);
    }
}

// Only what changed: the content drawn since the last composition, transient drawing of this
// one and of the last (taken back since), and whatever other views wrote over this one's place.
void ComposeChanges(ScreenWrites& screen, int pointerX, Widget& w, const RectList& transient, const RectList& exposed, RectList& drawn) {
    const int64_t dx = int64_t(w.x) - w.scrollX;
    const int64_t dy = int64_t(w.y) - w.scrollY;
    // Transient drawing mostly lands where the last one was taken back: such areas join into one.
    RectList areas;
    auto onScreen = [&](const ClipRect& c) {
        if (!c.Empty()) areas.Add(ClipRect{c.x + dx, c.y + dy, c.width, c.height});
    };
    for (const ClipRect& c : transient.Rects()) onScreen(c);
    for (const ClipRect& c : w.restoredAtCompose.Rects()) onScreen(c);
    onScreen(w.drawnSinceCompose);
    std::vector<ClipRect> all = areas.Rects();
    all.insert(all.end(), exposed.Rects().begin(), exposed.Rects().end());
    all.insert(all.end(), drawn.Rects().begin(), drawn.Rects().end());
    ComposeAreas(screen, w, all, drawn);
    // The bars come after the content, so content copied over them means drawing them again.
    for (const ClipRect& bar : w.shownBars) {
        if (exposed.Intersects(bar) || drawn.Intersects(bar)) {
            DrawBars(screen, pointerX, w, w.barsAt);
            drawn.Add(w.shownBars[0]);
            drawn.Add(w.shownBars[1]);
            break;
        }
    }
}

}  // namespace

bool Widget::SyncWindow() {
    if (!baseSurface) {
        displaySurface.reset();
        return false;
    }
    ClipRect want = WindowRect(*this);
    // A view wholly outside the content shows nothing; a one-pixel window keeps the code simple.
    if (want.Empty()) want = ClipRect{0, 0, 1, 1};
    SDL_Surface* d = displaySurface.get();
    if (d && d->w == want.width && d->h == want.height) {
        if (want.x == windowX && want.y == windowY) return true;
        // Same size, moved: what both windows hold is shifted, the rest comes from the base.
        const ClipRect old{windowX, windowY, d->w, d->h};
        const ClipRect kept = Intersection(old, want);
        ShiftWindow(*this, kept, kept.x - want.x, kept.y - want.y);
        windowX = want.x;
        windowY = want.y;
        if (kept.Empty()) {
            FillWindowFromBase(*this, want);
            return true;
        }
        FillWindowFromBase(*this, ClipRect{want.x, want.y, want.width, kept.y - want.y});
        FillWindowFromBase(*this, ClipRect{want.x, kept.y + kept.height, want.width,
                                           want.y + want.height - kept.y - kept.height});
        FillWindowFromBase(*this, ClipRect{want.x, kept.y, kept.x - want.x, kept.height});
        FillWindowFromBase(*this, ClipRect{kept.x + kept.width, kept.y,
                                           want.x + want.width - kept.x - kept.width, kept.height});
        return true;
    }
    // A new size: the window is filled from the base whole.
    if (!ResizeStoredSurface(displayStore, displaySurface, int(want.width), int(want.height), false)) {
        // Either both pictures exist or neither: half a widget would only confuse the drawing code.
        baseSurface.reset();
        displaySurface.reset();
        activeSurface = nullptr;
        return false;
    }
    windowX = want.x;
    windowY = want.y;
    FillWindowFromBase(*this, want);
    activeSurface = transientMode == 1 ? displaySurface.get() : baseSurface.get();
    return true;
}

int WidgetSet::CreateWidget(const std::string& name, uint32_t flags, int width, int height, ClickCallback callback) {
    int index = FindWidget(name);
    if (index >= 0) {
        ResizeContent(name, width, height);
        widgets[size_t(index)].callback = callback;
        return index;
    }
    Widget widget;
    widget.contentWidth = widget.viewWidth = width;
    widget.contentHeight = widget.viewHeight = height;
    widget.name = name;
    widget.flags = flags;
    widget.callback = callback;
    // Either both pictures exist or neither: half a widget would only confuse the drawing code.
    if (!ResizeStoredSurface(widget.baseStore, widget.baseSurface, width, height)) widget.baseSurface.reset();
    widget.SyncWindow();
    UseModeSurface(widget);
    widgets.push_back(std::move(widget));
    return int(widgets.size()) - 1;
}

int WidgetSet::FindWidget(const std::string& name) const {
    for (size_t i = 0; i < widgets.size(); ++i) {
        if (widgets[i].name == name) return int(i);
    }
    return -1;
}

Widget* WidgetSet::Find(const std::string& name) {
    int index = FindWidget(name);
    return index < 0 ? nullptr : &widgets[size_t(index)];
}

const Widget* WidgetSet::Find(const std::string& name) const {
    int index = FindWidget(name);
    return index < 0 ? nullptr : &widgets[size_t(index)];
}

void WidgetSet::SetWidgetX(const std::string& name, int value) {
    if (Widget* w = Find(name)) w->x = value;
}

void WidgetSet::SetWidgetY(const std::string& name, int value) {
    if (Widget* w = Find(name)) w->y = value;
}

void WidgetSet::SetViewWidth(const std::string& name, int value) {
    if (Widget* w = Find(name)) w->viewWidth = value;
}

void WidgetSet::SetViewHeight(const std::string& name, int value) {
    if (Widget* w = Find(name)) w->viewHeight = value;
}

void WidgetSet::SetScrollX(const std::string& name, int value) {
    if (Widget* w = Find(name)) w->scrollX = value;
}

void WidgetSet::SetScrollY(const std::string& name, int value) {
    if (Widget* w = Find(name)) w->scrollY = value;
}

int WidgetSet::GetContentWidth(const std::string& name) const {
    int index = FindWidget(name);
    return index < 0 ? 0 : widgets[size_t(index)].contentWidth;
}

int WidgetSet::GetContentHeight(const std::string& name) const {
    int index = FindWidget(name);
    return index < 0 ? 0 : widgets[size_t(index)].contentHeight;
}

void WidgetSet::ResizeContent(const std::string& name, int width, int height) {
    if (Widget* w = Find(name)) ResizeWidget(*w, width, height, true);
}

void WidgetSet::ResizeContentForRepaint(Widget& widget, int width, int height) {
    ResizeWidget(widget, width, height, false);
}

void WidgetSet::RefreshDisplay(Widget& widget) {
    if (!widget.baseSurface) return;
    widget.NoteDrawn(ClipRect{0, 0, widget.baseSurface->w, widget.baseSurface->h});
    if (!widget.displaySurface) {
        widget.SyncWindow();  // a new window is filled from the base
        UseModeSurface(widget);
        return;
    }
    // The window filled anew, without first shifting what it held.
    const ClipRect want = WindowRect(widget);
    if (!want.Empty() && want.width == widget.displaySurface->w && want.height == widget.displaySurface->h) {
        widget.windowX = want.x;
        widget.windowY = want.y;
    } else if (!widget.SyncWindow()) {
        UseModeSurface(widget);
        return;
    }
    SDL_Surface* d = widget.displaySurface.get();
    FillWindowFromBase(widget, ClipRect{widget.windowX, widget.windowY, d->w, d->h});
}

void WidgetSet::SetPersistentDrawing(const std::string& name) {
    if (Widget* w = Find(name)) SetPersistentDrawing(*w);
}

void WidgetSet::SetTransientDrawing(const std::string& name) {
    if (Widget* w = Find(name)) SetTransientDrawing(*w);
}

void WidgetSet::SetPersistentDrawing(Widget& widget) {
    widget.transientMode = 0;
    UseModeSurface(widget);
}

void WidgetSet::SetTransientDrawing(Widget& widget) {
    widget.transientMode = 1;
    UseModeSurface(widget);
}

void WidgetSet::GetPointerInWidget(const std::string& name, const PointerState& pointer, int& x, int& y) const {
    int index = FindWidget(name);
    if (index < 0) {
        x = y = 0;
        return;
    }
    const Widget& w = widgets[size_t(index)];
    x = Saturate(int64_t(pointer.x) - w.x + w.scrollX);
    y = Saturate(int64_t(pointer.y) - w.y + w.scrollY);
}

void WidgetSet::Compose(const PointerState& pointer) {
    screen.composing = true;
    const bool all = composeAll || screen.outsideCompose || composedScreen != screen.surface ||
                     composedWidgets != widgets.size() || !screen.surface;
    // A view drawn whole may have moved: what it covered before must show what lies beneath.
    std::vector<uint8_t> whole(widgets.size());
    RectList exposed;
    for (size_t i = 0; i < widgets.size(); ++i) {
        Widget& w = widgets[i];
        w.SyncWindow();
        UseModeSurface(w);
        whole[i] = all || !(w.shown == ShownState(w)) || Scrolling(w);
        if (whole[i] && w.shown.valid) {
            exposed.Add(w.shownView);
            exposed.Add(w.shownBars[0]);
            exposed.Add(w.shownBars[1]);
        }
    }
    RectList drawn;  // screen areas this composition wrote so far, which later views cover again
    RectList transient;
    for (size_t i = 0; i < widgets.size(); ++i) {
        Widget& w = widgets[i];
        transient.Clear();
        for (const WidgetRect& r : w.transientRects) transient.Add(ClipRect{r.x, r.y, r.width, r.height});
        if (whole[i]) {
            ComposeWhole(screen, pointer.x, w);
            drawn.Add(w.shownView);
            drawn.Add(w.shownBars[0]);
            drawn.Add(w.shownBars[1]);
        } else {
            ComposeChanges(screen, pointer.x, w, transient, exposed, drawn);
        }
        for (const WidgetRect& r : w.transientRects) {
            BlitSurfaceRect(w.baseSurface.get(), ClipRect{r.x, r.y, r.width, r.height}, w.displaySurface.get(),
                            r.x - w.windowX, r.y - w.windowY);
        }
        w.transientRects.clear();
        w.restoredAtCompose = transient;
        w.drawnSinceCompose = ClipRect{};
    }
    composeAll = false;
    composedScreen = screen.surface;
    composedWidgets = widgets.size();
    screen.outsideCompose = false;
    screen.composing = false;
    int64_t phase = int64_t(dashPhase) - 1;
    dashPhase = (phase > 8 || phase < 1) ? 8 : int32_t(phase);
}

void WidgetSet::DispatchMouseDown(int px, int py, int code) {
    for (Widget& w : widgets) {
        const int64_t left = w.x;
        const int64_t top = w.y;
        if (left <= px && px <= left + w.viewWidth && top <= py && py <= top + w.viewHeight) {
            // A widget without a callback still takes the press: it has no one to pass it to.
            if (w.callback) w.callback(Saturate(px - left + w.scrollX), Saturate(py - top + w.scrollY), code);
            return;
        }
        if (PressScrollBar(w, px, py)) return;
    }
}

void WidgetSet::ReleaseScrollArrows() {
    for (Widget& w : widgets) w.thumbHeld = 0;
    for (Widget& w : widgets) {
        for (int32_t* held : {&w.rightArrowDown, &w.leftArrowDown, &w.upArrowDown, &w.downArrowDown}) {
            if (*held == 1) {
                *held = 0;
                return;
            }
        }
    }
}
