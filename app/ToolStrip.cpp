/*
 * Paints a row of buttons and sends each click on one to the parent window as a menu command. A
 * click changes nothing here: the pressed look follows only once ShowState is called with the new
 * tool and grid. Painting and hit-testing both place buttons through ButtonX, so they agree across
 * the strip.
 */
#include "app/ToolStrip.h"
#include "app/Translate.h"

#include <wx/dcbuffer.h>

namespace {
constexpr int kCell = 32;    // one button, icon and border
constexpr int kMargin = 4;
constexpr int kGap = 10;     // between the tools and the grid
constexpr int kHeight = kCell + 2 * kMargin;

}  // namespace

// With five buttons, button 3 starts at 4 + 3 * 32 = 100 and the last at 4 + 4 * 32 + 10 = 142.
int ToolStrip::ButtonX(int i) const { return kMargin + i * kCell + (i == Last() ? kGap : 0); }

ToolStrip::ToolStrip(wxWindow* parent, std::vector<Button> buttons)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, kHeight), wxBORDER_NONE), buttons_(std::move(buttons)) {
    SetMinSize(wxSize(-1, kHeight));
    // wxAutoBufferedPaintDC needs this style; the paint handler must then fill the background
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
        dc.Clear();
        for (int i = 0; i <= Last(); ++i) {
            const wxRect cell(ButtonX(i), kMargin, kCell - 2, kCell - 2);
            const bool pressed = i < Last() ? i == tool_ : grid_;
            if (pressed || i == hovered_) {
                dc.SetPen(wxPen(wxColour(120, 120, 120)));
                dc.SetBrush(pressed ? wxBrush(wxColour(200, 200, 200)) : *wxTRANSPARENT_BRUSH);
                dc.DrawRoundedRectangle(cell, 3);
            }
            dc.DrawBitmap(buttons_[size_t(i)].icon, cell.x + (cell.width - 24) / 2, cell.y + (cell.height - 24) / 2, true);
        }
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        const int i = ButtonAt(e.GetX(), e.GetY());
        if (i < 0) return;
        wxCommandEvent command(wxEVT_MENU, buttons_[size_t(i)].id);
        GetParent()->GetEventHandler()->ProcessEvent(command);
    });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        const int i = ButtonAt(e.GetX(), e.GetY());
        // Motion within one button stops here, so the strip repaints only when the hovered button
        // changes.
        if (i == hovered_) return;
        hovered_ = i;
        SetToolTip(i < 0 ? wxString() : Tr(buttons_[size_t(i)].tip));
        Refresh(false);
    });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) {
        hovered_ = -1;
        Refresh(false);
    });
}

void ToolStrip::ShowState(int tool, bool grid) {
    if (tool == tool_ && grid == grid_) return;
    tool_ = tool;
    grid_ = grid;
    Refresh(false);
}

int ToolStrip::ButtonAt(int x, int y) const {
    if (y < kMargin || y >= kMargin + kCell) return -1;
    for (int i = 0; i <= Last(); ++i) {
        // Button 0 covers x 4 to 33 and button 1 starts at 36, so 34 and 35 hit neither.
        if (x >= ButtonX(i) && x < ButtonX(i) + kCell - 2) return i;
    }
    return -1;
}
