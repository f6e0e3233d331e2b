// Birds (code 8): a bird flying within a rectangle, drawn at the rectangle's top-left corner.
// Unselected, only its sprite grabs (as a whole); selected, the whole rectangle grabs, with a
// band 6 pixels deep inside each edge for that edge (bottom over top over right over left).
//
// Bird record (7 bytes, at its table base in KindTable.cpp + index * 7):
//   offset 0  2 bytes  x1: left edge, little-endian
//   offset 2  2 bytes  x2: right edge, little-endian
//   offset 4  1 byte   y1: top edge
//   offset 5  1 byte   y2: bottom edge
//   offset 6  1 byte   not used by the editor
#pragma once

#include "objects/Enemy.h"

class Bird final : public Enemy {
public:
    Bird();
    void Draw(const ObjectRecords& records, const ObjectCanvas& canvas, int index) const override;
    bool HitTest(const ObjectRecords& records, int index, int x, int y, bool selected, Grab& grab) const override;
    void Drag(const ObjectRecords& records, int index, const Grab& grab, int px, int py) const override;
    void DrawSelection(const ObjectRecords& records, const ObjectCanvas& canvas, int index) const override;
    std::string Describe(const ObjectRecords& records, int index) const override;
};
