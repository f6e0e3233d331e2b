// Where objects draw: a picture in level pixels, with the sprite tiles of the console's tables.
// The view provides it over its widgets, so objects know nothing of surfaces or widgets.
#pragma once

#include "level/PatternTables.h"

class ObjectCanvas {
public:
    // One 8x8 tile of the sprite table through sprite sub-palette `palette`, colour 0 transparent.
    virtual void SpriteTile(int tile, int palette, int x, int y) const = 0;
    virtual void Fill(Rgb colour, int x, int y, int width, int height) const = 0;
    // A dashed outline one pixel wide around the rectangle.
    virtual void DashedFrame(Rgb colour, int x, int y, int width, int height) const = 0;

protected:
    ~ObjectCanvas() = default;
};
