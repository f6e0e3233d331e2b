// The current level's map geometry, the selected cell and the square picker's state.
//
// Map (bank mapBank): width * 6 bytes row by row; cell (x, y) at mapAddress + x + y * width.
// Square definition (bank squaresBank), square s at squaresAddress + 17 * s:
//   offset 0   16 bytes  background tile numbers, byte 4r + c is tile row r, column c
//   offset 16  1 byte    sub-palettes: bits 1-0 top-left 2x2 tiles, 3-2 top-right,
//                        5-4 bottom-left, 7-6 bottom-right
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RomImage;

constexpr int kSquareSize = 32;
constexpr int kMapRows = 6;                             // the game's maps are always six squares high
constexpr int kMapPixelHeight = kMapRows * kSquareSize;  // 192

constexpr unsigned kSquareBytes = 17;
// The bytes of the background palette block that a level load reads, from P.
constexpr int kPaletteFirstByte = 3;
constexpr int kPaletteLastByte = 15;

struct LevelHeader {
    int32_t width = 0;
    int32_t height = 0;
    int32_t mapBank = 0;
    int32_t mapAddress = 0;
    int32_t squaresBank = 0;
    int32_t squaresAddress = 0;
    int32_t paletteBank = 0;
    int32_t paletteAddress = 0;  // P of the background palette block (bytes P+3 to P+15 are read)
    int32_t tileList = 0;   // T, the tile list (bank 1)
    int32_t nameBlock = 0;  // X, the name block (bank 1)
    int32_t objectEntry = 0;
    int32_t levelKey = 0;
};

// The sub-palette of tile (r, c) of a square from its palette byte.
inline int SubPalette(int paletteByte, int r, int c) { return (paletteByte >> (2 * (c / 2) + 4 * (r / 2))) & 3; }

struct LevelState {
    int32_t level = 0;
    LevelHeader header;
    std::vector<std::string> nameLines;  // the level's name, line by line, as loaded
    int32_t selectedX = 0;
    int32_t selectedY = 0;

    const LevelHeader& Header() const { return header; }
    // The CPU address of cell (x, y) in the map bank; false outside the map.
    bool CellAddress(int x, int y, unsigned& address) const;
    // Whether the byte at this bank and offset, or one of the `length` from it on, is one of the
    // palette bytes a load reads.
    bool HoldsPaletteByte(const RomImage& rom, size_t bank, size_t offset, size_t length = 1) const;
    // A square's definition (16 tile numbers, then the palette byte).
    void ReadDefinition(const RomImage& rom, int square, uint8_t (&definition)[kSquareBytes]) const;
};

// The square picker: the level's squares in rows of `columns`, `spacing` pixels apart, and the
// square selected in it.
struct SquaresList {
    int32_t columns;
    uint8_t selected = 0;
    int32_t spacing = 2;

    explicit SquaresList(int columnCount = 10) : columns(columnCount) {}
    static int MaxSquareIndex(int level);
    int Pitch() const { return spacing + 32; }
    // The square a press at content pixel (x, y) picks for `level`, or -1 outside the squares offered.
    int SquareAt(int level, int x, int y) const;
    void SetSelected(int square) { selected = uint8_t(square & 0xFF); }
};
