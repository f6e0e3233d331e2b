#include "level/PatternTables.h"

#include <algorithm>
#include <cstring>

#include "rom/RomImage.h"
#include "widgets/Surface.h"
#include "widgets/WidgetSet.h"

namespace {
constexpr int kTableSize = 256;
constexpr int kTileBytes = 16;
constexpr int kPaletteSize = 32;
constexpr int kSpritePaletteBase = 16;

struct Rgb {
    Uint8 r, g, b;
};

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

// The pixel values of the sub-palette's four entries; false when the tables have not been sized yet.
bool TileShades(const PatternTables& tables, int table, int tile, int paletteNumber, Uint32 shades[4]) {
    const bool sprite = table == Sprites;
    const auto& tiles = sprite ? tables.sprites : tables.background;
    if (size_t(tile & 0xFF) >= tiles.size() || tables.palette.size() < size_t(kPaletteSize)) return false;
    const int base = (sprite ? kSpritePaletteBase : 0) + 4 * (paletteNumber & 3);
    const Uint32* colours = NesColorTable();
    for (int v = 0; v < 4; ++v) shades[v] = colours[tables.palette[size_t(base + v)] & 0x3F];
    return true;
}

// Colour value 0-3 of pixel (r, c) of a tile.
inline int PixelValue(const std::array<uint8_t, 16>& bytes, int r, int c) {
    const int bit = 7 - c;
    return ((bytes[size_t(r)] >> bit) & 1) | (((bytes[size_t(r + 8)] >> bit) & 1) << 1);
}

// The 64 pixel colours of a tile (row by row) and the mask of pixels that are painted.
// Returns false when the tables have not been sized yet.
bool TilePixels(const PatternTables& tables, int table, int tile, int paletteNumber, Uint32 colours[64],
                uint64_t& mask) {
    Uint32 shades[4];
    if (!TileShades(tables, table, tile, paletteNumber, shades)) return false;
    const bool sprite = table == Sprites;
    const auto& bytes = (sprite ? tables.sprites : tables.background)[size_t(tile & 0xFF)];
    mask = 0;
    for (int i = 0; i < 64; ++i) {
        const int v = PixelValue(bytes, i / 8, i % 8);
        if (sprite && v == 0) continue;
        colours[i] = shades[v];
        mask |= uint64_t(1) << i;
    }
    return true;
}


// The painted-pixel bits of a tile row (bit c: column c) from the byte whose bit 7 is column 0.
inline unsigned ColumnBits(unsigned byte) {
    unsigned bits = 0;
    for (int c = 0; c < 8; ++c) bits |= ((byte >> (7 - c)) & 1u) << c;
    return bits;
}

// Makes `drawn` the tile's 3-byte rows through these shades, unless it already is.
void UpdateDrawnTile(PatternTables::DrawnTile& drawn, const std::vector<std::array<uint8_t, 16>>& tiles, int tile,
                     bool sprite, const Uint32 shades[4]) {
    const auto& bytes = tiles[size_t(tile & 0xFF)];
    if (drawn.valid && drawn.bytes == bytes && std::equal(shades, shades + 4, drawn.shades)) return;
    drawn.valid = true;
    drawn.bytes = bytes;
    std::copy(shades, shades + 4, drawn.shades);
    uint8_t shadeBytes[4][3];
    for (int v = 0; v < 4; ++v) StorePixel(shadeBytes[v], 3, shades[v]);
    drawn.mask = 0;
    for (int i = 0; i < 64; ++i) {
        const int v = PixelValue(bytes, i / 8, i % 8);
        uint8_t* pixel = drawn.rows + 3 * i;
        if (sprite && v == 0) {
            pixel[0] = pixel[1] = pixel[2] = 0;
            continue;
        }
        pixel[0] = shadeBytes[v][0];
        pixel[1] = shadeBytes[v][1];
        pixel[2] = shadeBytes[v][2];
        drawn.mask |= uint64_t(1) << i;
    }
}

// UpdateDrawnTile through the batch's four-pixel table of the tile's sub-palette.
void UpdateDrawnTileByQuads(PatternTables::DrawnTile& drawn, const std::array<uint8_t, 16>& bytes, bool sprite,
                            const Uint32 shades[4], const std::array<uint8_t, 12>* quads) {
    if (drawn.valid && drawn.bytes == bytes && std::equal(shades, shades + 4, drawn.shades)) return;
    drawn.valid = true;
    drawn.bytes = bytes;
    std::copy(shades, shades + 4, drawn.shades);
    drawn.mask = 0;
    for (int r = 0; r < 8; ++r) {
        const unsigned low = bytes[size_t(r)], high = bytes[size_t(r + 8)];
        std::memcpy(drawn.rows + r * kTileRowBytes, quads[(low >> 4) << 4 | high >> 4].data(), 12);
        std::memcpy(drawn.rows + r * kTileRowBytes + 12, quads[(low & 15) << 4 | (high & 15)].data(), 12);
        drawn.mask |= uint64_t(sprite ? ColumnBits(low | high) : 0xFFu) << (8 * r);
    }
}

}  // namespace

PatternTables::DrawnTile& PatternTables::Drawn(int table, int tile, int paletteNumber) {
    if (drawnTiles.empty()) drawnTiles.resize(2 * kTableSize * 4);
    const size_t index = (table == Sprites ? kTableSize : 0) + size_t(tile & 0xFF);
    return drawnTiles[index * 4 + size_t(paletteNumber & 3)];
}

void PatternTables::AllocateTables() {
    background.resize(kTableSize);
    sprites.resize(kTableSize);
    palette.resize(kPaletteSize, 0);
}

void PatternTables::LoadTiles(const RomImage& rom, int bank, int table, unsigned address, int firstIndex, int count) {
    if (table != Background && table != Sprites) return;
    auto& tiles = table == Sprites ? sprites : background;
    size_t first = size_t(firstIndex & 0xFF);
    if (count <= 0 || first >= tiles.size()) return;
    // Tiles that would land past the last entry are dropped; the ones before them do not
    // depend on them, so they are not even unpacked.
    size_t n = std::min(size_t(count), tiles.size() - first);
    std::vector<uint8_t> buffer(n * kTileBytes);
    rom.UnpackTiles(bank, buffer.data(), address, int(n));
    for (size_t i = 0; i < n; ++i) {
        std::copy_n(buffer.begin() + ptrdiff_t(i * kTileBytes), kTileBytes, tiles[first + i].begin());
    }
}

void PatternTables::SetPaletteEntry(int index, int value) {
    if (index < 0 || size_t(index) >= palette.size()) return;
    palette[size_t(index)] = uint8_t(value);
}

void PatternTables::PlotTile(int table, int tile, int paletteNumber, WidgetSet& widgets, const std::string& widgetName,
                             int x, int y) {
    if (Widget* widget = widgets.Find(widgetName)) PlotTile(table, tile, paletteNumber, *widget, x, y);
}

void PatternTables::PlotTile(int table, int tile, int paletteNumber, Widget& widget, int x, int y) {
    if (!widget.activeSurface || widget.activeSurface->format->BytesPerPixel != 3) {
        Uint32 colours[64] = {};
        uint64_t mask = 0;
        // A tile with no painted pixel must not record a transient area either.
        if (!TilePixels(*this, table, tile, paletteNumber, colours, mask) || mask == 0) return;
        WidgetSet::PaintTile(widget, colours, mask, x, y);
        return;
    }
    Uint32 shades[4];
    if (!TileShades(*this, table, tile, paletteNumber, shades)) return;
    const bool sprite = table == Sprites;
    DrawnTile& drawn = Drawn(table, tile, paletteNumber);
    UpdateDrawnTile(drawn, sprite ? sprites : background, tile, sprite, shades);
    WidgetSet::PaintTileRows(widget, drawn.rows, drawn.mask, x, y);
}

void PatternTables::BeginBatch() {
    ++batch;
    batchUsable = palette.size() >= size_t(kPaletteSize);
    if (!batchUsable) return;
    const Uint32* colours = NesColorTable();
    for (int p = 0; p < 8; ++p) {
        const int base = (p < 4 ? 0 : kSpritePaletteBase) + 4 * (p & 3);
        Uint32 shades[4];
        for (int v = 0; v < 4; ++v) shades[v] = colours[palette[size_t(base + v)] & 0x3F];
        // A sub-palette's four-pixel table stays while its colours do.
        if (!std::equal(shades, shades + 4, batchShades[p])) {
            std::copy(shades, shades + 4, batchShades[p]);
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
            for (int v = 0; v < 4; ++v) StorePixel(shadeBytes[v], 3, batchShades[p][v]);
            // Sprite colour 0 is transparent: its pixels are left zero, as PlotTile leaves them.
            if (sprite) shadeBytes[0][0] = shadeBytes[0][1] = shadeBytes[0][2] = 0;
            for (unsigned index = 0; index < 256; ++index) {
                for (int c = 0; c < 4; ++c) {
                    const unsigned bit = 3 - unsigned(c);
                    const unsigned v = (index >> (4 + bit) & 1) | (index >> bit & 1) << 1;
                    std::memcpy(quads[index].data() + 3 * c, shadeBytes[v], 3);
                }
            }
            batchQuadsMade |= 1u << p;
        }
        UpdateDrawnTileByQuads(drawn, tiles[size_t(tile & 0xFF)], sprite, batchShades[p], quads);
        drawn.batch = batch;
    }
    return &drawn;
}

void PatternTables::PlotTileByPixels(int table, int tile, int paletteNumber, WidgetSet& widgets,
                                     const std::string& widgetName, int x, int y) {
    Uint32 colours[64] = {};
    uint64_t mask = 0;
    if (!TilePixels(*this, table, tile, paletteNumber, colours, mask)) return;
    for (int i = 0; i < 64; ++i) {
        if (mask >> i & 1) widgets.FillWidgetRect(widgetName, colours[i], x + i % 8, y + i / 8, 1, 1);
    }
}

Uint32 NesColor(int colour) {
    // The console's palette memory keeps six bits, so larger numbers show their low six.
    return NesColorTable()[colour & 0x3F];
}

const Uint32* NesColorTable() {
    // One pixel format for every picture, so the table is made once.
    static const std::array<Uint32, 64> table = [] {
        std::array<Uint32, 64> made{};
        for (int i = 0; i < 64; ++i) made[size_t(i)] = MapRGB(kNesColors[i].r, kNesColors[i].g, kNesColors[i].b);
        return made;
    }();
    return table.data();
}
