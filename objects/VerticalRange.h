// Objects that move up and down between a top and a bottom y (drops and spiders). The user
// moves the whole object or drags the top or the bottom end of its range.
//
// Drop record (5 bytes) and spider record (4 bytes), each at its table base in KindTable.cpp + index * size:
//   offset 0  2 bytes  x, little-endian
//   offset 2  1 byte   top of the range
//   offset 3  1 byte   bottom of the range
//   offset 4  1 byte   (drop only) not used by the editor
#pragma once

#include "objects/Enemy.h"

// What tells a drop from a spider.
struct VerticalRangeRow {
    int spriteSize;       // S: the hit area is x..x+S by top..bottom+S
    int bottomBand;       // the bottom end is grabbed from bottom + bottomBand down
    int moveLimit;        // lowest bottom when the whole object moves
    int endLimitAboveH;   // the dragged bottom end stops this far above the level's foot
    bool selectionFrame;  // a red dashed frame around range and sprite, or nothing
    // Draws the object with the kind's sprite tiles from firstTile on.
    void (*drawObject)(const ObjectCanvas& canvas, int firstTile, int x, int top, int bottom);
};

class VerticalRange : public Enemy {
public:
    VerticalRange(int code, const VerticalRangeRow& rangeRow) : Enemy(code), row(rangeRow) {}

    void Draw(const ObjectRecords& records, const ObjectCanvas& canvas, int index) const override;
    bool HitTest(const ObjectRecords& records, int index, int x, int y, bool selected, Grab& grab) const override;
    void Drag(const ObjectRecords& records, int index, const Grab& grab, int px, int py) const override;
    void DrawSelection(const ObjectRecords& records, const ObjectCanvas& canvas, int index) const override;
    std::string Describe(const ObjectRecords& records, int index) const override;

    VerticalRangeRow row;

protected:
    ~VerticalRange() = default;
};
