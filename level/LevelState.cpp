/*
 * Works out where a level's cells, square definitions and palette bytes lie from the loaded
 * header, and which square a picker pixel falls on. The picker's part rests on a fixed table of
 * level ranges instead of the header.
 */
#include "level/LevelState.h"

#include "level/ScreenLayout.h"
#include "rom/RomImage.h"

bool LevelState::CellAddress(int x, int y, unsigned& address) const {
    // The selection may come from a wider level shown before this one.
    if (x < 0 || y < 0 || x >= header.width || y >= header.height) return false;
    address = unsigned(header.mapAddress) + unsigned(x + y * header.width);
    return true;
}

bool LevelState::HoldsPaletteByte(const RomImage& rom, size_t bank, size_t offset, size_t length) const {
    for (const unsigned address : rom.AddressesOf(header.paletteBank, bank, offset)) {
        const int64_t at = int64_t(address) - header.paletteAddress;
        // Overlap of the run with bytes 3 to 15: from byte 1, length 2 misses (3 > 3 fails),
        // length 3 touches byte 3.
        if (at + int64_t(length) > kPaletteFirstByte && at <= kPaletteLastByte) return true;
    }
    return false;
}

void LevelState::ReadDefinition(const RomImage& rom, int square, uint8_t (&definition)[kSquareBytes]) const {
    // Unsigned: a damaged header may put the definition past 0xFFFF, where reads give 0.
    rom.ReadBytes(header.squaresBank, unsigned(header.squaresAddress) + kSquareBytes * unsigned(square), definition,
                  kSquareBytes);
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
    // A level in no range, such as 50, is offered squares 0 and 1.
    return 1;
}

int SquaresList::SquareAt(int level, int x, int y) const {
    const int pitch = Pitch();
    if (x < 0 || y < 0) return -1;
    const int column = x / pitch;
    // Gap pixels belong to the square left of or above them: at pitch 34, x = 33 is still column
    // 0. The column test keeps a press right of the last column from counting as the next row's
    // square.
    const long long square = (long long)(y / pitch) * columns + column;
    return column < columns && square <= MaxSquareIndex(level) ? int(square) : -1;
}
