#include "objects/Drop.h"

#include "level/PatternTables.h"
#include "level/ScreenLayout.h"
#include "widgets/WidgetSet.h"

namespace {
void DrawDrop(const std::string& widgetName, int tile, int x, int top, int bottom) {
    const Uint32 magenta = MapRGB(255, 0, 255);
    widgetSet.FillWidgetRect(widgetName, magenta, x, top, 8, 1);
    widgetSet.FillWidgetRect(widgetName, magenta, x, top, 1, bottom - top + 8);
    widgetSet.FillWidgetRect(widgetName, magenta, x + 8, top, 1, bottom - top + 8);
    widgetSet.FillWidgetRect(widgetName, magenta, x, bottom + 8, 8, 1);
    patternTables.PlotTile(Sprites, tile, 2, widgetName, x, top);
}
}  // namespace

Drop dropKind;

Drop::Drop()
    : VerticalRange(5, {.spriteSize = 8,
                        .bottomBand = 3,
                        .moveLimit = kMapPixelHeight,
                        .endLimitAboveH = 0,
                        .selectionFrame = false,
                        .drawObject = DrawDrop}) {}
