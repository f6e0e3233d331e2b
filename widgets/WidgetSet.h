// Named, scrollable widgets composed onto the screen surface.
//
// Every widget shows the rectangle (scrollX, scrollY, viewWidth, viewHeight) of its
// content at (x, y) on the screen. Lasting content lives in baseSurface; transient
// drawing goes to displaySurface only and is copied back from baseSurface after the
// next Compose, so it lasts exactly one composition.
#pragma once

#include <SDL/SDL.h>
#include <cstdint>
#include <string>
#include <vector>

#include "widgets/Surface.h"

using ClickCallback = int (*)(int x, int y, int code);

constexpr uint32_t HorizontalScrollBar = 0x8;
constexpr uint32_t VerticalScrollBar = 0x2;

struct WidgetRect {
    int32_t x, y, width, height;
    bool operator==(const WidgetRect&) const = default;
};

struct Widget {
    SDL_Surface* activeSurface = nullptr;  // displaySurface in transient mode, else baseSurface
    // The pictures' pixels; declared first so the surfaces go before the memory they show.
    std::vector<uint8_t> baseStore;
    std::vector<uint8_t> displayStore;
    SurfacePtr baseSurface;
    SurfacePtr displaySurface;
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
};

struct PointerState {
    int32_t buttonDown = 0;
    int32_t x = 0;
    int32_t y = 0;
};
extern PointerState pointerState;

struct WidgetSet {
    std::vector<Widget> widgets;
    int32_t dashPhase = 0;

    int CreateWidget(const std::string& name, uint32_t flags, int width, int height, ClickCallback callback);
    int FindWidget(const std::string& name) const;
    Widget* Find(const std::string& name);  // null when no widget has the name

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
    // Makes the display picture equal to the base picture, after painting into the base alone.
    void RefreshDisplay(Widget& widget);
    void SetPersistentDrawing(const std::string& name);
    void SetTransientDrawing(const std::string& name);
    void SetPersistentDrawing(Widget& widget);
    void SetTransientDrawing(Widget& widget);
    void GetPointerInWidget(const std::string& name, int& x, int& y) const;
    void GetPointerPosition(int& x, int& y) const;

    void Compose();
    void DispatchMouseDown(int px, int py, int code);
    void ReleaseScrollArrows();

    // Drawing into a widget's content (coordinates are content pixels).
    void FillWidgetRect(const std::string& name, Uint32 colour, int x, int y, int width, int height);
    void DrawDashedFrame(const std::string& name, Uint32 colour, int x, int y, int width, int height);
    void ClearWidget(const std::string& name);
    // The fast path for one 8x8 tile: paints pixel i (row-major) with colours[i] where bit i of
    // mask is set. The pixels, surfaces and restored area equal those of one FillWidgetRect per
    // painted pixel; in transient mode the tile's 8x8 rectangle is recorded once.
    void PaintTile(Widget& widget, const Uint32 colours[64], uint64_t mask, int x, int y);
    // PaintTile with the pixels as ready 3-byte rows, for widgets whose pictures have that depth.
    void PaintTileRows(Widget& widget, const TileRows& rows, uint64_t mask, int x, int y);
};
extern WidgetSet widgetSet;

void ClearScreen();
void ClearScreenRect(int x, int y, int width, int height);
