// The overview strip under the picture: the whole map of the level shown, the map view's part
// framed; a click or a drag in it moves the map view there.
#pragma once

#include <wx/wx.h>

#include <memory>

#include "editor/Document.h"
#include "editor/Overview.h"

class EditorSession;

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
    void OnIdle(wxIdleEvent& event);

    EditorSession* session_ = nullptr;
    // Set by the document's change notices; the subscription ends with the panel.
    std::shared_ptr<bool> changed_ = std::make_shared<bool>(true);
    Document::Subscription listening_;
    Overview shown_;
    // What the strip showed last besides the bytes: the level, the view's scroll, the map's width.
    int level_ = -1, scrollX_ = -1, contentWidth_ = -1;
    bool usable_ = false;
};
