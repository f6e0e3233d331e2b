#include "app/OverviewPanel.h"

#include <wx/dcbuffer.h>

#include "editor/EditorSession.h"
#include "level/LevelView.h"

namespace {
constexpr int kMargin = 4;
constexpr int kRowHeight = 8;  // pixels a square's height at 1x
constexpr int kRows = 6;
}  // namespace

OverviewPanel::OverviewPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetZoom(1);
    Bind(wxEVT_PAINT, &OverviewPanel::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &OverviewPanel::OnMouse, this);
    Bind(wxEVT_MOTION, &OverviewPanel::OnMouse, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Schedule();
        event.Skip();
    });
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        Schedule();
        event.Skip();
    });
}

void OverviewPanel::Attach(EditorSession* session) {
    session_ = session;
    listening_.Reset();
    viewListening_.Reset();
    if (session_) {
        // The bytes, the level shown and the map view's scroll: what the strip shows.
        listening_ = session_->document().Listen([this](const DocumentNotice& notice) {
            if (notice.kind != DocumentNotice::Kind::BatchBegin) Schedule();
        });
        viewListening_ = session_->ListenView([this](const EditorSession::ViewNotice& notice) {
            if (notice == EditorSession::ViewNotice::Level || notice == EditorSession::ViewNotice::Scroll) Schedule();
        });
    }
    Schedule();
}

void OverviewPanel::Schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    // Many notices in a row (a fill's bytes) make one new picture, once the command is done.
    CallAfter([this] {
        scheduled_ = false;
        Remake();
    });
}

void OverviewPanel::SetZoom(int zoom) {
    // As wide as the window, never narrower than its start size; taller with the zoom.
    SetMinSize(wxSize(kScreenWidth, kRows * kRowHeight * zoom + 2 * kMargin));
    Schedule();
}

void OverviewPanel::Remake() {
    if (!session_ || !IsShown()) return;
    const wxSize client = GetClientSize();
    shown_ = MakeOverview(*session_, client.x - 2 * kMargin, client.y - 2 * kMargin);
    Refresh(false);
}

void OverviewPanel::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    if (shown_.width <= 0 || shown_.height <= 0) return;
    wxImage image(shown_.width, shown_.height, shown_.rgb.data(), true);  // the pixels stay shown_'s
    dc.DrawBitmap(wxBitmap(image), kMargin, kMargin);
}

void OverviewPanel::OnMouse(wxMouseEvent& event) {
    event.Skip();
    if (!session_ || !session_->Usable() || shown_.square <= 0) return;
    if (event.LeftDown() || (event.Dragging() && event.LeftIsDown())) {
        session_->ScrollMapTo(OverviewTarget(shown_, event.GetX() - kMargin));
    }
}
