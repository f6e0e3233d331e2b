// The fixed objects (crystals, cherries, apples): one 16x16 sprite each, moved as a whole.
//
// Item record (3 bytes, at table base + index * 3):
//   offset 0  2 bytes  x: level pixel of the sprite's left edge, little-endian
//   offset 2  1 byte   y: level pixel of the sprite's middle row; the sprite covers y - 8 to y + 7
#pragma once

#include <array>

#include "objects/Enemy.h"

// What tells one item kind from another.
struct ItemRow {
    unsigned base;              // parameter table in bank 1
    std::array<int, 4> tiles;   // sprite tiles: top-left, top-right, bottom-left, bottom-right
    int palette;                // sprite palette number
};

class Item : public Enemy {
public:
    explicit constexpr Item(const ItemRow& itemRow) : row(itemRow) {}

    void Draw(const std::string& widgetName, int index) override;
    bool HitTest(int index, int x, int y, bool selected) override;
    void Drag(int index) override;
    void DrawSelection(int index) override;

    ItemRow row;

protected:
    ~Item() = default;
};
