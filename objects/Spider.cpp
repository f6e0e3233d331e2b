#include "objects/Spider.h"

namespace {
void DrawSpider(const ObjectCanvas& canvas, int tile, int x, int top, int bottom) {
    canvas.Fill(NesRgb(0x16), x + 7, top, 2, bottom - top);
    canvas.SpriteTile(tile, 2, x, bottom);
    canvas.SpriteTile(tile + 1, 2, x + 8, bottom);
    canvas.SpriteTile(tile + 2, 2, x, bottom + 8);
    canvas.SpriteTile(tile + 3, 2, x + 8, bottom + 8);
}
}  // namespace

Spider::Spider()
    : VerticalRange(0, {.spriteSize = 16,
                        .bottomBand = 11,
                        .moveLimit = 176,
                        .endLimitAboveH = 16,
                        .selectionFrame = true,
                        .drawObject = DrawSpider}) {}
