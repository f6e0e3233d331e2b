// Ants (code 6): an ant walking along a horizontal range, drawn at the range's right end.
// Unselected, only its sprite grabs (as a whole); selected, the whole strip from x1 to x2 + 16
// grabs, with the left end in its first 6 columns and the right end in its last 6.
//
// Ant record (8 bytes, at its table base in KindTable.cpp + index * 8):
//   offset 0  2 bytes  x1: left end, little-endian
//   offset 2  2 bytes  x2: right end, little-endian
//   offset 4  1 byte   y: top row of the ant
//   offset 5  3 bytes  not used by the editor
#pragma once

#include "objects/Enemy.h"

class Ant final : public Enemy {
public:
    Ant();
    void Draw(const ObjectRecords& records, const ObjectCanvas& canvas, int index) const override;
    bool HitTest(const ObjectRecords& records, int index, int x, int y, bool selected, Grab& grab) const override;
    void Drag(const ObjectRecords& records, int index, const Grab& grab, int px, int py) const override;
    void DrawSelection(const ObjectRecords& records, const ObjectCanvas& canvas, int index) const override;
    std::string Describe(const ObjectRecords& records, int index) const override;
};
