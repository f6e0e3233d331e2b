#include "level/PatternTables.h"

#include <algorithm>

#include "rom/RomImage.h"
#include "widgets/Surface.h"
#include "widgets/WidgetSet.h"

PatternTables patternTables;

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

// The screen format's identity as far as SDL_MapRGB depends on it (palettes aside).
struct FormatKey {
    bool screen = false;
    Uint8 bits = 0;
    Uint32 rmask = 0, gmask = 0, bmask = 0, amask = 0;
    bool operator==(const FormatKey&) const = default;
};
}  // namespace

void PatternTables::AllocateTables() {
    background.resize(kTableSize);
    sprites.resize(kTableSize);
    palette.resize(kPaletteSize, 0);
}

void PatternTables::LoadTiles(int table, unsigned address, int firstIndex, int count) {
    if (table != Background && table != Sprites) return;
    auto& tiles = table == Sprites ? sprites : background;
    size_t first = size_t(firstIndex & 0xFF);
    if (count <= 0 || first >= tiles.size()) return;
    // Tiles that would land past the last entry are dropped; the ones before them do not
    // depend on them, so they are not even unpacked.
    size_t n = std::min(size_t(count), tiles.size() - first);
    std::vector<uint8_t> buffer(n * kTileBytes);
    romImage.UnpackTiles(buffer.data(), address, int(n));
    for (size_t i = 0; i < n; ++i) {
        std::copy_n(buffer.begin() + ptrdiff_t(i * kTileBytes), kTileBytes, tiles[first + i].begin());
    }
}

void PatternTables::SetPaletteEntry(int index, int value) {
    if (index < 0 || size_t(index) >= palette.size()) return;
    palette[size_t(index)] = uint8_t(value);
}

void PatternTables::PlotTile(int table, int tile, int paletteNumber, const std::string& widgetName, int x,
                             int y) {
    if (Widget* widget = widgetSet.Find(widgetName)) PlotTile(table, tile, paletteNumber, *widget, x, y);
}

void PatternTables::PlotTile(int table, int tile, int paletteNumber, Widget& widget, int x, int y) {
    if (!widget.activeSurface || widget.activeSurface->format->BytesPerPixel != 3) {
        Uint32 colours[64] = {};
        uint64_t mask = 0;
        // A tile with no painted pixel must not record a transient area either.
        if (!TilePixels(*this, table, tile, paletteNumber, colours, mask) || mask == 0) return;
        widgetSet.PaintTile(widget, colours, mask, x, y);
        return;
    }
    Uint32 shades[4];
    if (!TileShades(*this, table, tile, paletteNumber, shades)) return;
    const bool sprite = table == Sprites;
    const size_t index = size_t(tile & 0xFF);
    const auto& bytes = (sprite ? sprites : background)[index];
    if (drawnTiles.empty()) drawnTiles.resize(2 * kTableSize * 4);
    DrawnTile& drawn = drawnTiles[((sprite ? kTableSize : 0) + index) * 4 + size_t(paletteNumber & 3)];
    if (!drawn.valid || drawn.bytes != bytes || !std::equal(shades, shades + 4, drawn.shades)) {
        drawn.valid = true;
        drawn.bytes = bytes;
        std::copy(shades, shades + 4, drawn.shades);
        drawn.mask = 0;
        for (int i = 0; i < 64; ++i) {
            const int v = PixelValue(bytes, i / 8, i % 8);
            uint8_t* pixel = drawn.rows + 3 * i;
            if (sprite && v == 0) {
                pixel[0] = pixel[1] = pixel[2] = 0;
                continue;
            }
            // The byte order SDL stores a 3-byte pixel value in.
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
            pixel[0] = uint8_t(shades[v]);
            pixel[1] = uint8_t(shades[v] >> 8);
            pixel[2] = uint8_t(shades[v] >> 16);
#else
            pixel[0] = uint8_t(shades[v] >> 16);
            pixel[1] = uint8_t(shades[v] >> 8);
            pixel[2] = uint8_t(shades[v]);
#endif
            drawn.mask |= uint64_t(1) << i;
        }
    }
    widgetSet.PaintTileRows(widget, drawn.rows, drawn.mask, x, y);
}

void PatternTables::PlotTileByPixels(int table, int tile, int paletteNumber, const std::string& widgetName,
                                     int x, int y) {
    Uint32 colours[64] = {};
    uint64_t mask = 0;
    if (!TilePixels(*this, table, tile, paletteNumber, colours, mask)) return;
    for (int i = 0; i < 64; ++i) {
        if (mask >> i & 1) widgetSet.FillWidgetRect(widgetName, colours[i], x + i % 8, y + i / 8, 1, 1);
    }
}

Uint32 NesColor(int colour) {
    // The console's palette memory keeps six bits, so larger numbers show their low six.
    return NesColorTable()[colour & 0x3F];
}

const Uint32* NesColorTable() {
    static Uint32 table[64];
    static FormatKey made;
    static bool filled = false;
    FormatKey now;
    const SDL_PixelFormat* f = screenSurface ? screenSurface->format : nullptr;
    if (f) now = FormatKey{true, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask};
    // A palette format maps through its colours, which may change at any time.
    if (!filled || !(now == made) || (f && f->palette)) {
        for (int i = 0; i < 64; ++i) table[i] = MapRGB(kNesColors[i].r, kNesColors[i].g, kNesColors[i].b);
        made = now;
        filled = true;
    }
    return table;
}
