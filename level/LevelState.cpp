#include "level/LevelState.h"

#include "level/PatternTables.h"
#include "level/ScreenLayout.h"
#include "rom/RomImage.h"
#include "widgets/Surface.h"
#include "widgets/WidgetSet.h"

LevelState levelState;
SquaresList squaresList(10);

namespace {
constexpr unsigned kSquareBytes = 17;
}  // namespace

void LevelState::SetWidgetName(const char* name) { widgetName = name; }

const LevelHeader& LevelState::Header() const { return header; }

void LevelState::DrawSquare(const std::string& name, int square, int x, int y) {
    romImage.SelectBank(header.squaresBank);
    // Looked up once for the square's sixteen tiles.
    Widget* widget = widgetSet.Find(name);
    if (!widget) return;
    widgetSet.SetPersistentDrawing(*widget);
    // Unsigned: a damaged header may put the definition past 0xFFFF, where reads give 0.
    const unsigned definition = unsigned(header.squaresAddress) + kSquareBytes * unsigned(square);
    const int paletteByte = romImage.ReadByte(definition + 16);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const int tile = romImage.ReadByte(definition + unsigned(4 * r + c));
            const int subPalette = (paletteByte >> (2 * (c / 2) + 4 * (r / 2))) & 3;
            patternTables.PlotTile(Background, tile, subPalette, *widget, x + 8 * c, y + 8 * r);
        }
    }
    widgetSet.SetTransientDrawing(*widget);
}

void LevelState::DrawMap(const std::string& name, int x0, int y0) {
    for (int y = 0; y < header.height; ++y) {
        for (int x = 0; x < header.width; ++x) {
            // DrawSquare selects the squares' bank, so the map's bank is selected for every cell.
            romImage.SelectBank(header.mapBank);
            const int cell = romImage.ReadByte(unsigned(header.mapAddress) + unsigned(x + y * header.width));
            DrawSquare(name, cell, x0 + kSquareSize * x, y0 + kSquareSize * y);
        }
    }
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
    const int last = MaxSquareIndex(levelState.level);
    const int pitch = spacing + kSquareSize;
    widgetSet.ClearWidget(name);
    widgetSet.ResizeContent(name, kPickerWidth, (last / columns) * pitch + kSquareSize);
    for (int s = 0; s <= last; ++s) {
        levelState.DrawSquare(name, s, pitch * (s % columns), pitch * (s / columns));
    }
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
