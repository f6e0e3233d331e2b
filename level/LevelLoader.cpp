/*
 * Loads a level by number: its header is read first, and the addresses in it lead to the name
 * text, the palette and the background tiles. The name and the tile list run until an end marker,
 * so each reader has a limit that stops it on damaged data. Going over a limit is reported through
 * the cartridge and passed up as false, which ends the load.
 */
#include "level/LevelLoader.h"

#include <array>
#include <cstdint>

#include "level/PatternTables.h"
#include "level/ScreenLayout.h"
#include "rom/Cartridge.h"
#include "rom/CartridgeLayout.h"
#include "rom/RomImage.h"

namespace {
using layout::kHeaderBank;
using layout::kLevelPointers;
using layout::kMapBank;
using layout::kObjectTable;
constexpr int kMaxLineBytes = 51;
constexpr int kMaxLines = 9;
constexpr int kMaxTileListEntries = 51;

using layout::kSpritePalette;

// Either value ends the whole name, while 0xFE ends just one line of it.
bool IsTextEnd(int b) { return b == 0xFD || b == 0xFF; }

// Reads the name text from p into lines; false when it breaks the line or line limits (already
// reported).
bool ReadName(Cartridge& cart, unsigned p, std::vector<std::string>& lines) {
    lines.clear();
    for (int line = 0;; ++line) {
        std::string text;
        int count = 0;
        int b;
        while ((b = cart.rom.ReadByte(kHeaderBank, p++)) != 0xFE && !IsTextEnd(b)) {
            text += NameByteText(b);
            // Counts bytes read, not characters kept, so bytes without text use up the limit too.
            // The 51st byte passes and the 52nd is refused.
            if (count >= kMaxLineBytes) {
                cart.ReportBadRom("a level name runs too long");
                return false;
            }
            ++count;
        }
        lines.push_back(std::move(text));
        if (IsTextEnd(b)) return true;
        // Reached only after 0xFE, which promises another line: nine lines pass if the ninth
        // closes the name, but not if it asks for a tenth.
        if (line + 1 >= kMaxLines) {
            cart.ReportBadRom("a level name has too many lines");
            return false;
        }
    }
}

// Loads the level's background tiles; false when the list is too long (already reported).
bool LoadTileList(Cartridge& cart, PatternTables& tables, unsigned t) {
    const RomImage& rom = cart.rom;
    for (int entry = 0;; ++entry) {
        const int bank = rom.ReadByte(kHeaderBank, t);
        // An entry is five bytes: bank, count, first tile and a two-byte address. A bank of 0x00
        // or 0xFF ends the list, and the rest of that entry is not read.
        if (bank == 0x00 || bank == 0xFF) return true;
        const int count = rom.ReadByte(kHeaderBank, t + 1);
        const int first = rom.ReadByte(kHeaderBank, t + 2);
        const unsigned address = unsigned(rom.ReadWord(kHeaderBank, t + 3));
        tables.LoadTiles(rom, bank, Background, address, first, count);
        t += 5;
        // The entry over the limit is loaded before the list is refused.
        if (entry >= kMaxTileListEntries) {
            cart.ReportBadRom("a level's tile list runs too long");
            return false;
        }
    }
}
}  // namespace

// Gives an empty string for bytes that stand for no text; the switch comes first because 0x64,
// 0x6D and 0x77 also lie in the letter range below.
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

void LoadPalette(const RomImage& rom, const LevelHeader& header, PatternTables& tables) {
    const unsigned palette = unsigned(header.paletteAddress);
    for (int j = 0; j < 16; ++j) {
        // Entries 0, 4, 8 and 12 share the byte at palette + 3; the others take three bytes per
        // group from palette + 4. Entry 6, for example, is group 1, second colour: palette + 4 + 3
        // + 1 = palette + 8.
        const unsigned source = (j % 4 == 0) ? palette + 3 : palette + 4 + 3 * unsigned(j / 4) + unsigned(j % 4 - 1);
        tables.SetPaletteEntry(j, rom.ReadByte(header.paletteBank, source));
    }
    // Entries 16 to 31 come from a fixed table and are the same for every level.
    for (int j = 0; j < 16; ++j) tables.SetPaletteEntry(16 + j, kSpritePalette[j]);
}

// The pointer table holds two bytes per level, and n is not checked here, so the caller must pass
// a level that exists.
LevelHeader ReadLevelHeader(const RomImage& rom, int n) {
    const unsigned h = unsigned(rom.ReadWord(kHeaderBank, kLevelPointers + 2u * unsigned(n)));
    LevelHeader header;
    header.width = rom.ReadByte(kHeaderBank, h + layout::kHeaderWidth);
    header.mapAddress = rom.ReadWord(kHeaderBank, h + layout::kHeaderMap);
    header.squaresAddress = rom.ReadWord(kHeaderBank, h + layout::kHeaderSquares);
    header.squaresBank = rom.ReadByte(kHeaderBank, h + layout::kHeaderSquaresBank);
    header.levelKey = n;
    header.height = kMapRows;
    header.mapBank = kMapBank;
    header.paletteBank = kHeaderBank;
    header.paletteAddress = rom.ReadWord(kHeaderBank, h + layout::kHeaderPalette);
    header.tileList = rom.ReadWord(kHeaderBank, h + layout::kHeaderTileList);
    header.nameBlock = rom.ReadWord(kHeaderBank, h + layout::kHeaderName);

    // Ends at 0x10000 (reads give 0) when the level has no entry.
    unsigned entry = kObjectTable;
    while (entry <= 0xFFFE && rom.ReadByte(kHeaderBank, entry) != n) entry += layout::kObjectEntrySize;
    header.objectEntry = int32_t(entry);
    return header;
}

bool LoadLevel(Cartridge& cart, PatternTables& tables, std::span<const SpriteLoad> spriteLoads, LevelState& state,
               int n) {
    const RomImage& rom = cart.rom;
    // Level and header are set before anything can fail, so after a false return the state already
    // describes the new level. A bad name leaves the tables untouched; a bad tile list comes after
    // the palette and some tiles have been replaced.
    state.level = n;
    state.header = ReadLevelHeader(rom, n);
    const LevelHeader& header = state.header;
    const unsigned tileList = unsigned(header.tileList);
    const unsigned nameBlock = unsigned(header.nameBlock);

    if (!ReadName(cart, nameBlock + 2, state.nameLines)) return false;
    LoadPalette(rom, header, tables);
    if (!LoadTileList(cart, tables, tileList)) return false;
    for (const SpriteLoad& load : spriteLoads) tables.LoadTiles(rom, load.bank, Sprites, load.address, load.first, load.count);
    return true;
}
