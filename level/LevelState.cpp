#include "level/LevelState.h"

#include <algorithm>
#include <array>
#include <vector>

#include "level/PatternTables.h"
#include "level/ScreenLayout.h"
#include "rom/RomImage.h"
#include "widgets/Surface.h"
#include "widgets/WidgetSet.h"

LevelState levelState;
SquaresList squaresList(10);

namespace {
constexpr unsigned kSquareBytes = 17;

struct PlacedSquare {
    int square, x, y;
};

// The sub-palette of tile (r, c) of a square from its palette byte.
int SubPalette(int paletteByte, int r, int c) { return (paletteByte >> (2 * (c / 2) + 4 * (r / 2))) & 3; }

// A square's definition (16 tile numbers, then the palette byte) from the selected squares bank.
void ReadDefinition(const LevelHeader& header, int square, uint8_t (&definition)[kSquareBytes]) {
    // Unsigned: a damaged header may put the definition past 0xFFFF, where reads give 0.
    romImage.ReadBytes(unsigned(header.squaresAddress) + kSquareBytes * unsigned(square), definition, kSquareBytes);
}

// Repaints a widget's whole content: the squares, and black in the `uncovered` rectangles that
// no square reaches. With 3-byte pictures the base is painted alone (each square definition
// read and each tile decoded once; when squares never overlap, a square met again is copied from
// where it was first painted) and then copied to the display window; the pixels are those of
// clearing the rectangles and drawing every square with DrawSquare.
void RepaintSquares(LevelState& state, const std::string& name, Widget* widget, const std::vector<PlacedSquare>& squares,
                    bool disjoint, const std::vector<ClipRect>& uncovered) {
    const LevelHeader& header = state.header;
    SDL_Surface* base = widget ? widget->baseSurface.get() : nullptr;
    SDL_Surface* display = widget ? widget->displaySurface.get() : nullptr;
    bool painted = false;
    if (display && base && base->format->BytesPerPixel == 3) {
        TileRowWriter writer(base);
        if (writer.Usable()) {
            romImage.SelectBank(header.squaresBank);
            patternTables.BeginBatch();
            using SquareTiles = std::array<const PatternTables::DrawnTile*, 16>;
            // Each square's definition is read and its tiles looked up once for all its places.
            std::vector<SquareTiles> tilesOf(256);
            std::vector<bool> looked(256);
            auto lookUp = [&header](int square, SquareTiles& tiles) {
                uint8_t definition[kSquareBytes];
                ReadDefinition(header, square, definition);
                for (int i = 0; i < 16; ++i) {
                    // Null while the tables are not sized: DrawSquare paints nothing then either.
                    tiles[size_t(i)] = patternTables.BatchTile(Background, definition[i],
                                                               SubPalette(definition[16], i / 4, i % 4));
                }
            };
            // Where each square was first painted whole: with squares that never overlap, a square
            // met again is a copy of those pixels.
            std::vector<std::pair<int, int>> paintedAt(disjoint ? 256 : 0, {-1, -1});
            // Paints one square; true when its pixels now lie whole inside, ready to be copied.
            auto paint = [&](const PlacedSquare& placed) {
                const bool known = placed.square >= 0 && placed.square < 256;
                if (disjoint && known && paintedAt[size_t(placed.square)].first >= 0) {
                    const auto [fromX, fromY] = paintedAt[size_t(placed.square)];
                    if (writer.CopyInside(fromX, fromY, placed.x, placed.y, kSquareSize, kSquareSize)) return true;
                }
                SquareTiles uncached;
                const SquareTiles* tiles = &uncached;
                if (known) {
                    tiles = &tilesOf[size_t(placed.square)];
                    if (!looked[size_t(placed.square)]) {
                        lookUp(placed.square, tilesOf[size_t(placed.square)]);
                        looked[size_t(placed.square)] = true;
                    }
                } else {
                    lookUp(placed.square, uncached);
                }
                bool whole = true;
                for (int i = 0; i < 16; ++i) {
                    if (const PatternTables::DrawnTile* tile = (*tiles)[size_t(i)]) {
                        writer.Put(tile->rows, tile->mask, placed.x + 8 * (i % 4), placed.y + 8 * (i / 4));
                        whole = whole && tile->mask == ~uint64_t(0);
                    } else {
                        whole = false;
                    }
                }
                whole = whole && placed.x >= 0 && placed.y >= 0 && int64_t(placed.x) + kSquareSize <= base->w &&
                        int64_t(placed.y) + kSquareSize <= base->h;
                if (disjoint && known && whole) paintedAt[size_t(placed.square)] = {placed.x, placed.y};
                return whole;
            };
            for (size_t i = 0; i < squares.size();) {
                const PlacedSquare& first = squares[i];
                // A run of the same square side by side (sky, ground) is painted once and then
                // copied in blocks that double each time: few copies however long the run.
                size_t run = 1;
                while (disjoint && i + run < squares.size() && squares[i + run].square == first.square &&
                       squares[i + run].y == first.y &&
                       int64_t(squares[i + run].x) == int64_t(first.x) + int64_t(kSquareSize) * int64_t(run)) {
                    ++run;
                }
                size_t done = 1;
                if (paint(first)) {
                    while (done < run) {
                        const size_t n = std::min(done, run - done);
                        if (!writer.CopyInside(first.x, first.y, squares[i + done].x, first.y,
                                               kSquareSize * int64_t(n), kSquareSize)) {
                            break;
                        }
                        done += n;
                    }
                }
                for (; done < run; ++done) paint(squares[i + done]);
                i += run;
            }
            painted = true;
        }
    }
    if (painted) {
        for (const ClipRect& r : uncovered) FillSurfaceRect(base, 0, r.x, r.y, r.width, r.height);
        widgetSet.RefreshDisplay(*widget);
    } else {
        if (widget) {
            for (const ClipRect& r : uncovered) {
                FillSurfaceRect(base, 0, r.x, r.y, r.width, r.height);
                FillSurfaceRect(display, 0, r.x - widget->windowX, r.y - widget->windowY, r.width, r.height);
                widget->NoteDrawn(r);
            }
        }
        for (const PlacedSquare& placed : squares) state.DrawSquare(name, placed.square, placed.x, placed.y);
    }
    if (squares.empty()) return;
    // As after DrawSquare.
    romImage.SelectBank(header.squaresBank);
    if (widget) widgetSet.SetTransientDrawing(*widget);
}
}  // namespace

void LevelState::SetWidgetName(const char* name) { widgetName = name; }

const LevelHeader& LevelState::Header() const { return header; }

void LevelState::DrawSquare(const std::string& name, int square, int x, int y) {
    romImage.SelectBank(header.squaresBank);
    // Looked up once for the square's sixteen tiles.
    Widget* widget = widgetSet.Find(name);
    if (!widget) return;
    widgetSet.SetPersistentDrawing(*widget);
    uint8_t definition[kSquareBytes];
    ReadDefinition(header, square, definition);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            patternTables.PlotTile(Background, definition[4 * r + c], SubPalette(definition[16], r, c), *widget,
                                   x + 8 * c, y + 8 * r);
        }
    }
    widgetSet.SetTransientDrawing(*widget);
}

void LevelState::DrawMap(const std::string& name) {
    std::vector<PlacedSquare> squares;
    romImage.SelectBank(header.mapBank);
    const int columns = std::max(header.width, 0), rows = std::max(header.height, 0);
    std::vector<uint8_t> cells(size_t(columns) * size_t(rows));
    romImage.ReadBytes(unsigned(header.mapAddress), cells.data(), cells.size());
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            squares.push_back(PlacedSquare{cells[size_t(x + y * columns)], kSquareSize * x, kSquareSize * y});
        }
    }
    Widget* widget = widgetSet.Find(name);
    std::vector<ClipRect> uncovered;
    if (widget && widget->baseSurface) {
        const int64_t width = widget->baseSurface->w, height = widget->baseSurface->h;
        const int64_t right = int64_t(kSquareSize) * std::max(header.width, 0);
        const int64_t bottom = int64_t(kSquareSize) * std::max(header.height, 0);
        uncovered.push_back(ClipRect{right, 0, width - right, std::min(height, bottom)});
        uncovered.push_back(ClipRect{0, bottom, width, height - bottom});
    }
    RepaintSquares(*this, name, widget, squares, true, uncovered);
}

int LevelState::SelectCellAt(int x, int y) {
    // Division truncates toward zero, so a point left of or above the map would land in cell 0.
    if (x < 0 || y < 0) return 0;
    const int column = x / kSquareSize;
    const int row = y / kSquareSize;
    if (column >= header.width || row >= header.height) return 0;
    selectedX = column;
    selectedY = row;
    romImage.SelectBank(header.mapBank);
    squaresList.SetSelected(romImage.ReadByte(unsigned(header.mapAddress) + unsigned(column + row * header.width)));
    return 0;
}

void LevelState::DrawCellCursor() {
    widgetSet.DrawDashedFrame(widgetName, MapRGB(255, 255, 0), kSquareSize * selectedX, kSquareSize * selectedY,
                              kSquareSize, kSquareSize);
}

void LevelState::PutSquare(uint8_t square) {
    // The selection may come from a wider level shown before this one.
    if (selectedX < 0 || selectedY < 0 || selectedX >= header.width || selectedY >= header.height) return;
    romImage.SelectBank(header.mapBank);
    const unsigned cell = unsigned(header.mapAddress) + unsigned(selectedX + selectedY * header.width);
    romImage.WriteByte(cell, square);
    DrawSquare(widgetName, romImage.ReadByte(cell), kSquareSize * selectedX, kSquareSize * selectedY);
}

void LevelState::RepaintCellsAt(size_t bank, size_t offset) {
    const int cells = header.width * header.height;
    // The map's bytes may lie in the switched window or in the fixed bank above it.
    for (const unsigned windowStart : {0x8000u, 0xC000u}) {
        romImage.SelectBank(header.mapBank);
        size_t b, o;
        const unsigned address = windowStart + unsigned(offset);
        if (!romImage.Locate(address, b, o) || b != bank || o != offset) continue;
        const long long cell = (long long)address - header.mapAddress;
        if (cell < 0 || cell >= cells) continue;
        const int x = int(cell % header.width), y = int(cell / header.width);
        DrawSquare(widgetName, romImage.ReadByte(address), kSquareSize * x, kSquareSize * y);
    }
}

int SquaresList::MaxSquareIndex(int level) {
    struct Range {
        int first, last, maxSquare;
    };
    static constexpr Range kRanges[] = {
        {0, 7, 99},    {8, 15, 251},  {16, 16, 1},   {17, 17, 251}, {18, 18, 98},  {19, 19, 251},
        {20, 20, 160}, {21, 22, 131}, {23, 23, 134}, {24, 24, 185}, {25, 28, 182}, {29, 31, 239},
        {32, 33, 85},  {34, 36, 159}, {37, 43, 26},  {44, 44, 159}, {45, 47, 160}, {48, 48, 159},
        {49, 49, 131},
    };
    for (const Range& range : kRanges) {
        if (level >= range.first && level <= range.last) return range.maxSquare;
    }
    return 1;
}

void SquaresList::DrawList(const std::string& name) {
    if (columns <= 0) return;
    const int last = MaxSquareIndex(levelState.level);
    const int pitch = spacing + kSquareSize;
    Widget* widget = widgetSet.Find(name);
    if (widget) widgetSet.ResizeContentForRepaint(*widget, kPickerWidth, (last / columns) * pitch + kSquareSize);
    std::vector<PlacedSquare> squares;
    for (int s = 0; s <= last; ++s) squares.push_back(PlacedSquare{s, pitch * (s % columns), pitch * (s / columns)});
    std::vector<ClipRect> uncovered;
    if (widget && widget->baseSurface) {
        const int64_t width = widget->baseSurface->w, height = widget->baseSurface->h;
        const int bands = last / columns + 1;
        for (int band = 0; band < bands; ++band) {
            const int64_t y = int64_t(pitch) * band;
            const int inBand = std::min(columns, last + 1 - band * columns);
            // Between the band's squares, after its last one, and the gap below it.
            for (int c = 0; c + 1 < inBand; ++c) uncovered.push_back(ClipRect{int64_t(pitch) * c + kSquareSize, y, pitch - kSquareSize, kSquareSize});
            const int64_t end = int64_t(pitch) * (inBand - 1) + kSquareSize;
            uncovered.push_back(ClipRect{end, y, width - end, kSquareSize});
            const int64_t below = y + kSquareSize;
            uncovered.push_back(ClipRect{0, below, width, band + 1 < bands ? pitch - kSquareSize : height - below});
        }
    }
    RepaintSquares(levelState, name, widget, squares, spacing >= 0, uncovered);
}

void SquaresList::SetSelected(int square) { selected = uint8_t(square & 0xFF); }

void SquaresList::DrawListCursor(const std::string& name) {
    const int pitch = spacing + kSquareSize;
    widgetSet.DrawDashedFrame(name, MapRGB(0, 200, 0), pitch * (selected % columns), pitch * (selected / columns),
                              kSquareSize, kSquareSize);
}

int SquaresList::ClickSquare(int x, int y) {
    const int pitch = spacing + kSquareSize;
    if (x >= 0 && y >= 0) {
        const int column = x / pitch;
        const long long square = (long long)(y / pitch) * columns + column;
        if (column < columns && square <= MaxSquareIndex(levelState.level)) selected = uint8_t(square);
    }
    // Outside the offered squares the current selection is written again.
    levelState.PutSquare(selected);
    return 0;
}
