// The panel that shows the screen surface, runs the redraw cycle and routes input.
#pragma once

#include <wx/wx.h>

#include "widgets/Surface.h"

class SDLPanel : public wxPanel {
public:
    explicit SDLPanel(wxWindow* parent);
    ~SDLPanel() override;

    // The panel owns the screen surface from start-up until it is destroyed.
    void TakeScreenSurface(SurfacePtr surface);

    void OnMouse(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnIdle(wxIdleEvent& event);

private:
    SurfacePtr screen_;

    wxDECLARE_CLASS(SDLPanel);
    wxDECLARE_EVENT_TABLE();
};
