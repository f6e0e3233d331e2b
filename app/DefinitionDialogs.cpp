/*
 * Builds three modal dialogs over one EditorSession: one edits a square's tiles and sub-palettes,
 * one the level's palette, and one lists a square's uses. The two that edit follow the same order:
 * describe the users, open the change with a Begin call that may refuse, run the box, then tell
 * EndChange whether OK closed it. Press handlers write bytes straight into the session and the
 * paint functions read them back from there, so a handler only has to write and refresh. Pictures
 * go from pattern bytes through the palette into a small wxImage, which is enlarged and drawn on a
 * Canvas.
 */
#include "app/DefinitionDialogs.h"
#include "app/ReportText.h"
#include "app/Translate.h"

#include <wx/dcbuffer.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "editor/MapTools.h"
#include "editor/SharedUse.h"
#include "level/PatternTables.h"

using namespace dialogs;

namespace {

constexpr int kNesColours = 64;
// Held as the source text and passed through Tr only when shown, because the catalog is loaded at
// start-up, after this constant is set.
const char* const kColour0DWarning = "Kolor 0x0D: na niektórych telewizorach obraz znika. Lepiej wybrać 0x0F.";

wxString Text(const std::string& utf8) { return wxString::FromUTF8(utf8); }
wxColour Nes(int colour) {
    const Rgb rgb = NesRgb(colour);
    return wxColour(rgb.r, rgb.g, rgb.b);
}
wxString Hex(int value) { return wxString::Format("0x%02X", value); }
// Black or white, whichever reads better on `back`.
wxColour InkOn(const wxColour& back) { return back.Red() * 3 + back.Green() * 6 + back.Blue() > 1280 ? *wxBLACK : *wxWHITE; }

// Pixel (r, c) of a tile: colour 0-3 of its sub-palette.
int TilePixel(const std::array<uint8_t, 16>& tile, int r, int c) {
    // A pixel's two bits lie eight bytes apart, the low one in byte r and the high one in byte r +
    // 8, with the leftmost pixel in bit 7. Bytes 0x80 and 0xC0 give 1 | 2 = 3 in column 0 and 0 |
    // 2 = 2 in column 1.
    const int bit = 7 - c;
    return ((tile[size_t(r)] >> bit) & 1) | (((tile[size_t(r) + 8] >> bit) & 1) << 1);
}

// A picture made of NES pixels, shown `scale` screen pixels a NES pixel without smoothing.
wxBitmap Scaled(const wxImage& image, int scale) {
    return wxBitmap(image.Scale(image.GetWidth() * scale, image.GetHeight() * scale, wxIMAGE_QUALITY_NEAREST));
}

void PutTile(wxImage& image, const PatternTables& tables, int tile, int sub, int x, int y) {
    // The remainder keeps the index inside the table for tile numbers past its end; the table must
    // not be empty.
    const auto& bytes = tables.background[size_t(tile) % tables.background.size()];
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            // Each sub-palette takes four entries, so pixel value 3 in sub-palette 2 is entry 4 *
            // 2 + 3 = 11.
            const wxColour colour = Nes(tables.palette[size_t(4 * sub + TilePixel(bytes, r, c))]);
            image.SetRGB(x + c, y + r, colour.Red(), colour.Green(), colour.Blue());
        }
    }
}

// A panel painted by a function, with presses and drags passed on in its own pixels.
class Canvas : public wxPanel {
public:
    Canvas(wxWindow* parent, wxPoint at, wxSize size, std::function<void(wxDC&)> paint,
           std::function<void(int x, int y)> press)
        : wxPanel(parent, wxID_ANY, at, size, wxBORDER_NONE), paint_(std::move(paint)), press_(std::move(press)) {
        // wxAutoBufferedPaintDC requires this style, which also keeps the background from being
        // erased before each paint.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            // The buffer may start with any content, so whatever paint_ leaves bare has to be
            // cleared to the parent's colour first.
            dc.SetBackground(GetParent()->GetBackgroundColour());
            dc.Clear();
            paint_(dc);
        });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { Pass(e, true); });
        // A drag that began elsewhere begins here with its first move.
        Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
            if (e.LeftIsDown()) Pass(e, !held_);
            e.Skip();
        });
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
            held_ = false;
            e.Skip();
        });
    }

    // True while the press callback hears the button go down, false for a drag's moves.
    bool PressBegins() const { return pressBegins_; }

private:
    // PressBegins() has a meaning only inside the callback, so the flag is set just before the
    // call and cleared just after. That last write also means the callback must leave this Canvas
    // alive; EndModal does, since the box is destroyed only when its scope ends.
    void Pass(const wxMouseEvent& e, bool begins) {
        held_ = true;
        pressBegins_ = begins;
        if (press_) press_(e.GetX(), e.GetY());
        pressBegins_ = false;
    }

    std::function<void(wxDC&)> paint_;
    std::function<void(int, int)> press_;
    bool held_ = false;  // the button went down here and is not yet up
    bool pressBegins_ = false;
};

// The place of a pixel in cells of `size` pixels, rounding down also left of or above 0.
int PlaceOf(int pixel, int size) { return pixel >= 0 ? pixel / size : -1 - (-1 - pixel) / size; }

// A colour's swatch: the colour and its number.
void DrawSwatch(wxDC& dc, const wxRect& r, int value) {
    const wxColour colour = Nes(value);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(r);
    dc.SetTextForeground(InkOn(colour));
    dc.DrawLabel(Hex(value), r, wxALIGN_CENTRE);
}

// The 64 NES colours; returns the one chosen, or -1.
int ChooseColour(wxWindow* parent, int current) {
    wxDialog box(parent, wxID_ANY, Tr("Kolory NES"));
    int chosen = -1;
    // Turns a pixel into a colour number, or -1 outside the grid and in the 2-pixel gaps. Pixel
    // (65, 31) is column 2, row 1, so 18; x = 58 leaves a remainder of 28, which is a gap. The
    // sign tests are needed because -5 / 30 is 0.
    const auto at = [](int x, int y) {
        const int c = x / 30, r = y / 30;
        return x >= 0 && y >= 0 && c < 16 && r < 4 && x % 30 < 28 && y % 30 < 28 ? 16 * r + c : -1;
    };
    auto* grid = new Canvas(
        &box, wxPoint(12, 12), wxSize(16 * 30, 4 * 30),
        [current](wxDC& dc) {
            for (int n = 0; n < kNesColours; ++n) {
                const wxRect cell(30 * (n % 16), 30 * (n / 16), 28, 28);
                // A `current` outside 0-63 matches no cell, so the grid then opens with nothing
                // marked.
                dc.SetPen(n == current ? wxPen(*wxRED, 3) : *wxBLACK_PEN);
                dc.SetBrush(wxBrush(Nes(n)));
                dc.DrawRectangle(cell);
                if (n == 0x0D) {  // marked: some televisions lose the picture on it
                    dc.SetTextForeground(*wxRED);
                    dc.DrawLabel("!", cell, wxALIGN_CENTRE);
                }
            }
        },
        [&](int x, int y) {
            // A press in a gap stores -1 and leaves the box open for another try.
            if ((chosen = at(x, y)) >= 0) box.EndModal(wxID_OK);
        });
    grid->Bind(wxEVT_MOTION, [grid, at](wxMouseEvent& e) {
        const int n = at(e.GetX(), e.GetY());
        const wxString tip = n == 0x0D ? Tr(kColour0DWarning) : n >= 0 ? Hex(n) : wxString();
        if (grid->GetToolTipText() != tip) grid->SetToolTip(tip);
        // This handler is bound after the Canvas's own and so runs first; without Skip the Canvas
        // would no longer see drags.
        e.Skip();
    });
    new wxButton(&box, wxID_CANCEL, Tr("Anuluj"), wxPoint(16 * 30 + 12 - 90, 4 * 30 + 24), wxSize(90, -1));
    box.SetClientSize(16 * 30 + 24, 4 * 30 + 72);
    return box.ShowModal() == wxID_OK ? chosen : -1;
}

// The bottom right buttons of a change dialog.
void AddButtons(wxDialog& box, wxSize client) {
    // Both buttons are measured back from the client corner: Cancel covers 98 to 12 pixels from
    // the right edge and OK 192 to 106, which leaves 8 between them.
    auto* ok = new wxButton(&box, wxID_OK, "OK", wxPoint(client.x - 192, client.y - 42), wxSize(86, -1));
    new wxButton(&box, wxID_CANCEL, Tr("Anuluj"), wxPoint(client.x - 98, client.y - 42), wxSize(86, -1));
    ok->SetDefault();
    box.SetClientSize(client);
}

// Indexed by quarter number, column + 2 * row, the number that also picks the bit pair in the
// square's byte 16.
const char* const kQuarterNames[4] = {"Lewa górna ćwiartka", "Prawa górna ćwiartka", "Lewa dolna ćwiartka",
                                      "Prawa dolna ćwiartka"};

}  // namespace

void RunSquareDialog(wxWindow* parent, EditorSession& session) {
    const int square = session.state().picker.selected;
    const std::string note = DescribeSquareUses(SquareUses(session.document().cart.rom, session.Level(), square),
                                                session.Level(), square);
    // A refused change returns before any window is made, and without EndChange, as nothing was
    // begun.
    if (!session.BeginSquareChange(square)) return;
    const PatternTables& tables = session.state().tables;
    wxDialog box(parent, wxID_ANY, wxString::Format(Tr("Kwadrat %d"), square));
    // `tile` is the brush that presses on the picture paint with; it starts as the square's top
    // left tile.
    int tile = session.SquareByte(square, 0), quarter = 0;
    std::optional<Cell> lastPlace;  // of the picture's press or drag, in tile places
    // The handlers capture these pointers by reference and run only under ShowModal, by which time
    // each of them has been set.
    std::array<Canvas*, 4> rows{};
    Canvas* tiles = nullptr;
    Canvas* picture = nullptr;
    // Byte 16 packs four 2-bit sub-palette numbers, quarter 0 lowest: 0xE4 gives 0, 1, 2 and 3 for
    // quarters 0 to 3.
    const auto sub = [&](int q) { return (session.SquareByte(square, 16) >> (2 * q)) & 3; };
    const auto refresh = [&] {
        picture->Refresh(false);
        tiles->Refresh(false);
        for (Canvas* row : rows) row->Refresh(false);
    };

    picture = new Canvas(
        &box, kSquareAt, wxSize(256, 256),
        [&](wxDC& dc) {
            wxImage image(32, 32);
            const uint8_t paletteByte = session.SquareByte(square, 16);
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) {
                    PutTile(image, tables, session.SquareByte(square, 4 * r + c), SubPalette(paletteByte, r, c), 8 * c, 8 * r);
                }
            }
            dc.DrawBitmap(Scaled(image, 8), 0, 0);
            dc.SetPen(wxPen(wxColour(255, 255, 255), 1, wxPENSTYLE_DOT));
            for (int i = 1; i < 4; ++i) {
                dc.DrawLine(64 * i, 0, 64 * i, 256);
                dc.DrawLine(0, 64 * i, 256, 64 * i);
            }
        },
        [&](int x, int y) {
            // A drag fills every place between the pointer's last place and this one, as the brush.
            const Cell at{PlaceOf(x, 64), PlaceOf(y, 64)};
            // A new press starts a stroke of one place; a drag's move continues from the last.
            // PlaceOf rounds down, so pixel -1 is place -1 and not 0, and a pointer just off the
            // left edge is not taken for the first column.
            const Cell from = picture->PressBegins() || !lastPlace ? at : *lastPlace;
            lastPlace = at;
            // Only a place inside the picture moves the quarter: place (3, 1) gives 1 + 2 * 0 = 1,
            // the upper right. Places outside still serve as ends of the stroke.
            if (at.x >= 0 && at.y >= 0 && at.x < 4 && at.y < 4) quarter = at.x / 2 + 2 * (at.y / 2);
            session.PaintSquareTiles(from, at, uint8_t(tile));
            refresh();
        });
    tiles = new Canvas(
        &box, kTilesAt, wxSize(256, 256),
        [&](wxDC& dc) {
            wxImage image(128, 128);
            // The tiles take the colours of the current quarter, so they must be redrawn whenever
            // `quarter` or its sub-palette changes.
            for (int t = 0; t < 256; ++t) PutTile(image, tables, t, sub(quarter), 8 * (t % 16), 8 * (t / 16));
            dc.DrawBitmap(Scaled(image, 2), 0, 0);
            dc.SetPen(wxPen(*wxRED, 2));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(16 * (tile % 16), 16 * (tile / 16), 16, 16);
        },
        [&](int x, int y) {
            // A drag can report positions outside the canvas, and -5 / 16 would otherwise count as
            // column 0.
            if (x < 0 || y < 0 || x >= 256 || y >= 256) return;
            tile = x / 16 + 16 * (y / 16);
            // Only the brush changed and no byte of the square, so the other canvases need no
            // repaint.
            tiles->Refresh(false);
        });
    // Each tile's number, as the square's bytes name it.
    tiles->Bind(wxEVT_MOTION, [&tiles](wxMouseEvent& e) {
        const int x = e.GetX(), y = e.GetY();
        const int n = x >= 0 && y >= 0 && x < 256 && y < 256 ? x / 16 + 16 * (y / 16) : -1;
        const wxString tip = n >= 0 ? wxString::Format(Tr("Kafelek %d (%s)"), n, Hex(n)) : wxString();
        if (tiles->GetToolTipText() != tip) {
            tiles->SetToolTip(tip);
            ReportText("tip", tip);
        }
        e.Skip();
    });
    for (int q = 0; q < 4; ++q) {
        const int y = kQuarterRowsAt + 28 * q;
        new wxStaticText(&box, wxID_ANY, Tr(kQuarterNames[q]), wxPoint(12, y + 3));
        // q is captured by value because the loop variable is gone when the handlers run.
        rows[size_t(q)] = new Canvas(
            &box, wxPoint(kChoicesX, y), wxSize(4 * 68, 22),
            [&, q](wxDC& dc) {
                for (int p = 0; p < 4; ++p) {
                    for (int i = 0; i < 4; ++i) {
                        dc.SetPen(*wxTRANSPARENT_PEN);
                        dc.SetBrush(wxBrush(Nes(tables.palette[size_t(4 * p + i)])));
                        dc.DrawRectangle(68 * p + 2 + 14 * i, 3, 14, 16);
                    }
                    dc.SetBrush(*wxTRANSPARENT_BRUSH);
                    dc.SetPen(p == sub(q) ? wxPen(*wxRED, 2) : wxPen(wxColour(128, 128, 128), 1));
                    dc.DrawRectangle(68 * p, 1, 60, 20);
                }
                if (q == quarter) {  // the quarter whose sub-palette the tiles are shown in
                    dc.SetPen(*wxTRANSPARENT_PEN);
                    dc.SetBrush(*wxRED_BRUSH);
                    // The mark fits right of the last choice, which ends at 3 * 68 + 60 = 264; the
                    // mark covers 266 to 272.
                    dc.DrawRectangle(4 * 68 - 6, 7, 6, 8);
                }
            },
            [&, q](int x, int) {
                const int p = x / 68;
                // Set before the tests below, so a press anywhere in the row makes its quarter
                // current, even between two choices.
                quarter = q;
                if (p >= 0 && p < 4 && x % 68 < 60 && p != sub(q)) {
                    const uint8_t byte = session.SquareByte(square, 16);
                    // Clears the quarter's two bits and puts p there, leaving the other three
                    // quarters alone. With byte 0xE4, q = 1 and p = 3, the mask leaves 0xE0 and
                    // the result is 0xEC.
                    session.SetSquareByte(16, uint8_t((byte & ~(3 << (2 * q))) | (p << (2 * q))));
                }
                refresh();
            });
    }
    auto* uses = new wxStaticText(&box, wxID_ANY, Text(note), wxPoint(12, kQuarterRowsAt + 4 * 28 + 6));
    // Must come before the box is sized, as its height is taken from the wrapped text.
    uses->Wrap(536);
    AddButtons(box, wxSize(560, kQuarterRowsAt + 4 * 28 + 6 + uses->GetSize().y + 56));
    // Each way of closing the box comes through here; a return between BeginSquareChange and this
    // call would leave the change open.
    session.EndChange(box.ShowModal() == wxID_OK);
}

void RunPaletteDialog(wxWindow* parent, EditorSession& session) {
    const std::string note = DescribePaletteUsers(PaletteUsers(session.document().cart.rom, session.Level()));
    if (!session.BeginPaletteChange()) return;
    wxDialog box(parent, wxID_ANY, wxString::Format(Tr("Paleta planszy %d"), session.Level()));
    for (int row = 0; row < 5; ++row) {
        const int y = kSwatchRowsAt + 44 * row;
        new wxStaticText(&box, wxID_ANY, row == 0 ? Tr("Tło") : wxString::Format(Tr("Podpaleta %d"), row - 1),
                         wxPoint(12, y + 10));
        for (int c = 0; c < (row == 0 ? 1 : 3); ++c) {
            // The shared background colour is stored once, at index 0, followed by three colours
            // for each sub-palette. Row 3, c = 1 is 1 + 3 * 2 + 1 = 8, and the last swatch is 12.
            const int index = row == 0 ? 0 : 1 + 3 * (row - 1) + c;
            Canvas* swatch = nullptr;
            swatch = new Canvas(
                &box, wxPoint(kSwatchesX + 76 * c, y), wxSize(68, 36),
                [&session, index](wxDC& dc) { DrawSwatch(dc, wxRect(0, 0, 68, 36), session.PaletteByte(index)); },
                [&session, &box, index](int, int) {
                    // A value outside 0x00-0x3F stays until the user picks another.
                    const int colour = ChooseColour(&box, session.PaletteByte(index));
                    // Cancelling the grid gives -1; that, or picking the colour already there,
                    // writes nothing to the session.
                    if (colour < 0 || colour == session.PaletteByte(index)) return;
                    session.SetPaletteByte(index, uint8_t(colour));
                    box.Refresh();
                });
            if (index == 0) swatch->SetToolTip(Tr("Kolor tła: wspólny dla czterech podpalet"));
        }
    }
    auto* users = new wxStaticText(&box, wxID_ANY, Text(note), wxPoint(12, kSwatchRowsAt + 5 * 44 + 6));
    users->Wrap(396);
    AddButtons(box, wxSize(420, kSwatchRowsAt + 5 * 44 + 6 + users->GetSize().y + 56));
    session.EndChange(box.ShowModal() == wxID_OK);
}

void RunUsesDialog(wxWindow* parent, EditorSession& session) {
    if (!session.Usable()) return;
    const int square = session.state().picker.selected;
    const std::vector<SquareUse> uses = SquareUses(session.document().cart.rom, session.Level(), square);
    wxDialog box(parent, wxID_ANY, wxString::Format(Tr("Użycia kwadratu %d (plansza %d)"), square, session.Level()),
                 wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    wxArrayString lines;
    // Level 16 is not in the game: listed as such, never shown by a click, as the keys skip it.
    for (const SquareUse& use : uses) lines.Add(Text(SquareUseLine(use)));
    // The list is not sorted, so row n stays uses[n], which the click handler relies on.
    auto* list = new wxListBox(&box, wxID_ANY, wxDefaultPosition, wxSize(360, 300), lines, wxLB_SINGLE);
    list->Bind(wxEVT_LISTBOX, [&](wxCommandEvent& e) {
        const int n = e.GetSelection();
        if (n < 0 || size_t(n) >= uses.size()) return;
        // The level is read again at each click, since an earlier click may have changed it, while
        // `uses` stays as it was when the box opened. A negative result shows nothing.
        if (const int level = LevelShownOnClick(uses[size_t(n)], session.Level()); level >= 0) session.ShowLevel(level);
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);  // wx owns sizers once set
    sizer->Add(new wxStaticText(&box, wxID_ANY, Tr("Kliknij wiersz, by pokazać tę planszę.")), 0, wxALL, 8);
    sizer->Add(list, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    // The wxID_CANCEL id lets wx close the box for this button and for Escape without a handler
    // here.
    sizer->Add(new wxButton(&box, wxID_CANCEL, Tr("Zamknij")), 0, wxALIGN_RIGHT | wxALL, 8);
    box.SetSizerAndFit(sizer);
    box.ShowModal();
}
