/*
 * Paints the map and the square picker into two widgets, reading cells and square definitions from
 * the cartridge and tile pictures from the pattern tables. Whole repaints and batches of cells go
 * through RepaintSquares, which paints a recurring square once and copies it; single squares go
 * through DrawSquare. Change notices turn a bank and offset into cells, squares or the palette.
 * While a hold is open these are only noted, and PaintHeld later merges them into one pass, so a
 * cell touched several ways is painted once.
 */
#include "level/LevelView.h"

#include <algorithm>
#include <array>
#include <vector>

#include "level/ScreenLayout.h"
#include "rom/RomImage.h"
#include "widgets/ScrollBar.h"
#include "widgets/Surface.h"

namespace {
// The editor has always passed 15: both bars, and two bits that nothing reads.
constexpr uint32_t kUnreadFlagBits = 0x1 | 0x4;
constexpr uint32_t kBothScrollBars = HorizontalScrollBar | VerticalScrollBar | kUnreadFlagBits;
constexpr int kNamePointSize = 18;
}  // namespace

void LevelView::BuildWidgets(ClickCallback mapClick, ClickCallback pickerClick) {
    widgets.CreateWidget(kMapWidget, kBothScrollBars, layout_.MapViewWidth(0), kMapPixelHeight, std::move(mapClick));
    widgets.SetWidgetX(kMapWidget, kMapViewX);
    widgets.SetWidgetY(kMapWidget, kMapViewY);
    // The content height of 1 is a placeholder: DrawList gives the picker its real height once the
    // level, and so the number of squares, is known.
    widgets.CreateWidget(kPickerWidget, kBothScrollBars, layout_.PickerWidth(picker_.columns), 1, std::move(pickerClick));
    widgets.SetWidgetX(kPickerWidget, kPickerX);
    widgets.SetWidgetY(kPickerWidget, kPickerY);
    widgets.SetViewHeight(kPickerWidget, layout_.PickerViewHeight());
}

void LevelView::SetLayout(const ScreenLayout& layout, bool levelShown) {
    layout_ = layout;
    widgets.SetViewHeight(kPickerWidget, layout_.PickerViewHeight());
    widgets.SetViewWidth(kPickerWidget, layout_.PickerWidth(picker_.columns));
    widgets.composeAll = true;
    // Without a level there is nothing to paint, so only the view sizes are taken over.
    if (!levelShown) {
        SizeMapView();
        return;
    }
    widgets.ClearScreen();
    // Must come before DrawName, which places the text by the map view's current width.
    SizeMapView();
    DrawName();
    DrawList();
    DrawMap();
    // The views keep their places within their contents, as far as the new sizes allow.
    for (const char* name : {kMapWidget, kPickerWidget}) {
        if (Widget* w = widgets.Find(name)) ScrollView(*w, 0, 0);
    }
}

void LevelView::SizeMapView() { widgets.SetViewWidth(kMapWidget, layout_.MapViewWidth(level_.header.width)); }

void LevelView::DrawName() {
    const Widget* map = widgets.Find(kMapWidget);
    const int x = layout_.NameX(map ? map->viewWidth : kMapViewWidth);
    for (size_t line = 0; line < level_.nameLines.size(); ++line) {
        font.Draw(widgets.screen, level_.nameLines[line].c_str(), x, kNameY + kNameLineHeight * int(line));
    }
}

void LevelView::Show() {
    widgets.ClearScreen();
    font.Reopen(kFontFileName, kNamePointSize);
    SizeMapView();
    DrawName();
    DrawList();
    ShowMap();
}

void LevelView::ShowMap() {
    const int contentWidth = level_.header.width * kSquareSize;
    widgets.SetScrollX(kMapWidget, 0);
    SizeMapView();
    // DrawMap repaints every pixel, black beside a narrow map, so none needs keeping.
    Widget* map = widgets.Find(kMapWidget);
    // A map of the same width keeps its surfaces, since DrawMap paints over all of their content
    // anyway.
    if (map && map->contentWidth != contentWidth) widgets.ResizeContentForRepaint(*map, contentWidth, kMapPixelHeight);
    DrawMap();
}

// Repaints a widget's whole content: the squares, and black in the `uncovered` rectangles that
// no square reaches. With 3-byte pictures the base is painted alone (each square definition
// read and each tile decoded once; when squares never overlap, a square met again is copied from
// where it was first painted) and then copied to the display window; the pixels are those of
// clearing the rectangles and drawing every square with DrawSquare.
void LevelView::RepaintSquares(const std::string& name, Widget* widget, const std::vector<PlacedSquare>& squares,
                               bool disjoint, const std::vector<ClipRect>& uncovered) {
    SDL_Surface* base = widget ? widget->baseSurface.get() : nullptr;
    SDL_Surface* display = widget ? widget->displaySurface.get() : nullptr;
    bool painted = false;
    // The fast path needs both surfaces and 3-byte pixels. In every other case `painted` stays
    // false and the squares are drawn one by one further down.
    if (display && base && base->format->BytesPerPixel == 3) {
        TileRowWriter writer(base);
        if (writer.Usable()) {
            tables_.BeginBatch();
            // Each square's definition is read and its tiles looked up once for all its places.
            std::fill(looked_.begin(), looked_.end(), false);
            auto lookUp = [this](int square, SquareTiles& tiles) {
                uint8_t definition[kSquareBytes];
                level_.ReadDefinition(rom_, square, definition);
                for (int i = 0; i < 16; ++i) {
                    // Null while the tables are not sized: DrawSquare paints nothing then either.
                    tiles[size_t(i)] = tables_.BatchTile(Background, definition[i],
                                                        SubPalette(definition[16], i / 4, i % 4));
                }
            };
            // Where each square was first painted whole: with squares that never overlap, a square
            // met again is a copy of those pixels.
            std::fill(paintedAt_.begin(), paintedAt_.end(), std::pair<int, int>{-1, -1});
            // Paints one square; true when its pixels now lie whole inside, ready to be copied.
            auto paint = [&](const PlacedSquare& placed) {
                // The three tables have 256 entries, so a square number outside 0 to 255 must not
                // index them; it is looked up afresh into `uncached` and never becomes a copy
                // source.
                const bool known = placed.square >= 0 && placed.square < 256;
                if (disjoint && known && paintedAt_[size_t(placed.square)].first >= 0) {
                    const auto [fromX, fromY] = paintedAt_[size_t(placed.square)];
                    // A refused copy is no failure: control falls through and the square is
                    // painted from its tiles.
                    if (writer.CopyInside(fromX, fromY, placed.x, placed.y, kSquareSize, kSquareSize)) return true;
                }
                SquareTiles uncached;
                const SquareTiles* tiles = &uncached;
                if (known) {
                    tiles = &tilesOf_[size_t(placed.square)];
                    if (!looked_[size_t(placed.square)]) {
                        lookUp(placed.square, tilesOf_[size_t(placed.square)]);
                        looked_[size_t(placed.square)] = true;
                    }
                } else {
                    lookUp(placed.square, uncached);
                }
                bool whole = true;
                for (int i = 0; i < 16; ++i) {
                    if (const PatternTables::DrawnTile* tile = (*tiles)[size_t(i)]) {
                        writer.Put(tile->rows, tile->mask, placed.x + 8 * (i % 4), placed.y + 8 * (i / 4));
                        // One missing tile or one clear mask bit means the square did not set all
                        // of its pixels. What lies there may then include older content, so it
                        // must not be copied elsewhere.
                        whole = whole && tile->mask == ~uint64_t(0);
                    } else {
                        whole = false;
                    }
                }
                // A square cut off by the edge is no copy source either: on a base 512 wide, x =
                // 480 passes (480 + 32 = 512) and x = 481 does not.
                whole = whole && placed.x >= 0 && placed.y >= 0 && int64_t(placed.x) + kSquareSize <= base->w &&
                        int64_t(placed.y) + kSquareSize <= base->h;
                if (disjoint && known && whole) paintedAt_[size_t(placed.square)] = {placed.x, placed.y};
                return whole;
            };
            for (size_t i = 0; i < squares.size();) {
                const PlacedSquare& first = squares[i];
                // A run of the same square side by side (sky, ground) is painted once and then
                // copied in blocks that double each time: few copies however long the run.
                size_t run = 1;
                // Runs are sought only among disjoint squares, because a copied block would
                // otherwise carry pixels of an overlapping neighbour. The positions must also step
                // by exactly 32, so picker squares with a gap between them form runs of one.
                while (disjoint && i + run < squares.size() && squares[i + run].square == first.square &&
                       squares[i + run].y == first.y &&
                       int64_t(squares[i + run].x) == int64_t(first.x) + int64_t(kSquareSize) * int64_t(run)) {
                    ++run;
                }
                size_t done = 1;
                if (paint(first)) {
                    while (done < run) {
                        // Copies the first n squares of the run onto the next n. As n never
                        // exceeds `done`, the source is already painted and does not overlap the
                        // target. A run of 10 takes four copies, of 1, 2, 4 and 2 squares.
                        const size_t n = std::min(done, run - done);
                        if (!writer.CopyInside(first.x, first.y, squares[i + done].x, first.y,
                                               kSquareSize * int64_t(n), kSquareSize)) {
                            break;
                        }
                        done += n;
                    }
                }
                // Takes over whatever the block copies did not reach: the whole rest of the run
                // when the first square was not whole, or the part after a refused copy.
                for (; done < run; ++done) paint(squares[i + done]);
                i += run;
            }
            painted = true;
        }
    }
    if (painted) {
        // Filling after the squares is fine because no square reaches these rectangles. It has to
        // precede RefreshDisplay, which brings the finished base to the display.
        for (const ClipRect& r : uncovered) FillSurfaceRect(base, 0, r.x, r.y, r.width, r.height);
        widgets.RefreshDisplay(*widget);
    } else {
        if (widget) {
            for (const ClipRect& r : uncovered) {
                FillSurfaceRect(base, 0, r.x, r.y, r.width, r.height);
                // This path has no final refresh, so the display is filled too, with content
                // coordinates shifted by the window's origin.
                FillSurfaceRect(display, 0, r.x - widget->windowX, r.y - widget->windowY, r.width, r.height);
                widget->NoteDrawn(r);
            }
        }
        for (const PlacedSquare& placed : squares) DrawSquare(name, placed.square, placed.x, placed.y);
    }
    // With no squares DrawSquare would never have run, so the drawing mode is left as it was.
    if (squares.empty()) return;
    // As after DrawSquare.
    if (widget) widgets.SetTransientDrawing(*widget);
}

// Reads the definition anew on each call, so it shows the cartridge's bytes as they are now.
// Persistent mode is switched on just for the sixteen tiles and transient mode is restored at the
// end, so marks drawn afterwards, such as cursors, do not become part of the content.
void LevelView::DrawSquare(const std::string& name, int square, int x, int y, bool transient) {
    // Looked up once for the square's sixteen tiles.
    Widget* widget = widgets.Find(name);
    if (!widget) return;
    if (!transient) widgets.SetPersistentDrawing(*widget);
    uint8_t definition[kSquareBytes];
    level_.ReadDefinition(rom_, square, definition);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            PlotTile(tables_, Background, definition[4 * r + c], SubPalette(definition[16], r, c), *widget, x + 8 * c,
                     y + 8 * r);
        }
    }
    widgets.SetTransientDrawing(*widget);
}

std::vector<uint8_t> LevelView::MapCells() const {
    const LevelHeader& header = level_.header;
    // Negative sizes count as 0; cast straight to size_t they would ask for an enormous vector.
    std::vector<uint8_t> cells(size_t(std::max(header.width, 0)) * size_t(std::max(header.height, 0)));
    rom_.ReadBytes(header.mapBank, unsigned(header.mapAddress), cells.data(), cells.size());
    return cells;
}

void LevelView::DrawMap() {
    const LevelHeader& header = level_.header;
    std::vector<PlacedSquare> squares;
    const int columns = std::max(header.width, 0), rows = std::max(header.height, 0);
    const std::vector<uint8_t> cells = MapCells();
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            squares.push_back(PlacedSquare{cells[size_t(x + y * columns)], kSquareSize * x, kSquareSize * y});
        }
    }
    Widget* widget = widgets.Find(kMapWidget);
    std::vector<ClipRect> uncovered;
    if (widget && widget->baseSurface) {
        const int64_t width = widget->baseSurface->w, height = widget->baseSurface->h;
        const int64_t right = int64_t(kSquareSize) * columns;
        const int64_t bottom = int64_t(kSquareSize) * rows;
        // Two strips cover what the map leaves free: one to its right, only as tall as the map,
        // and one below across the full width. A map 10 squares wide on a 512 by 192 base leaves x
        // = 320 to 511 on the right and nothing below.
        uncovered.push_back(ClipRect{right, 0, width - right, std::min(height, bottom)});
        uncovered.push_back(ClipRect{0, bottom, width, height - bottom});
    }
    RepaintSquares(kMapWidget, widget, squares, true, uncovered);
}

void LevelView::DrawList() {
    const int columns = picker_.columns, spacing = picker_.spacing;
    if (columns <= 0) return;
    const int last = SquaresList::MaxSquareIndex(level_.level);
    const int pitch = picker_.Pitch();
    Widget* widget = widgets.Find(kPickerWidget);
    // The height ends at the last row's squares, without a gap below: for last = 99 in 10 columns
    // at pitch 34 it is 9 * 34 + 32 = 338.
    if (widget) widgets.ResizeContentForRepaint(*widget, layout_.PickerWidth(columns), (last / columns) * pitch + kSquareSize);
    std::vector<PlacedSquare> squares;
    for (int s = 0; s <= last; ++s) squares.push_back(PlacedSquare{s, pitch * (s % columns), pitch * (s / columns)});
    std::vector<ClipRect> uncovered;
    if (widget && widget->baseSurface) {
        const int64_t width = widget->baseSurface->w, height = widget->baseSurface->h;
        const int bands = last / columns + 1;
        for (int band = 0; band < bands; ++band) {
            const int64_t y = int64_t(pitch) * band;
            // The last band may be short: with last = 98 and 10 columns, band 9 holds min(10, 99 -
            // 90) = 9 squares, and the black after them starts at 34 * 8 + 32 = 304.
            const int inBand = std::min(columns, last + 1 - band * columns);
            // Between the band's squares, after its last one, and the gap below it.
            for (int c = 0; c + 1 < inBand; ++c) {
                uncovered.push_back(ClipRect{int64_t(pitch) * c + kSquareSize, y, pitch - kSquareSize, kSquareSize});
            }
            const int64_t end = int64_t(pitch) * (inBand - 1) + kSquareSize;
            uncovered.push_back(ClipRect{end, y, width - end, kSquareSize});
            const int64_t below = y + kSquareSize;
            // An inner band is followed by the gap alone, the last one by everything down to the
            // bottom of the content.
            uncovered.push_back(ClipRect{0, below, width, band + 1 < bands ? pitch - kSquareSize : height - below});
        }
    }
    // Negative spacing makes the squares overlap, so copying is then ruled out and each one is
    // painted in order.
    RepaintSquares(kPickerWidget, widget, squares, spacing >= 0, uncovered);
}

void LevelView::DrawCellCursor() {
    widgets.DrawDashedFrame(kMapWidget, MapRGB(255, 255, 0), kSquareSize * level_.selectedX,
                            kSquareSize * level_.selectedY, kSquareSize, kSquareSize);
}

void LevelView::DrawCellsFrame(int x, int y, int width, int height) {
    widgets.DrawDashedFrame(kMapWidget, MapRGB(255, 0, 200), kSquareSize * x, kSquareSize * y, kSquareSize * width,
                            kSquareSize * height);
}

void LevelView::DrawGrid() {
    const Widget* map = widgets.Find(kMapWidget);
    if (!map) return;
    const LevelHeader& h = level_.header;
    const int width = kSquareSize * std::max(h.width, 0), height = kSquareSize * std::max(h.height, 0);
    // Only the lines the view shows: the rest would be restored unseen after every composition.
    const int left = std::max(map->scrollX, 0), right = std::min(map->scrollX + map->viewWidth, width);
    const int top = std::max(map->scrollY, 0), bottom = std::min(map->scrollY + map->viewHeight, height);
    if (left >= right || top >= bottom) return;
    const Uint32 colour = MapRGB(48, 48, 48);
    // Rounds up to the first cell boundary in view: left = 40 gives 71 / 32 * 32 = 64, while left
    // = 0 stays 0. The rounding assumes left is not negative, which the clamp above ensures.
    for (int x = (left + kSquareSize - 1) / kSquareSize * kSquareSize; x < right; x += kSquareSize) {
        widgets.FillWidgetRect(kMapWidget, colour, x, top, 1, bottom - top);
    }
    for (int y = (top + kSquareSize - 1) / kSquareSize * kSquareSize; y < bottom; y += kSquareSize) {
        widgets.FillWidgetRect(kMapWidget, colour, left, y, right - left, 1);
    }
}

void LevelView::DrawListCursor() {
    const int pitch = picker_.Pitch();
    const int selected = picker_.selected;
    widgets.DrawDashedFrame(kPickerWidget, MapRGB(0, 200, 0), pitch * (selected % picker_.columns),
                            pitch * (selected / picker_.columns), kSquareSize, kSquareSize);
}

void LevelView::ReleaseRepaints() {
    // The count stops at 0, so a release without a hold merely paints what is noted and does not
    // upset later holds.
    if (holds_ > 0) --holds_;
    if (holds_ == 0) PaintHeld();
}

void LevelView::PaintHeld() {
    // A palette changed repaints both widgets whole: nothing else noted needs its own paint.
    if (heldPalette_) {
        // The notes are dropped before painting because DrawList and DrawMap read the current
        // cartridge bytes and so already show every noted change.
        heldPalette_ = false;
        heldSquares_.reset();
        heldCells_.clear();
        DrawList();
        DrawMap();
        return;
    }
    // Takes the notes and leaves the members empty, so nothing is painted twice by a later
    // release, even when this runs in the middle of a hold.
    std::vector<std::pair<int, int>> cells = std::exchange(heldCells_, {});
    const std::bitset<256> squares = std::exchange(heldSquares_, {});
    if (cells.empty() && squares.none()) return;
    // The map read once (at most 1530 bytes), not a byte through the address map per cell.
    const std::vector<uint8_t> map = MapCells();
    const int64_t columns = std::max(level_.header.width, 0), rows = std::max(level_.header.height, 0);
    if (squares.any()) {
        for (int square = 0; square < 256; ++square) {
            if (squares[size_t(square)]) RepaintPickerSquare(square);
        }
        // Every cell holding a changed square joins the cells noted, to be painted in one pass.
        for (size_t i = 0; columns > 0 && i < map.size(); ++i) {
            // Index i becomes (row, column), the order heldCells_ uses: with 40 columns, i = 85 is
            // row 2, column 5. Testing columns > 0 in the loop guards both divisions.
            if (squares[map[i]]) cells.emplace_back(int(i / size_t(columns)), int(i % size_t(columns)));
        }
    }
    // In row order, so runs of one square side by side are painted once and copied.
    if (!std::is_sorted(cells.begin(), cells.end())) std::sort(cells.begin(), cells.end());
    // A cell can be noted by several edits and again through its square. Duplicates are neighbours
    // only after sorting, so this cannot move above the sort.
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    std::vector<PlacedSquare> placed;
    placed.reserve(cells.size());
    for (const auto& [y, x] : cells) {
        // RepaintCell notes cells unchecked, so the bounds are tested here, against the header in
        // force when painting.
        if (x >= 0 && y >= 0 && x < columns && y < rows) {
            placed.push_back({map[size_t(x + y * columns)], kSquareSize * x, kSquareSize * y});
        }
    }
    // No rectangles are passed to be blackened, because the content around the listed cells is
    // still valid.
    if (!placed.empty()) RepaintSquares(kMapWidget, widgets.Find(kMapWidget), placed, true, {});
}

// Under a hold the cell is noted as (y, x), so that sorting the pairs gives row order. Otherwise
// it is drawn at once, and a cell outside the map is ignored.
void LevelView::RepaintCell(int x, int y) {
    if (holds_ > 0) {
        heldCells_.emplace_back(y, x);
        return;
    }
    unsigned address;
    if (!level_.CellAddress(x, y, address)) return;
    DrawSquare(kMapWidget, rom_.ReadByte(level_.header.mapBank, address), kSquareSize * x, kSquareSize * y);
}

void LevelView::RepaintPickerSquare(int square) {
    // A map may hold square numbers beyond those the picker offers for the level; they have no
    // place there, and drawing them would land outside its rows.
    if (square <= SquaresList::MaxSquareIndex(level_.level) && picker_.columns > 0) {
        const int pitch = picker_.Pitch();
        DrawSquare(kPickerWidget, square, pitch * (square % picker_.columns), pitch * (square / picker_.columns));
    }
}

// Opens its own hold so that one path serves both cases: with no outer hold the release paints the
// picker square and its cells at once, and inside one the square stays noted until the last
// release.
void LevelView::RepaintSquare(int square) {
    HoldRepaints();
    heldSquares_.set(size_t(square) & 255);
    ReleaseRepaints();
}

void LevelView::ByteChanged(size_t bank, size_t offset) {
    const LevelHeader& header = level_.header;
    const int64_t cells = int64_t(std::max(header.width, 0)) * std::max(header.height, 0);
    // One cartridge byte can be visible at several CPU addresses, or at none, in a given bank, so
    // each address is tested by itself. The three checks are independent because the same byte may
    // serve as cell, definition and palette.
    for (const unsigned address : rom_.AddressesOf(header.mapBank, bank, offset)) {
        const int64_t cell = int64_t(address) - header.mapAddress;
        // Passing cell < cells implies a positive width, so the division and remainder cannot meet
        // a zero.
        if (cell >= 0 && cell < cells) RepaintCell(int(cell % header.width), int(cell / header.width));
    }
    for (const unsigned address : rom_.AddressesOf(header.squaresBank, bank, offset)) {
        const int64_t at = int64_t(address) - header.squaresAddress;
        // Any of a square's 17 bytes leads to its number: byte 35 of the definitions is 35 / 17 =
        // 2, the second byte of square 2.
        if (at >= 0 && at < 256 * int64_t(kSquareBytes)) RepaintSquare(int(at / kSquareBytes));
    }
    if (level_.HoldsPaletteByte(rom_, bank, offset)) RepaintPalette();
}

void LevelView::RangeChanged(size_t bank, size_t offset, size_t length) {
    const LevelHeader& header = level_.header;
    const int64_t cells = int64_t(std::max(header.width, 0)) * std::max(header.height, 0);
    // Without this hold each cell and square of the run would be painted separately; the release
    // at the end paints them together.
    HoldRepaints();
    for (const unsigned address : rom_.AddressesOf(header.mapBank, bank, offset)) {
        // Clips the run to the map: 10 bytes starting 3 before the map give first = 0 and end = 7,
        // so cells 0 to 6. A run that misses the map gives end <= first, and the loop does
        // nothing.
        const int64_t first = std::max<int64_t>(int64_t(address) - header.mapAddress, 0);
        const int64_t end = std::min<int64_t>(int64_t(address) + int64_t(length) - header.mapAddress, cells);
        const size_t need = heldCells_.size() + size_t(std::max<int64_t>(end - first, 0));
        // Reserving the exact need every time would reallocate on each of many small runs within
        // one hold, so the capacity at least doubles.
        if (need > heldCells_.capacity()) heldCells_.reserve(std::max(need, 2 * heldCells_.capacity()));
        for (int64_t cell = first; cell < end; ++cell) RepaintCell(int(cell % header.width), int(cell / header.width));
    }
    for (const unsigned address : rom_.AddressesOf(header.squaresBank, bank, offset)) {
        const int64_t first = std::max<int64_t>(int64_t(address) - header.squaresAddress, 0);
        const int64_t end = std::min<int64_t>(int64_t(address) + int64_t(length) - header.squaresAddress, 256 * int64_t(kSquareBytes));
        // Starts at the square containing `first`, even midway: bytes 20 to 39 touch squares 1 (17
        // to 33) and 2 (34 to 50). The first < end test matters for an empty run, which would
        // otherwise repaint the square it starts in.
        for (int64_t square = first / kSquareBytes; first < end && square * kSquareBytes < end; ++square) {
            RepaintSquare(int(square));
        }
    }
    if (level_.HoldsPaletteByte(rom_, bank, offset, length)) RepaintPalette();
    ReleaseRepaints();
}

// Uses the same hold and release as RepaintSquare, so several palette bytes written under one hold
// cost a single repaint of both widgets.
void LevelView::RepaintPalette() {
    HoldRepaints();
    heldPalette_ = true;
    ReleaseRepaints();
}
