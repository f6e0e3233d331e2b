// The fixed objects (crystals, cherries, apples): one 16x16 sprite each, moved as a whole.
//
// Item record (3 bytes, at table base + index * 3):
//   offset 0  2 bytes  x: level pixel of the sprite's left edge, little-endian
//   offset 2  1 byte   y: level pixel of the sprite's middle row; the sprite covers y - 8 to y + 7
#pragma once

#include "objects/Enemy.h"

// An item draws its kind's four sprite tiles (top-left, top-right, bottom-left, bottom-right)
// with one sprite palette.
class Item : public Enemy {
public:
    Item(int code, int spritePalette) : Enemy(code), palette(spritePalette) {}

    void Draw(const ObjectRecords& records, const ObjectCanvas& canvas, int index) const override;
    bool HitTest(const ObjectRecords& records, int index, int x, int y, bool selected, Grab& grab) const override;
    void Drag(const ObjectRecords& records, int index, const Grab& grab, int px, int py) const override;
    void DrawSelection(const ObjectRecords& records, const ObjectCanvas& canvas, int index) const override;
    std::string Describe(const ObjectRecords& records, int index) const override;

    int palette;

protected:
    ~Item() = default;
};
