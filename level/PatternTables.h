// The console's tile and palette state as the editor keeps it.
//
// Tile (16 bytes): bytes 0-7 bit plane 0 of rows 0-7, bytes 8-15 bit plane 1; bit 7 is the
// leftmost pixel. Pixel (r, c) = bit (7-c) of byte r + 2 * bit (7-c) of byte r+8.
// Palette: entries 0-15 four background sub-palettes, 16-31 four sprite sub-palettes.
//
// The tables decode tiles into pixels of three bytes, red, green, blue, the layout every picture
// of the view has; the view copies them into its surfaces (level/ViewCanvas.h).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct RomImage;

enum TileTable { Background = 0, Sprites = 1 };

// Packed tiles at `address` of `bank`, unpacked into table entries first..first+count-1.
struct SpriteLoad {
    int bank;
    unsigned address;
    int first;
    int count;
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// Bytes of one decoded tile row: eight pixels of red, green, blue.
constexpr int kDrawnRowBytes = 24;

struct PatternTables {
    std::vector<std::array<uint8_t, 16>> background;
    std::vector<std::array<uint8_t, 16>> sprites;
    std::vector<uint8_t> palette;

    // One tile decoded through one sub-palette into pixels, with the tile bytes and colours it
    // was made from: kept while they stay the same, so a tile is decoded once. Pixels not
    // painted (sprite colour 0) are left zero.
    struct DrawnTile {
        std::array<uint8_t, 16> bytes{};
        Rgb shades[4] = {};
        bool valid = false;
        uint64_t batch = 0;  // the batch that last checked it against the tables
        uint64_t mask = 0;  // bit i: pixel i (row-major) is painted
        uint8_t rows[8 * kDrawnRowBytes] = {};
    };
    std::vector<DrawnTile> drawnTiles;  // table, tile, sub-palette; sized on first use
    uint64_t batch = 0;
    bool batchUsable = false;
    Rgb batchShades[8][4] = {};  // background sub-palettes 0-3, then sprite ones
    // Per sub-palette, made on first use and kept while its colours stay: the bytes of four
    // pixels for each pair of 4-bit plane values (plane 0 in the high half of the index).
    std::vector<std::array<uint8_t, 12>> batchQuads;
    unsigned batchQuadsMade = 0;  // bit p: sub-palette p's quads are made

    DrawnTile& Drawn(int table, int tile, int paletteNumber);  // the entry of a sprite or background tile

    void AllocateTables();
    // Unpacks tiles read with `bank` switched in.
    void LoadTiles(const RomImage& rom, int bank, int table, unsigned address, int firstIndex, int count);
    void SetPaletteEntry(int index, int value);
    // One 8x8 tile decoded through a sub-palette; sprite colour 0 is transparent, any table
    // other than Sprites is decoded as Background. Null when the tables have not been sized.
    // Valid until the next BeginBatch or Tile.
    const DrawnTile* Tile(int table, int tile, int paletteNumber);
    // Starts painting many tiles while the tables and the palette stay as they are: the colours
    // are looked up once, and each tile is checked against the tables once per batch.
    void BeginBatch();
    // The tile as Tile decodes it, for this batch; null when the tables have not been sized.
    // Valid until the next BeginBatch or Tile.
    const DrawnTile* BatchTile(int table, int tile, int paletteNumber);
    // The same tile decoded one pixel at a time, the slow reference: pixel i's colour where bit
    // i of `mask` is set. False when the tables have not been sized.
    bool TilePixels(int table, int tile, int paletteNumber, Rgb colours[64], uint64_t& mask) const;
};

// The colour of a NES colour number; numbers above 63 use their low six bits, as the console's
// palette memory keeps six.
Rgb NesRgb(int colour);
