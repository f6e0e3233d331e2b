// The dialogs that change a square's definition and the level's palette, and the list of a
// square's uses. Each runs modally; the window behind shows every change as it is made.
//
// Their parts lie at fixed places (client pixels), so tests can point at them:
//   Square dialog:  the square, 8 screen pixels a NES pixel, at kSquareAt (4 x 4 tiles of 64);
//                   the 256 tiles, 16 a row at 16 pixels each, at kTilesAt; the four quarters'
//                   sub-palette choices in rows kQuarterRowsAt + 28q, choice p at x
//                   kChoicesX + 68p (60 wide, 22 high).
//   Palette dialog: the background colour, then sub-palettes 0-3, in rows kSwatchRowsAt + 44r;
//                   swatch c at x kSwatchesX + 76c (68 x 36); a swatch opens the colour grid.
//   Colour grid:    colour n at (12 + 30 * (n % 16), 12 + 30 * (n / 16)), 28 x 28.
#pragma once

#include <wx/wx.h>

class EditorSession;

namespace dialogs {
inline const wxPoint kSquareAt{12, 12};
inline const wxPoint kTilesAt{292, 12};
constexpr int kQuarterRowsAt = 284;
constexpr int kChoicesX = 160;
constexpr int kSwatchRowsAt = 12;
constexpr int kSwatchesX = 140;
}  // namespace dialogs

// Edit > Square...: the picker's selected square. OK keeps the change as one undo step; Cancel,
// Escape or the close box put every byte back.
void RunSquareDialog(wxWindow* parent, EditorSession& session);
// Edit > Palette...: the level's background colour and four sub-palettes, kept or put back as above.
void RunPaletteDialog(wxWindow* parent, EditorSession& session);
// Edit > Find square uses: the levels whose squares share the picker's selected square's bytes; a
// click on a line shows that level.
void RunUsesDialog(wxWindow* parent, EditorSession& session);
