// The tool bar under the menus: the four map tools and the grid, painted by the program itself.
// A GTK tool bar would load the icon theme for its overflow arrow, which costs the editor more
// memory than everything else it shows.
#pragma once

#include <wx/wx.h>

#include <string>
#include <vector>

class ToolStrip : public wxPanel {
public:
    struct Button {
        int id;             // the menu command a click sends to the frame
        wxBitmap icon;
        std::string tip;    // UTF-8
    };
    // `radio` of the buttons form one group (the tools); the last is a toggle (the grid).
    ToolStrip(wxWindow* parent, std::vector<Button> buttons);

    // What the buttons show as pressed: the tool in use (0-3) and the grid.
    void ShowState(int tool, bool grid);

    // A click leaves the keyboard with the picture, where the level and tool keys go.
    bool AcceptsFocus() const override { return false; }

private:
    int ButtonAt(int x, int y) const;
    // The last button, the grid's, stands apart from the tools.
    int Last() const { return int(buttons_.size()) - 1; }
    int ButtonX(int i) const;

    std::vector<Button> buttons_;
    int tool_ = 0;
    bool grid_ = false;
    int hovered_ = -1;
};
