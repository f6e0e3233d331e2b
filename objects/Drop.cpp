/*
 * Supplies VerticalRange with the drop's sizes and limits and with DrawDrop, which paints the
 * range outline and then the drop itself.
 */
#include "objects/Drop.h"

#include "level/LevelState.h"

namespace {
void DrawDrop(const ObjectCanvas& canvas, int tile, int x, int top, int bottom) {
    constexpr Rgb magenta{255, 0, 255};
    canvas.Fill(magenta, x, top, 8, 1);
    // For top 40 and bottom 100 the sides run 68 rows, 40 to 107, and the lower edge lies at 108.
    canvas.Fill(magenta, x, top, 1, bottom - top + 8);
    canvas.Fill(magenta, x + 8, top, 1, bottom - top + 8);
    canvas.Fill(magenta, x, bottom + 8, 8, 1);
    canvas.SpriteTile(tile, 2, x, top);
}
}  // namespace

Drop::Drop()
    : VerticalRange(5, {.spriteSize = 8,
                        .bottomBand = 3,
                        .moveLimit = kMapPixelHeight,
                        .endLimitAboveH = 0,
                        .selectionFrame = false,
                        .drawObject = DrawDrop}) {}
