/*
 * Keeps background and sprite tiles as packed bit planes plus a 32-entry palette, and decodes them
 * on request into cached rows of colour bytes. AllocateTables has to run before LoadTiles and
 * SetPaletteEntry, which ignore writes to tables that are still empty. Neither touches the decoded
 * cache: Tile compares an entry's stored bytes and colours with the tables on every call, while
 * BatchTile does so once per BeginBatch, so a change to the tables needs a new batch before
 * BatchTile can be relied on to show it. Both share the same cache entries; TilePixels bypasses
 * them.
 */
#include "level/PatternTables.h"

#include <algorithm>
#include <cstring>

#include "rom/RomImage.h"

namespace {
constexpr int kTableSize = 256;
constexpr int kTileBytes = 16;
constexpr int kPaletteSize = 32;
constexpr int kSpritePaletteBase = 16;

// Indexed by colour number: high digit selects the brightness row, low digit the hue.
constexpr Rgb kNesColors[64] = {
    {128, 128, 128}, {0, 61, 166},    {0, 18, 176},    {68, 0, 150},    {161, 0, 94},    {199, 0, 40},
    {186, 6, 0},     {140, 23, 0},    {92, 47, 0},     {16, 69, 0},     {5, 74, 0},      {0, 71, 46},
    {0, 65, 102},    {0, 0, 0},       {5, 5, 5},       {5, 5, 5},

    {199, 199, 199}, {0, 119, 255},   {33, 85, 255},   {130, 55, 250},  {235, 47, 181},  {255, 41, 80},
    {255, 34, 0},    {214, 50, 0},    {196, 98, 0},    {53, 128, 0},    {5, 143, 0},     {0, 138, 85},
    {0, 153, 204},   {33, 33, 33},    {9, 9, 9},       {9, 9, 9},

    {255, 255, 255}, {15, 215, 255},  {105, 162, 255}, {212, 128, 255}, {255, 69, 243},  {255, 97, 139},
    {255, 136, 51},  {255, 156, 18},  {250, 188, 32},  {159, 227, 14},  {43, 240, 53},   {12, 240, 164},
    {5, 251, 255},   {94, 94, 94},    {13, 13, 13},    {13, 13, 13},

    {255, 255, 255}, {166, 252, 255}, {179, 236, 255}, {218, 171, 235}, {255, 168, 249}, {255, 171, 179},
    {255, 210, 176}, {255, 239, 166}, {255, 247, 156}, {215, 232, 149}, {166, 237, 175}, {162, 242, 218},
    {153, 255, 252}, {221, 221, 221}, {17, 17, 17},    {17, 17, 17},
};

// The colours of the sub-palette's four entries; false when the tables have not been sized yet.
bool TileShades(const PatternTables& tables, int table, int tile, int paletteNumber, Rgb shades[4]) {
    const bool sprite = table == Sprites;
    const auto& tiles = sprite ? tables.sprites : tables.background;
    if (size_t(tile & 0xFF) >= tiles.size() || tables.palette.size() < size_t(kPaletteSize)) return false;
    // Sprite sub-palette 2 starts at 16 + 4 * 2 = 24, so its shades come from entries 24 to 27.
    const int base = (sprite ? kSpritePaletteBase : 0) + 4 * (paletteNumber & 3);
    for (int v = 0; v < 4; ++v) shades[v] = NesRgb(tables.palette[size_t(base + v)]);
    return true;
}

void StoreRgb(uint8_t* pixel, Rgb colour) {
    pixel[0] = colour.r;
    pixel[1] = colour.g;
    pixel[2] = colour.b;
}

// Colour value 0-3 of pixel (r, c) of a tile.
inline int PixelValue(const std::array<uint8_t, 16>& bytes, int r, int c) {
    const int bit = 7 - c;
    // Plane 0 gives the low bit and plane 1 the high bit: with row bytes 0x80 and 0xC0, column 0
    // is 3 and column 1 is 2.
    return ((bytes[size_t(r)] >> bit) & 1) | (((bytes[size_t(r + 8)] >> bit) & 1) << 1);
}

// The painted-pixel bits of a tile row (bit c: column c) from the byte whose bit 7 is column 0.
inline unsigned ColumnBits(unsigned byte) {
    unsigned bits = 0;
    // Reverses the bit order: 0xB0, with columns 0, 2 and 3 set, becomes 0x0D.
    for (int c = 0; c < 8; ++c) bits |= ((byte >> (7 - c)) & 1u) << c;
    return bits;
}

// Makes `drawn` the tile's 3-byte rows through these shades, unless it already is.
void UpdateDrawnTile(PatternTables::DrawnTile& drawn, const std::vector<std::array<uint8_t, 16>>& tiles, int tile,
                     bool sprite, const Rgb shades[4]) {
    const auto& bytes = tiles[size_t(tile & 0xFF)];
    // All four shades are compared, so a change to a sprite's colour 0 also forces a decode
    // although no pixel shows it.
    if (drawn.valid && drawn.bytes == bytes && std::equal(shades, shades + 4, drawn.shades)) return;
    drawn.valid = true;
    drawn.bytes = bytes;
    std::copy(shades, shades + 4, drawn.shades);
    drawn.mask = 0;
    for (int i = 0; i < 64; ++i) {
        const int v = PixelValue(bytes, i / 8, i % 8);
        uint8_t* pixel = drawn.rows + 3 * i;
        if (sprite && v == 0) {
            // The entry may still hold the pixels of an earlier decode, so transparent ones are
            // cleared and not just skipped.
            pixel[0] = pixel[1] = pixel[2] = 0;
            continue;
        }
        StoreRgb(pixel, shades[v]);
        drawn.mask |= uint64_t(1) << i;
    }
}

// UpdateDrawnTile through the batch's four-pixel table of the tile's sub-palette.
void UpdateDrawnTileByQuads(PatternTables::DrawnTile& drawn, const std::array<uint8_t, 16>& bytes, bool sprite,
                            const Rgb shades[4], const std::array<uint8_t, 12>* quads) {
    if (drawn.valid && drawn.bytes == bytes && std::equal(shades, shades + 4, drawn.shades)) return;
    drawn.valid = true;
    drawn.bytes = bytes;
    std::copy(shades, shades + 4, drawn.shades);
    drawn.mask = 0;
    for (int r = 0; r < 8; ++r) {
        const unsigned low = bytes[size_t(r)], high = bytes[size_t(r + 8)];
        // The index joins four plane 0 bits with the same columns' plane 1 bits: low 0xA5 and high
        // 0x3C give 0xA3 for the left half and 0x5C for the right.
        std::memcpy(drawn.rows + r * kDrawnRowBytes, quads[(low >> 4) << 4 | high >> 4].data(), 12);
        std::memcpy(drawn.rows + r * kDrawnRowBytes + 12, quads[(low & 15) << 4 | (high & 15)].data(), 12);
        // A sprite pixel is painted when either plane has its bit set, so the OR of the planes
        // gives the row's mask; background rows are painted whole. Row r takes mask bits 8r to 8r
        // + 7.
        drawn.mask |= uint64_t(sprite ? ColumnBits(low | high) : 0xFFu) << (8 * r);
    }
}

}  // namespace

PatternTables::DrawnTile& PatternTables::Drawn(int table, int tile, int paletteNumber) {
    // Sized once to 2048 entries and not again here, so pointers handed out earlier keep pointing
    // at their entries.
    if (drawnTiles.empty()) drawnTiles.resize(2 * kTableSize * 4);
    // Sprite tile 5 with sub-palette 2 lands at (256 + 5) * 4 + 2 = 1046.
    const size_t index = (table == Sprites ? kTableSize : 0) + size_t(tile & 0xFF);
    return drawnTiles[index * 4 + size_t(paletteNumber & 3)];
}

void PatternTables::AllocateTables() {
    background.resize(kTableSize);
    sprites.resize(kTableSize);
    palette.resize(kPaletteSize, 0);
}

void PatternTables::LoadTiles(const RomImage& rom, int bank, int table, unsigned address, int firstIndex, int count) {
    // Stricter than Tile: an unknown table is refused here rather than taken as Background.
    if (table != Background && table != Sprites) return;
    auto& tiles = table == Sprites ? sprites : background;
    size_t first = size_t(firstIndex & 0xFF);
    if (count <= 0 || first >= tiles.size()) return;
    // Tiles that would land past the last entry are dropped; the ones before them do not
    // depend on them, so they are not even unpacked.
    size_t n = std::min(size_t(count), tiles.size() - first);
    // From entry 250 with a count of 16, only 6 tiles are unpacked and stored.
    std::vector<uint8_t> buffer(n * kTileBytes);
    rom.UnpackTiles(bank, buffer.data(), address, int(n));
    for (size_t i = 0; i < n; ++i) {
        std::copy_n(buffer.begin() + ptrdiff_t(i * kTileBytes), kTileBytes, tiles[first + i].begin());
    }
}

void PatternTables::SetPaletteEntry(int index, int value) {
    if (index < 0 || size_t(index) >= palette.size()) return;
    // Only the low eight bits are stored; NesRgb narrows them to six at lookup.
    palette[size_t(index)] = uint8_t(value);
}

const PatternTables::DrawnTile* PatternTables::Tile(int table, int tile, int paletteNumber) {
    Rgb shades[4];
    if (!TileShades(*this, table, tile, paletteNumber, shades)) return nullptr;
    const bool sprite = table == Sprites;
    DrawnTile& drawn = Drawn(table, tile, paletteNumber);
    UpdateDrawnTile(drawn, sprite ? sprites : background, tile, sprite, shades);
    return &drawn;
}

void PatternTables::BeginBatch() {
    // A new number makes the stamps of all entries stale at once, without walking the cache. The
    // first batch is 1, so entries still stamped 0 are checked on first use.
    ++batch;
    batchUsable = palette.size() >= size_t(kPaletteSize);
    if (!batchUsable) return;
    for (int p = 0; p < 8; ++p) {
        const int base = (p < 4 ? 0 : kSpritePaletteBase) + 4 * (p & 3);
        Rgb shades[4];
        for (int v = 0; v < 4; ++v) shades[v] = NesRgb(palette[size_t(base + v)]);
        // A sub-palette's four-pixel table stays while its colours do.
        if (!std::equal(shades, shades + 4, batchShades[p])) {
            std::copy(shades, shades + 4, batchShades[p]);
            // Only the changed sub-palette loses its table; BatchTile rebuilds it when a tile
            // first needs it.
            batchQuadsMade &= ~(1u << p);
        }
    }
}

const PatternTables::DrawnTile* PatternTables::BatchTile(int table, int tile, int paletteNumber) {
    const bool sprite = table == Sprites;
    const auto& tiles = sprite ? sprites : background;
    if (!batchUsable || size_t(tile & 0xFF) >= tiles.size()) return nullptr;
    DrawnTile& drawn = Drawn(table, tile, paletteNumber);
    if (drawn.batch != batch) {
        const int p = (sprite ? 4 : 0) + (paletteNumber & 3);
        if (batchQuads.empty()) batchQuads.resize(8 * 256);
        std::array<uint8_t, 12>* quads = &batchQuads[size_t(p) * 256];
        if (!(batchQuadsMade >> p & 1)) {
            uint8_t shadeBytes[4][3];
            for (int v = 0; v < 4; ++v) StoreRgb(shadeBytes[v], batchShades[p][v]);
            // Sprite colour 0 is transparent: its pixels are left zero, as Tile leaves them.
            if (sprite) shadeBytes[0][0] = shadeBytes[0][1] = shadeBytes[0][2] = 0;
            for (unsigned index = 0; index < 256; ++index) {
                for (int c = 0; c < 4; ++c) {
                    const unsigned bit = 3 - unsigned(c);
                    // Index 0xA3 pairs plane 0 bits 1010 with plane 1 bits 0011, giving the values
                    // 1, 0, 3, 2 from left to right.
                    const unsigned v = (index >> (4 + bit) & 1) | (index >> bit & 1) << 1;
                    std::memcpy(quads[index].data() + 3 * c, shadeBytes[v], 3);
                }
            }
            batchQuadsMade |= 1u << p;
        }
        UpdateDrawnTileByQuads(drawn, tiles[size_t(tile & 0xFF)], sprite, batchShades[p], quads);
        // The stamp lets later requests for this entry in the same batch skip the comparison of
        // bytes and shades.
        drawn.batch = batch;
    }
    return &drawn;
}

bool PatternTables::TilePixels(int table, int tile, int paletteNumber, Rgb colours[64], uint64_t& mask) const {
    Rgb shades[4];
    if (!TileShades(*this, table, tile, paletteNumber, shades)) return false;
    const bool sprite = table == Sprites;
    const auto& bytes = (sprite ? sprites : background)[size_t(tile & 0xFF)];
    mask = 0;
    for (int i = 0; i < 64; ++i) {
        const int v = PixelValue(bytes, i / 8, i % 8);
        // Unpainted entries of `colours` keep what the caller had there, so `mask` has to be
        // consulted before reading them.
        if (sprite && v == 0) continue;
        colours[i] = shades[v];
        mask |= uint64_t(1) << i;
    }
    return true;
}

// The mask keeps any int, negative ones included, inside the 64-entry table; 0x41 reads entry 1.
Rgb NesRgb(int colour) { return kNesColors[colour & 0x3F]; }
