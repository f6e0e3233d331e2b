#include "objects/Spider.h"

#include "level/PatternTables.h"
#include "widgets/WidgetSet.h"

namespace {
void DrawSpider(const std::string& widgetName, int tile, int x, int top, int bottom) {
    widgetSet.FillWidgetRect(widgetName, NesColor(0x16), x + 7, top, 2, bottom - top);
    patternTables.PlotTile(Sprites, tile, 2, widgetName, x, bottom);
    patternTables.PlotTile(Sprites, tile + 1, 2, widgetName, x + 8, bottom);
    patternTables.PlotTile(Sprites, tile + 2, 2, widgetName, x, bottom + 8);
    patternTables.PlotTile(Sprites, tile + 3, 2, widgetName, x + 8, bottom + 8);
}
}  // namespace

Spider spiderKind;

Spider::Spider()
    : VerticalRange(0, {.spriteSize = 16,
                        .bottomBand = 11,
                        .moveLimit = 176,
                        .endLimitAboveH = 16,
                        .selectionFrame = true,
                        .drawObject = DrawSpider}) {}
