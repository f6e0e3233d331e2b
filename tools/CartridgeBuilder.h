// Builds synthetic cartridges in the game's layout, for tests, benchmarks, fuzz seeds and the demo.
//
// Every byte is placed through Place(), which refuses a region that overlaps one placed before
// or leaves its bank, so a fixture cannot silently corrupt its own tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using Tile = std::array<uint8_t, 16>;
using SquareDef = std::array<uint8_t, 17>;  // 16 tile numbers, then the palette byte

// Parameter tables of the object kinds in bank 1: base address and record size per kind code.
struct KindTable {
    uint8_t code;
    uint16_t base;
    uint8_t recordSize;
};
const KindTable* KindTableFor(int code);  // null for codes without a kind

struct ObjectSpec {
    uint8_t code = 0;
    uint8_t index = 0;
    std::vector<uint8_t> record;  // written at the kind's base + index * size; empty: none
};

struct TileLoad {
    uint8_t bank = 3;
    uint8_t first = 0;
    std::vector<Tile> tiles;  // packed by the builder
};

struct LevelSpec {
    uint8_t width = 12;
    std::vector<uint8_t> map;            // width * 6 cells row by row; missing cells are 0
    uint8_t squaresBank = 4;
    std::vector<SquareDef> squares;      // definitions from square 0
    std::array<uint8_t, 13> palette{};   // shared colour, then four sub-palettes of three
    std::vector<uint8_t> name;           // raw text bytes from X + 2, terminator included
    std::vector<TileLoad> tiles;         // tile-list entries; the builder ends the list with 0x00
    std::vector<ObjectSpec> objects;     // this level's run in the object table
};

// Packs tiles in the game's format, choosing the longest run for each tile.
std::vector<uint8_t> PackTiles(const std::vector<Tile>& tiles);

class CartridgeBuilder {
public:
    CartridgeBuilder();

    // Places bytes at a CPU address (0x8000-0xBFFF) of a bank. False, with `error` set,
    // when the region leaves the bank or overlaps an earlier one.
    bool Place(int bank, uint32_t address, const std::vector<uint8_t>& bytes);
    // The lowest free address of at least `size` bytes in a bank's free area (0 when full).
    uint32_t Allocate(int bank, size_t size);

    // Adds level n: header, palette, tile list and tiles, name, squares, map, objects.
    bool AddLevel(int n, const LevelSpec& level);
    // The fixed sprite tiles the editor loads from banks 6 and 7 for every level
    // (23 tiles: spider 0-3, bird 4-7, ant 8-9, drop 10, apple 11-14, cherry 15-18, crystal 19-22).
    bool AddSpriteTiles(const std::vector<Tile>& tiles);
    // Writes the object table from 0x86E0 (runs in level order, closed by an entry of key 0xFF).
    bool Finish();

    const std::vector<std::vector<uint8_t>>& Banks() const { return banks_; }
    std::vector<uint8_t> FileBytes() const;  // the 16-byte header, then the banks
    bool Write(const std::string& path) const;
    // Copies the banks into the global RomImage and marks the cartridge usable.
    void LoadIntoRom() const;

    std::string error;

private:
    struct Region {
        int bank;
        uint32_t begin, end;
    };
    std::vector<std::vector<uint8_t>> banks_;
    std::vector<Region> regions_;
    std::vector<std::pair<int, std::vector<ObjectSpec>>> objectRuns_;
};

// The demo cartridge: 50 levels of its own, objects of all seven kinds.
CartridgeBuilder DemoCartridge();
// A small valid cartridge: every level `width` squares wide with a few squares and the given objects
// on level 0 (other levels carry none).
CartridgeBuilder SmallCartridge(int width = 12, const std::vector<ObjectSpec>& level0Objects = {});
