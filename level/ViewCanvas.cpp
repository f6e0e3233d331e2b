/*
 * Paints decoded tiles, fills and dashed frames into widgets. PlotTile hands the tables' cached
 * byte rows straight to a widget whose surface has 3-byte pixels, and otherwise converts each
 * painted pixel to a screen value first. WidgetCanvas binds one widget name and one set of tables,
 * so objects can draw without knowing either.
 */
#include "level/ViewCanvas.h"

#include "widgets/Surface.h"

// The tables' rows are red, green, blue bytes: a surface's 3-byte pixels, copied as they are.
static_assert(kDrawnRowBytes == kTileRowBytes);

Uint32 NesColor(int colour) { return PixelOf(NesRgb(colour)); }

void PlotTile(PatternTables& tables, int table, int tile, int paletteNumber, Widget& widget, int x, int y) {
    // Without a surface, or at another pixel depth, the raw rows cannot be copied, so this path
    // decodes through TilePixels and leaves the tile cache alone.
    if (!widget.activeSurface || widget.activeSurface->format->BytesPerPixel != 3) {
        Rgb rgb[64];
        uint64_t mask = 0;
        // A tile with no painted pixel must not record a transient area either.
        if (!tables.TilePixels(table, tile, paletteNumber, rgb, mask) || mask == 0) return;
        Uint32 colours[64] = {};
        for (int i = 0; i < 64; ++i) {
            if (mask >> i & 1) colours[i] = PixelOf(rgb[i]);
        }
        WidgetSet::PaintTile(widget, colours, mask, x, y);
        return;
    }
    // A null tile means the tables have no size yet; nothing is painted.
    if (const PatternTables::DrawnTile* drawn = tables.Tile(table, tile, paletteNumber)) {
        WidgetSet::PaintTileRows(widget, drawn->rows, drawn->mask, x, y);
    }
}

void PlotTile(PatternTables& tables, int table, int tile, int paletteNumber, WidgetSet& widgets,
              const std::string& widgetName, int x, int y) {
    // A name for which Find returns null paints nothing.
    if (Widget* widget = widgets.Find(widgetName)) PlotTile(tables, table, tile, paletteNumber, *widget, x, y);
}

void PlotTileByPixels(const PatternTables& tables, int table, int tile, int paletteNumber, WidgetSet& widgets,
                      const std::string& widgetName, int x, int y) {
    Rgb colours[64];
    uint64_t mask = 0;
    if (!tables.TilePixels(table, tile, paletteNumber, colours, mask)) return;
    for (int i = 0; i < 64; ++i) {
        // Pixel i is column i % 8 of row i / 8: pixel 19 lands at x + 3, y + 2.
        if (mask >> i & 1) widgets.FillWidgetRect(widgetName, PixelOf(colours[i]), x + i % 8, y + i / 8, 1, 1);
    }
}

void WidgetCanvas::SpriteTile(int tile, int palette, int x, int y) const {
    PlotTile(tables_, Sprites, tile, palette, widgets_, name_, x, y);
}

void WidgetCanvas::Fill(Rgb colour, int x, int y, int width, int height) const {
    widgets_.FillWidgetRect(name_, PixelOf(colour), x, y, width, height);
}

void WidgetCanvas::DashedFrame(Rgb colour, int x, int y, int width, int height) const {
    widgets_.DrawDashedFrame(name_, PixelOf(colour), x, y, width, height);
}
