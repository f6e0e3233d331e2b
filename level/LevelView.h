// What shows a level: the map and the square picker widgets, the level's name and the cursors,
// painted from the cartridge and the level state of one document. The view paints; it changes no
// cartridge byte and no level state.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "level/LevelState.h"
#include "level/ScreenLayout.h"
#include "level/PatternTables.h"
#include "level/ViewCanvas.h"
#include "widgets/TextFont.h"
#include "widgets/WidgetSet.h"

struct RomImage;

constexpr const char* kMapWidget = "Level";
constexpr const char* kPickerWidget = "SquaresList";

class LevelView {
public:
    LevelView(const RomImage& rom, PatternTables& tables, const LevelState& level, const SquaresList& picker)
        : rom_(rom), tables_(tables), level_(level), picker_(picker) {}
    LevelView(const LevelView&) = delete;
    LevelView& operator=(const LevelView&) = delete;

    WidgetSet widgets;
    TextFont font;

    // Creates the map and picker widgets at their places for the screen's size.
    void BuildWidgets(ClickCallback mapClick, ClickCallback pickerClick);
    // The screen's size changed: the views take their sizes for it, and, when a level is shown,
    // everything is painted again, the map kept where it was scrolled.
    void SetLayout(const ScreenLayout& layout, bool levelShown);
    const ScreenLayout& Layout() const { return layout_; }
    // Shows the loaded level whole: a black screen, the name, the picker and the map from its start.
    void Show();
    // The map part of Show: the map widget sized for the level, scrolled to its start and painted.
    void ShowMap();

    // Paints a square into a widget's content to stay; with `transient`, only until the next
    // composition (a preview redrawn every cycle).
    void DrawSquare(const std::string& widgetName, int square, int x, int y, bool transient = false);
    // Repaints the map widget's whole content: every map cell, black beyond the map.
    void DrawMap();
    // Sizes the picker widget for the level's squares and repaints it: the squares, black gaps between.
    void DrawList();
    void DrawCellCursor();
    void DrawListCursor();
    // The map tools' marks, drawn until the next composition: the dashed frame around a block of
    // cells (a rectangle selection, a stamp), and the lines between the cells the view shows.
    void DrawCellsFrame(int x, int y, int width, int height);
    void DrawGrid();
    // Where objects draw: the map widget, in level pixels.
    WidgetCanvas MapCanvas() { return WidgetCanvas(widgets, kMapWidget, tables_); }

    // While held, map cells, squares and the palette that change are only noted; the last release
    // paints them together the way a load paints the map (each square once, copied where it
    // recurs), for edits of many cells and for a square or palette written byte by byte. Holds nest.
    void HoldRepaints() { ++holds_; }
    void ReleaseRepaints();
    // Paints what was noted, holds or none: the redraw cycle shows every change made before it.
    void PaintHeld();

    // A change notice: the byte at this bank and offset now holds another value. Repaints what
    // shows it: a map cell of the level, a square's definition (its picker square and every
    // cell that holds it) or the level's palette (both widgets); nothing for other bytes.
    void ByteChanged(size_t bank, size_t offset);
    // The same for the `length` bytes from bank/offset on, written as one run: the cells it holds
    // are painted together, as held ones are.
    void RangeChanged(size_t bank, size_t offset, size_t length);

private:
    struct PlacedSquare {
        int square, x, y;
    };
    void RepaintSquares(const std::string& name, Widget* widget, const std::vector<PlacedSquare>& squares,
                        bool disjoint, const std::vector<ClipRect>& uncovered);
    void RepaintCell(int x, int y);
    void RepaintSquare(int square);
    void RepaintPickerSquare(int square);
    void RepaintPalette();
    std::vector<uint8_t> MapCells() const;

    // The name, at its place beside the map view.
    void DrawName();
    // The map view's width for the level shown, and the name's place beside it.
    void SizeMapView();

    ScreenLayout layout_;
    int holds_ = 0;
    std::vector<std::pair<int, int>> heldCells_;  // (y, x) of the cells noted while held
    std::bitset<256> heldSquares_;                // squares whose bytes changed while held
    bool heldPalette_ = false;                    // whether the palette changed while held
    // A repaint's tables, kept from call to call: a repaint follows every edit, and 32 KiB taken
    // and zeroed each time cost more than many a repaint.
    using SquareTiles = std::array<const PatternTables::DrawnTile*, 16>;
    std::vector<SquareTiles> tilesOf_ = std::vector<SquareTiles>(256);
    std::vector<bool> looked_ = std::vector<bool>(256);
    std::vector<std::pair<int, int>> paintedAt_ = std::vector<std::pair<int, int>>(256);

    const RomImage& rom_;
    PatternTables& tables_;
    const LevelState& level_;
    const SquaresList& picker_;
};
