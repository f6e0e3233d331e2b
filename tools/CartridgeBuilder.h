// Builds synthetic cartridges in the game's layout, for tests, benchmarks, fuzz seeds and the demo.
//
// Every byte is placed through Place(), which refuses a region that overlaps one placed before
// or leaves its bank, so a fixture cannot silently corrupt its own tables.
//
// Where the builder puts things (CPU addresses, banks mapped at 0x8000-0xBFFF):
//   bank 1  0x8070 + 2n      word: address of level n's header (0x0000 for levels never added)
//   bank 1  0x86E0-0x8ACD    object table, 3-byte entries (level, code, index), runs in level
//                            order, closed by a level key 0xFF; the whole area starts as 0xFF
//   bank 1  0x8ACE-0x93FF    parameter tables (KindTableFor), one record per index
//   bank 1  0x9400-0xBFFF    per level: header, palette block, tile list, name block
//   bank 2                   maps, width * 6 bytes row by row
//   banks 3, 4, 5 (and 0, 8-14)  packed background tiles and square definitions
//   bank 7  0x9670 0xAD1E 0xA745 0x976E 0x9EF6 0x9F34, bank 6 0xBF91: fixed sprite tiles
// Bank 15 is never allocated: the object search reads on into it past 0xBFFF.
//
// Level header as written (22 bytes, bank 1; bytes not listed are 0):
//   0 width   3 word squares address   9 squares bank   12 word P palette block
//   14 word T tile list   16 word X name block (text at X + 2)   20 word map address (bank 2)
// Palette block P (16 bytes): 0-2 zero, 3 shared colour, 4-15 four sub-palettes of three.
// Tile list T: 5-byte entries (bank, count, first entry, word address), then five zero bytes.
//
// Identical square sets and identical packed tile loads of different levels share one copy.
// A level given no objects has no entries: the editor's search for its run then reads on
// through the parameter tables and may stop at any byte equal to the level number, so a
// fixture that wants a well-defined empty run gives the level one entry of a code without kind.
#pragma once

struct Cartridge;

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "rom/CartridgeLayout.h"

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
    // Written at the kind's base + index * size, padded with zeros to the record size;
    // empty: no record (the entry uses whatever record another object gave that index).
    std::vector<uint8_t> record;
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

// A tile whose 64 pixels all have colour value `value` (0-3).
Tile UniformTile(int value);

constexpr int kCartridgeLevels = layout::kLevelCount;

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
    // Copies the banks into a cartridge and marks it usable, as a file read but not yet shown.
    void LoadInto(Cartridge& cart) const;

    std::string error;

private:
    struct Region {
        int bank;
        uint32_t begin, end;
    };
    bool Fail(const std::string& message);
    // Places a blob in the first free room of a bank, or reuses an identical one placed before.
    uint32_t PlaceShared(int bank, const std::vector<uint8_t>& bytes, const char* what);
    uint32_t PlaceAnywhere(int bank, const std::vector<uint8_t>& bytes, const char* what);

    std::vector<std::vector<uint8_t>> banks_;
    std::vector<Region> regions_;
    std::vector<std::pair<int, std::vector<ObjectSpec>>> objectRuns_;
    std::map<std::pair<int, std::vector<uint8_t>>, uint32_t> shared_;
};

// The demo cartridge: 50 levels of its own, objects of all seven kinds. Check `error` after.
CartridgeBuilder DemoCartridge();

// A small valid cartridge: every level `width` squares wide with a few squares and the given
// objects on level 0. Every other level, and level 0 when given no objects, has exactly one
// object-table entry of code 1 (no kind, not drawn), so each level's run is well defined and no
// search strays into other data. All levels share:
//   name "Tiny" (bytes 54 69 6E 79 FF); palette 0x21 | 16 27 30 | 1A 2A 0D | 00 10 20 | 11 21 31;
//   background tiles 0-3 loaded from bank 3, tile t solid in colour value t;
//   squares 0-3 in bank 4: square s is 16 times tile s, palette byte SmallSquarePalette(s);
//   map cells SmallCartridgeCell(x, y);
//   sprite tiles: tile i solid in colour value 1 + i % 3.
// Check `error` after (bad objects or more entries than the table holds).
CartridgeBuilder SmallCartridge(int width = 12, const std::vector<ObjectSpec>& level0Objects = {});
uint8_t SmallCartridgeCell(int x, int y);
// Level 0 of SmallCartridge(width), to change before building with SmallCartridgeWith.
LevelSpec SmallLevel(int width = 12);
// SmallCartridge with `level0` as its level 0 and the other levels `width` squares wide.
CartridgeBuilder SmallCartridgeWith(const LevelSpec& level0, int width = 12);
uint8_t SmallSquarePalette(int square);
