// The panel that shows the screen surface, runs the redraw cycle and routes input.
#pragma once

#include <wx/wx.h>

#include <memory>
#include <vector>

#ifdef __WXGTK__
#include <cairo.h>

#include "app/X11Drawing.h"
#endif
#include "widgets/ScreenDamage.h"
#include "widgets/Surface.h"

class EditorSession;

#ifdef __WXGTK__
struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;
#endif

class ScreenPanel : public wxPanel {
public:
    explicit ScreenPanel(wxWindow* parent);
    ~ScreenPanel() override;

    // The panel owns the screen surface from start-up until it is destroyed, and lends it to the
    // session it shows.
    void TakeScreenSurface(SurfacePtr surface);
    // The session whose screen the panel shows and to which it passes the input; null for none.
    void Attach(EditorSession* session);
    // Screen pixels per picture pixel, 1-4: each picture pixel an exact square, the panel's size
    // and the pointer's position following.
    void SetZoom(int zoom);
    int Zoom() const { return zoom_; }
    static constexpr int kMaxZoom = 4;

    // Takes the screen's changed pixels into the shown picture; returns their areas.
    std::vector<ClipRect> SyncPicture();
    // Shows the areas SyncPicture took in: straight on the window, or by asking for their paint.
    void ShowChanges(std::vector<ClipRect> changed);

    void OnMouse(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnSize(wxSizeEvent& event);

private:
    // A screen surface of the panel's size at the zoom, handed to the session.
    void FitScreen();
#ifdef __WXGTK__
    // Copies the pending areas of the picture to the kept picture the window is painted from.
    void UpdateShown();
    // Puts the changed areas on the window at once; false when it cannot (they wait for a paint).
    bool DrawChanges(const std::vector<ClipRect>& changed);
    // Window pixels per pixel of the picture: the zoom, or 1 when the server scales it.
    int PictureZoom() const { return serverScales_ ? 1 : zoom_; }
#endif

    // A window position in picture pixels.
    int Picture(int windowCoordinate) const;

    SurfacePtr screen_;
    EditorSession* session_ = nullptr;
    int zoom_ = 1;
#ifdef __WXGTK__
    // The screen as last shown, at the zoom, in the display's pixel format; changed in place.
    // Zoomed, an X server that scales pictures (serverScales_) gets it at 1x and scales it itself.
    CairoSurfacePtr picture_;
    bool serverScales_ = false;
    // When the picture is zoomed, the same pixels at 1x (empty when the picture is at 1x).
    std::vector<uint32_t> seen_;
    // The same picture kept where the window's drawing happens (the X server), and the areas of
    // it that still wait for the changed pixels. Made by the first paint.
    CairoSurfacePtr shown_;
    RectList pending_;
    // pending_ held areas before the last sync added its own.
    bool olderPending_ = false;
    X11Drawing x11_;
#else
    // Elsewhere the portable way: the screen as last shown, at the zoom, kept as a bitmap that
    // each paint copies from; only the changed areas are painted again.
    wxBitmap picture_;
    // The same pixels at 1x (0xRRGGBB), to find what changed.
    std::vector<uint32_t> seen_;
#endif

    wxDECLARE_CLASS(ScreenPanel);
    wxDECLARE_EVENT_TABLE();
};
