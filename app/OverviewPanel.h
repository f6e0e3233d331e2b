// The overview strip under the picture: the whole map of the level shown, the map view's part
// framed; a click or a drag in it moves the map view there.
#pragma once

#include <wx/wx.h>

#include "editor/EditorSession.h"
#include "editor/Overview.h"

class OverviewPanel : public wxPanel {
public:
    explicit OverviewPanel(wxWindow* parent);

    void Attach(EditorSession* session);
    // The strip's size for the picture's zoom: as wide as the picture, 8 pixels a square's height.
    void SetZoom(int zoom);

    // A click leaves the keyboard with the picture, where the level and tool keys go.
    bool AcceptsFocus() const override { return false; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    // A new picture once the notices of one command are all in.
    void Schedule();
    void Remake();

    EditorSession* session_ = nullptr;
    // The subscriptions end with the panel.
    Document::Subscription listening_;
    EditorSession::ViewSubscription viewListening_;
    bool scheduled_ = false;
    Overview shown_;
};
