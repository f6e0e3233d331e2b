#include "objects/Drop.h"

#include "level/PatternTables.h"
#include "widgets/WidgetSet.h"

namespace {
void DrawDrop(const std::string& widgetName, int x, int top, int bottom) {
    const Uint32 magenta = MapRGB(255, 0, 255);
    widgetSet.FillWidgetRect(widgetName, magenta, x, top, 8, 1);
    widgetSet.FillWidgetRect(widgetName, magenta, x, top, 1, bottom - top + 8);
    widgetSet.FillWidgetRect(widgetName, magenta, x + 8, top, 1, bottom - top + 8);
    widgetSet.FillWidgetRect(widgetName, magenta, x, bottom + 8, 8, 1);
    patternTables.PlotTile(Sprites, 10, 2, widgetName, x, top);
}
}  // namespace

Drop dropKind;

Drop::Drop()
    : VerticalRange({.base = 0x8CA8,
                     .recordSize = 5,
                     .spriteSize = 8,
                     .bottomBand = 3,
                     .moveLimit = 192,
                     .endLimitAboveH = 0,
                     .selectionFrame = false,
                     .drawObject = DrawDrop}) {}
