// The view's side of drawing: the tables' decoded tiles and the objects' canvas turned into the
// pixels of its widgets.
#pragma once

#include <SDL/SDL.h>
#include <string>
#include <utility>

#include "level/ObjectCanvas.h"
#include "level/PatternTables.h"
#include "widgets/WidgetSet.h"

// Screen pixel value of a NES colour number; numbers above 63 use their low six bits.
Uint32 NesColor(int colour);
inline Uint32 PixelOf(Rgb colour) { return MapRGB(colour.r, colour.g, colour.b); }

// Paints one 8x8 tile into a widget's content; sprite colour 0 is transparent, any table other
// than Sprites is drawn as Background.
void PlotTile(PatternTables& tables, int table, int tile, int paletteNumber, Widget& widget, int x, int y);
void PlotTile(PatternTables& tables, int table, int tile, int paletteNumber, WidgetSet& widgets,
              const std::string& widgetName, int x, int y);
// The same picture through one 1x1 FillWidgetRect per painted pixel: the slow reference.
void PlotTileByPixels(const PatternTables& tables, int table, int tile, int paletteNumber, WidgetSet& widgets,
                      const std::string& widgetName, int x, int y);

// Objects draw into one widget of a view, level pixels being its content pixels.
class WidgetCanvas final : public ObjectCanvas {
public:
    WidgetCanvas(WidgetSet& widgets, std::string widgetName, PatternTables& tables)
        : widgets_(widgets), name_(std::move(widgetName)), tables_(tables) {}

    void SpriteTile(int tile, int palette, int x, int y) const override;
    void Fill(Rgb colour, int x, int y, int width, int height) const override;
    void DashedFrame(Rgb colour, int x, int y, int width, int height) const override;

private:
    WidgetSet& widgets_;
    std::string name_;
    PatternTables& tables_;
};
