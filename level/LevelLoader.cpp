#include "level/LevelLoader.h"

#include <array>
#include <cstdint>

#include "level/PatternTables.h"
#include "level/ScreenLayout.h"
#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "widgets/TextFont.h"
#include "widgets/WidgetSet.h"

namespace {
constexpr unsigned kLevelPointers = 0x8070;
constexpr unsigned kObjectTable = 0x86E0;
constexpr int kHeaderBank = 1;
constexpr int kMapBank = 2;
constexpr int kMaxLineBytes = 51;
constexpr int kMaxLines = 9;
constexpr int kMaxTileListEntries = 51;

constexpr std::array<uint8_t, 16> kSpritePalette = {0x00, 0x0D, 0x10, 0x20, 0x00, 0x0D, 0x15, 0x26,
                                                    0x00, 0x06, 0x16, 0x26, 0x00, 0x10, 0x3C, 0x20};

bool IsTextEnd(int b) { return b == 0xFD || b == 0xFF; }

// Draws the name text from p; false when it breaks the line or line limits (already reported).
bool DrawName(unsigned p) {
    for (int line = 0;; ++line) {
        std::string text;
        int count = 0;
        int b;
        while ((b = romImage.ReadByte(p++)) != 0xFE && !IsTextEnd(b)) {
            text += NameByteText(b);
            if (count >= kMaxLineBytes) {
                ReportBadRom();
                return false;
            }
            ++count;
        }
        DrawScreenText(text.c_str(), kNameX, kNameY + kNameLineHeight * line);
        if (IsTextEnd(b)) return true;
        if (line + 1 >= kMaxLines) {
            ReportBadRom();
            return false;
        }
    }
}

// Loads the level's background tiles; false when the list is too long (already reported).
bool LoadTileList(unsigned t) {
    for (int entry = 0;; ++entry) {
        const int bank = romImage.ReadByte(t);
        if (bank == 0x00 || bank == 0xFF) return true;
        const int count = romImage.ReadByte(t + 1);
        const int first = romImage.ReadByte(t + 2);
        const unsigned address = unsigned(romImage.ReadWord(t + 3));
        const int saved = romImage.CurrentBank();
        romImage.SelectBank(bank);
        patternTables.LoadTiles(Background, address, first, count);
        romImage.SelectBank(saved);
        t += 5;
        // The entry over the limit is loaded before the list is refused.
        if (entry >= kMaxTileListEntries) {
            ReportBadRom();
            return false;
        }
    }
}
}  // namespace

std::string NameByteText(int byte) {
    switch (byte) {
    case 0x64: return "D";
    case 0x6D:
    case 0x77: return {};
    case 0x2C:
    case 0x27:
    case 0x20: return std::string(1, char(byte));
    default: break;
    }
    if (byte >= 0x41 && byte <= 0x7A) return std::string(1, char(byte));
    return {};
}

bool LoadLevel(LevelState& state, int n) {
    state.level = n;
    ClearScreen();
    romImage.SelectBank(kHeaderBank);

    const unsigned h = unsigned(romImage.ReadWord(kLevelPointers + 2u * unsigned(n)));
    LevelHeader& header = state.header;
    header.width = romImage.ReadByte(h);
    header.mapAddress = romImage.ReadWord(h + 20);
    header.squaresAddress = romImage.ReadWord(h + 3);
    header.squaresBank = romImage.ReadByte(h + 9);
    header.levelKey = n;
    header.height = kMapRows;
    header.mapBank = kMapBank;
    const unsigned palette = unsigned(romImage.ReadWord(h + 12));
    const unsigned tileList = unsigned(romImage.ReadWord(h + 14));
    const unsigned nameBlock = unsigned(romImage.ReadWord(h + 16));

    // Ends at 0x10000 (reads give 0) when the level has no entry.
    unsigned entry = kObjectTable;
    while (entry <= 0xFFFE && romImage.ReadByte(entry) != n) entry += 3;
    header.objectEntry = int32_t(entry);

    ReopenFont(kFontFileName, 18);
    if (!DrawName(nameBlock + 2)) return false;

    for (int j = 0; j < 16; ++j) {
        const unsigned source = (j % 4 == 0) ? palette + 3 : palette + 4 + 3 * unsigned(j / 4) + unsigned(j % 4 - 1);
        patternTables.SetPaletteEntry(j, romImage.ReadByte(source));
    }
    for (int j = 0; j < 16; ++j) patternTables.SetPaletteEntry(16 + j, kSpritePalette[j]);

    if (!LoadTileList(tileList)) return false;

    for (const SpriteLoad& load : state.spriteLoads) {
        romImage.SelectBank(load.bank);
        patternTables.LoadTiles(Sprites, load.address, load.first, load.count);
    }

    squaresList.DrawList("SquaresList");

    const std::string& name = state.widgetName;
    const int contentWidth = header.width * kSquareSize;
    widgetSet.SetScrollX(name, 0);
    widgetSet.SetViewWidth(name, kMapViewWidth);
    // DrawMap repaints every pixel, black beside a narrow map, so none needs keeping.
    Widget* map = widgetSet.Find(name);
    if (map && map->contentWidth != contentWidth) widgetSet.ResizeContentForRepaint(*map, contentWidth, kMapPixelHeight);
    state.DrawMap(name);
    return true;
}
