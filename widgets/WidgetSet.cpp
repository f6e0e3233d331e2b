#include "widgets/WidgetSet.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "widgets/ScrollBar.h"

PointerState pointerState;
WidgetSet widgetSet;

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
    // When SDL cannot make the new pictures the widget keeps its old ones and their size.
    if (!ResizeStoredSurface(w.baseStore, w.baseSurface, newWidth, newHeight, keepPixels)) return;
    if (!ResizeStoredSurface(w.displayStore, w.displaySurface, newWidth, newHeight, keepPixels)) {
        // Memory ran short half way: either both pictures exist or neither.
        w.baseSurface.reset();
        w.displaySurface.reset();
    }
    w.contentWidth = newWidth;
    w.contentHeight = newHeight;
    UseModeSurface(w);
    w.NoteDrawn(ClipRect{0, 0, newWidth, newHeight});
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
void DrawBars(Widget& w, const ClipRect& at) {
    const uint32_t flags = w.flags;
    const uint32_t bars[2] = {HorizontalScrollBar, VerticalScrollBar};
    for (int i = 0; i < 2; ++i) {
        w.shownBars[i] = ClipRect{};
        screenWrites.extent = &w.shownBars[i];
        w.flags = flags & bars[i];
        DrawScrollBars(w, Saturate(at.x), Saturate(at.y), Saturate(at.width), Saturate(at.height));
    }
    w.flags = flags;
    screenWrites.extent = nullptr;
}

// The whole view: its content copied to the screen and its scroll bars, as if all had changed.
void ComposeWhole(Widget& w) {
    w.shown = ShownState(w);
    // Where the content landed on the screen places the bars; a blit that cannot happen at
    // all leaves the view's own rectangle, as SDL does.
    ClipRect view{w.x, w.y, w.viewWidth, w.viewHeight};
    w.shownView = ClipRect{};
    if (screenSurface && w.activeSurface) {
        view = BlitSurfaceRect(w.activeSurface, ClipRect{w.scrollX, w.scrollY, w.viewWidth, w.viewHeight},
                               screenSurface, w.x, w.y);
        w.shownView = view;
    }
    w.barsAt = view;
    DrawBars(w, view);
}

// Copies the content behind each of these screen areas that lies in the shown view again.
void ComposeAreas(Widget& w, const std::vector<ClipRect>& areas, RectList& drawn) {
    const int64_t dx = int64_t(w.x) - w.scrollX;
    const int64_t dy = int64_t(w.y) - w.scrollY;
    for (const ClipRect& area : areas) {
        const ClipRect r = Intersection(area, w.shownView);
        if (r.Empty()) continue;
        BlitSurfaceRect(w.activeSurface, ClipRect{r.x - dx, r.y - dy, r.width, r.height}, screenSurface, r.x, r.y);
        drawn.Add(r);
    }
}

// Only what changed: the content drawn since the last composition, transient drawing of this
// one and of the last (taken back since), and whatever other views wrote over this one's place.
void ComposeChanges(Widget& w, const RectList& transient, const RectList& exposed, RectList& drawn) {
    const int64_t dx = int64_t(w.x) - w.scrollX;
    const int64_t dy = int64_t(w.y) - w.scrollY;
    std::vector<ClipRect> areas;
    auto onScreen = [&](const ClipRect& c) { areas.push_back(ClipRect{c.x + dx, c.y + dy, c.width, c.height}); };
    for (const ClipRect& c : transient.Rects()) onScreen(c);
    for (const ClipRect& c : w.restoredAtCompose.Rects()) onScreen(c);
    onScreen(w.drawnSinceCompose);
    areas.insert(areas.end(), exposed.Rects().begin(), exposed.Rects().end());
    areas.insert(areas.end(), drawn.Rects().begin(), drawn.Rects().end());
    ComposeAreas(w, areas, drawn);
    // The bars come after the content, so content copied over them means drawing them again.
    for (const ClipRect& bar : w.shownBars) {
        if (exposed.Intersects(bar) || drawn.Intersects(bar)) {
            DrawBars(w, w.barsAt);
            drawn.Add(w.shownBars[0]);
            drawn.Add(w.shownBars[1]);
            break;
        }
    }
}

}  // namespace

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
    if (!ResizeStoredSurface(widget.baseStore, widget.baseSurface, width, height) ||
        !ResizeStoredSurface(widget.displayStore, widget.displaySurface, width, height)) {
        widget.baseSurface.reset();
        widget.displaySurface.reset();
    }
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
    SDL_Surface* base = widget.baseSurface.get();
    SDL_Surface* display = widget.displaySurface.get();
    if (!base || !display) return;
    widget.NoteDrawn(ClipRect{0, 0, display->w, display->h});
    if (base->w == display->w && base->h == display->h && base->pitch == display->pitch &&
        base->format->BitsPerPixel > 8 && base->format->BitsPerPixel == display->format->BitsPerPixel &&
        base->format->Rmask == display->format->Rmask &&
        base->format->Gmask == display->format->Gmask && base->format->Bmask == display->format->Bmask &&
        base->format->Amask == display->format->Amask && !SDL_MUSTLOCK(base) && !SDL_MUSTLOCK(display) &&
        base->pixels && display->pixels) {
        // One copy of the whole picture, row padding included.
        std::memcpy(display->pixels, base->pixels, size_t(base->pitch) * size_t(base->h));
        return;
    }
    BlitSurfaceRect(base, ClipRect{0, 0, base->w, base->h}, display, 0, 0);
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

void WidgetSet::GetPointerInWidget(const std::string& name, int& x, int& y) const {
    int index = FindWidget(name);
    if (index < 0) {
        x = y = 0;
        return;
    }
    const Widget& w = widgets[size_t(index)];
    x = Saturate(int64_t(pointerState.x) - w.x + w.scrollX);
    y = Saturate(int64_t(pointerState.y) - w.y + w.scrollY);
}

void WidgetSet::GetPointerPosition(int& x, int& y) const {
    x = pointerState.x;
    y = pointerState.y;
}

void WidgetSet::Compose() {
    screenWrites.composing = true;
    const bool all = composeAll || screenWrites.outsideCompose || composedScreen != screenSurface ||
                     composedWidgets != widgets.size() || !screenSurface;
    // A view drawn whole may have moved: what it covered before must show what lies beneath.
    std::vector<uint8_t> whole(widgets.size());
    RectList exposed;
    for (size_t i = 0; i < widgets.size(); ++i) {
        Widget& w = widgets[i];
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
            ComposeWhole(w);
            drawn.Add(w.shownView);
            drawn.Add(w.shownBars[0]);
            drawn.Add(w.shownBars[1]);
        } else {
            ComposeChanges(w, transient, exposed, drawn);
        }
        for (const WidgetRect& r : w.transientRects) {
            BlitSurfaceRect(w.baseSurface.get(), ClipRect{r.x, r.y, r.width, r.height}, w.displaySurface.get(), r.x,
                            r.y);
        }
        w.transientRects.clear();
        w.restoredAtCompose = transient;
        w.drawnSinceCompose = ClipRect{};
    }
    composeAll = false;
    composedScreen = screenSurface;
    composedWidgets = widgets.size();
    screenWrites.outsideCompose = false;
    screenWrites.composing = false;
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
