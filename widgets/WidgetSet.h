// Named, scrollable widgets composed onto the screen surface.
//
// Every widget shows the rectangle (scrollX, scrollY, viewWidth, viewHeight) of its
// content at (x, y) on the screen. Lasting content lives in baseSurface, content-sized.
// displaySurface is only a window onto the content: the part of the view that lies in the
// content, its top-left at content (windowX, windowY). Persistent drawing reaches the base and
// the window; transient drawing only the window (clipped to it, so nothing outside the view is
// kept) and is copied back from baseSurface after the next Compose, so it lasts exactly one
// composition. A scroll or view change moves the window, refilling it from the base, before
// the next drawing or composition.
//
// Compose writes to the screen only what changed since it last ran: views whose place, size,
// scroll or picture changed, the areas drawn into the pictures, and the scroll bars when their
// state changed. Anything written to the screen outside Compose makes the next one draw
// everything. The screen surface's changed areas are in `screen` (widgets/ScreenDamage.h).
#pragma once

#include <SDL/SDL.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "widgets/ScreenDamage.h"
#include "widgets/Surface.h"

using ClickCallback = std::function<int(int x, int y, int code)>;

constexpr uint32_t HorizontalScrollBar = 0x8;
constexpr uint32_t VerticalScrollBar = 0x2;

struct WidgetRect {
    int32_t x, y, width, height;
    bool operator==(const WidgetRect&) const = default;
};

struct Widget {
    SDL_Surface* activeSurface = nullptr;  // displaySurface in transient mode, else baseSurface
    // The pictures' pixels; declared first so the surfaces go before the memory they show.
    PixelStore baseStore;
    PixelStore displayStore;
    SurfacePtr baseSurface;
    SurfacePtr displaySurface;
    int64_t windowX = 0;  // the content position of displaySurface's top-left pixel
    int64_t windowY = 0;
    int32_t contentWidth = 0;
    int32_t contentHeight = 0;
    int32_t scrollX = 0;
    int32_t scrollY = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t viewWidth = 0;
    int32_t viewHeight = 0;
    std::string name;
    ClickCallback callback = nullptr;
    int32_t transientMode = 1;
    std::vector<WidgetRect> transientRects;
    uint32_t flags = 0;
    int32_t leftArrowDown = 0;
    int32_t rightArrowDown = 0;
    int32_t upArrowDown = 0;
    int32_t downArrowDown = 0;
    int32_t thumbHeld = 0;  // 1 while the horizontal thumb follows the pointer
    int32_t thumbGrabX = 0;  // where on the thumb it was pressed

    // What the last composition showed of the widget, so the next one redraws only what changed.
    struct Shown {
        const SDL_Surface* source = nullptr;
        int sourceWidth = 0, sourceHeight = 0;
        int32_t x = 0, y = 0, viewWidth = 0, viewHeight = 0, scrollX = 0, scrollY = 0;
        int32_t contentWidth = 0, contentHeight = 0;
        uint32_t flags = 0;
        int32_t arrowsHeld = 0;  // the arrows' and the thumb's held states, one bit each
        bool valid = false;
        bool operator==(const Shown&) const = default;
    };
    Shown shown;
    ClipRect shownView;     // where the content landed on the screen (empty when nothing was copied)
    ClipRect barsAt;        // the view rectangle the scroll bars were placed by
    ClipRect shownBars[2];  // the screen areas the horizontal and the vertical scroll bar cover
    ClipRect drawnSinceCompose;  // content changed outside transient drawing since the last composition
    RectList restoredAtCompose;  // content the last composition took transient drawing back from

    // Notes that the pictures changed in this content area other than by transient drawing, so
    // the next composition shows it. Code that writes the pictures' pixels itself must call it.
    void NoteDrawn(const ClipRect& area) { drawnSinceCompose = BoundingBox(drawnSinceCompose, area); }

    // Moves and sizes the display window onto the part of the view inside the content, keeping
    // what it already shows there and copying the rest from the base. False when there is no
    // window (no pictures, or memory ran short: then neither picture is left).
    bool SyncWindow();
};

// The left button and the pointer over the screen, in screen pixels.
struct PointerState {
    int32_t buttonDown = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// One screen and the widgets composed onto it.
struct WidgetSet {
    ScreenWrites screen;
    std::vector<Widget> widgets;
    int32_t dashPhase = 0;
    // The next composition draws every view and scroll bar whole, as if everything had changed.
    bool composeAll = true;
    const SDL_Surface* composedScreen = nullptr;
    size_t composedWidgets = 0;

    int CreateWidget(const std::string& name, uint32_t flags, int width, int height, ClickCallback callback);
    int FindWidget(const std::string& name) const;
    Widget* Find(const std::string& name);  // null when no widget has the name
    const Widget* Find(const std::string& name) const;

    void SetWidgetX(const std::string& name, int value);
    void SetWidgetY(const std::string& name, int value);
    void SetViewWidth(const std::string& name, int value);
    void SetViewHeight(const std::string& name, int value);
    void SetScrollX(const std::string& name, int value);
    void SetScrollY(const std::string& name, int value);
    int GetContentWidth(const std::string& name) const;   // 0 for an unknown name
    int GetContentHeight(const std::string& name) const;  // 0 for an unknown name
    void ResizeContent(const std::string& name, int width, int height);
    // ResizeContent for a caller that then paints every pixel of both pictures: no pixel is kept
    // or blackened, and pictures of the same size stay as they are.
    void ResizeContentForRepaint(Widget& widget, int width, int height);
    // Makes the display window equal to the base picture, after painting into the base alone.
    void RefreshDisplay(Widget& widget);
    void SetPersistentDrawing(const std::string& name);
    void SetTransientDrawing(const std::string& name);
    void SetPersistentDrawing(Widget& widget);
    void SetTransientDrawing(Widget& widget);
    // The pointer in the widget's content pixels (0, 0 for an unknown name).
    void GetPointerInWidget(const std::string& name, const PointerState& pointer, int& x, int& y) const;

    // A held scroll-bar thumb follows the pointer.
    void Compose(const PointerState& pointer);
    void DispatchMouseDown(int px, int py, int code);
    void ReleaseScrollArrows();

    // Drawing into a widget's content (coordinates are content pixels).
    void FillWidgetRect(const std::string& name, Uint32 colour, int x, int y, int width, int height);
    void DrawDashedFrame(const std::string& name, Uint32 colour, int x, int y, int width, int height);
    void ClearWidget(const std::string& name);
    // The fast path for one 8x8 tile: paints pixel i (row-major) with colours[i] where bit i of
    // mask is set. The pixels, surfaces and restored area equal those of one FillWidgetRect per
    // painted pixel; in transient mode the tile's 8x8 rectangle is recorded once.
    static void PaintTile(Widget& widget, const Uint32 colours[64], uint64_t mask, int x, int y);
    // PaintTile with the pixels as ready 3-byte rows, for widgets whose pictures have that depth.
    static void PaintTileRows(Widget& widget, const TileRows& rows, uint64_t mask, int x, int y);

    // Blackens the screen, or a rectangle of it.
    void ClearScreen();
    void ClearScreenRect(int x, int y, int width, int height);
};
