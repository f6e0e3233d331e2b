// Where the game keeps its levels and objects: the one description every reader, writer, tool and
// test of the cartridge's structures takes its numbers from.
//
// Bank 1 (switched in at 0x8000):
//   0x8070  level pointer table: 50 words, the CPU address of each level's header
//   0x86E0  object table, up to the first parameter table: 3-byte entries
//             +0 level number, +1 kind code, +2 record index; runs of one level are contiguous,
//             the walk stops at a level number that is not the level's
//   0x8ACE  the kinds' parameter tables (kObjectKinds): record n at base + n * size
//   0x9400  level data begins (headers, palettes, tile lists, names) in the demo's layout
// Level header, 22 bytes at H: +0 width, +3 square definitions' address, +9 their bank,
//   +12 palette block, +14 tile list, +16 name block, +20 map address (bank 2)
// Banks 6 and 7: the packed sprite tiles every level load puts into the sprite table.
#pragma once

#include <array>
#include <cstdint>

namespace layout {

constexpr int kLevelCount = 50;
constexpr int kSkippedLevel = 16;  // not a playable level: the keys step over it

constexpr int kHeaderBank = 1;
constexpr int kMapBank = 2;
constexpr unsigned kLevelPointers = 0x8070;
constexpr unsigned kObjectTable = 0x86E0;
constexpr unsigned kObjectTableEnd = 0x8ACE;  // the first parameter table
constexpr unsigned kObjectEntrySize = 3;
constexpr unsigned kLevelDataStart = 0x9400;
constexpr unsigned kHeaderSize = 22;

// Offsets inside a level header.
constexpr unsigned kHeaderWidth = 0;
constexpr unsigned kHeaderSquares = 3;
constexpr unsigned kHeaderSquaresBank = 9;
constexpr unsigned kHeaderPalette = 12;
constexpr unsigned kHeaderTileList = 14;
constexpr unsigned kHeaderName = 16;
constexpr unsigned kHeaderMap = 20;

// A kind's parameter table and the sprite tiles it draws (bank, packed at, first entry, count).
struct KindLayout {
    int code;
    unsigned base;
    int recordSize;
    int spriteBank;
    unsigned spriteAddress;
    int spriteFirst;
    int spriteCount;
};

//   code  kind     base    size  record
//   0     Spider   0x8ACE  4     x word, top, bottom
//   2     Apple    0x8BBB  3     x word, y
//   3     Cherry   0x8C33  3     x word, y
//   5     Drop     0x8CA8  5     x word, top, bottom, unused
//   6     Ant      0x8EAF  8     x1 word, x2 word, y, 3 unused
//   8     Bird     0x8D66  7     x1 word, x2 word, y1, y2, unused
//   12    Crystal  0x908F  3     x word, y
constexpr std::array<KindLayout, 7> kObjectKinds = {{
    {0, 0x8ACE, 4, 7, 0x9670, 0, 4},
    {2, 0x8BBB, 3, 7, 0x9EF6, 11, 4},
    {3, 0x8C33, 3, 7, 0x9F34, 15, 4},
    {5, 0x8CA8, 5, 7, 0x976E, 10, 1},
    {6, 0x8EAF, 8, 7, 0xA745, 8, 2},
    {8, 0x8D66, 7, 7, 0xAD1E, 4, 4},
    {12, 0x908F, 3, 6, 0xBF91, 19, 4},
}};
constexpr int kSpriteTileCount = 23;

// The layout of a kind code, or null for codes without a kind.
constexpr const KindLayout* KindLayoutFor(int code) {
    for (const KindLayout& kind : kObjectKinds)
        if (kind.code == code) return &kind;
    return nullptr;
}

// The sprite palette the game keeps fixed for every level.
constexpr std::array<uint8_t, 16> kSpritePalette = {0x00, 0x0D, 0x10, 0x20, 0x00, 0x0D, 0x15, 0x26,
                                                    0x00, 0x06, 0x16, 0x26, 0x00, 0x10, 0x3C, 0x20};

}  // namespace layout
