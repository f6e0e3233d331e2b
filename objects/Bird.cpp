/*
 * Edits a bird's flight rectangle through its record, which each method reads afresh. HitTest
 * picks one of five parts, the whole rectangle (0) or its left, right, top or bottom edge (1 to
 * 4), and leaves pointer offsets in Grab. Drag must receive that same Grab, since the sign of an
 * offset depends on the part. A dragged edge stays at least 20 pixels from its opposite across and
 * 10 down.
 */
#include "objects/Bird.h"

#include <algorithm>

#include "level/LevelState.h"

Bird::Bird() : Enemy(8) {}

namespace {
constexpr int kEdgeBand = 5;
constexpr int kMinimumWidth = 20;
constexpr int kMinimumHeight = 10;

struct BirdFields {
    unsigned address;
    int x1, x2, y1, y2;
};

BirdFields ReadBird(const ObjectRecords& records, const KindRow& kind, int index) {
    const unsigned address = RecordAddress(kind, index);
    return {address, records.Word(address), records.Word(address + 2), records.Byte(address + 4),
            records.Byte(address + 5)};
}
}  // namespace

void Bird::Draw(const ObjectRecords& records, const ObjectCanvas& canvas, int index) const {
    const BirdFields f = ReadBird(records, info, index);
    // The bird's first two tiles are not drawn by the editor.
    canvas.SpriteTile(info.sprites.first + 2, 2, f.x1, f.y1);
    canvas.SpriteTile(info.sprites.first + 3, 2, f.x1 + 8, f.y1);
}

bool Bird::HitTest(const ObjectRecords& records, int index, int px, int py, bool selected, Grab& grab) const {
    const BirdFields f = ReadBird(records, info, index);
    if (selected && px >= f.x1 && px <= f.x2 && py >= f.y1 && py <= f.y2) {
        // A band is at most a third of its side: at the smallest height the top and bottom bands
        // would otherwise cover every row, and the right and left edges could not be grabbed.
        const int bandX = std::min(kEdgeBand, (f.x2 - f.x1) / 3), bandY = std::min(kEdgeBand, (f.y2 - f.y1) / 3);
        // At a height of 10 the bands are 10 / 3 = 3: rows 0 to 3 are the top, 7 to 10 the bottom,
        // and rows 4 to 6 leave the sides within reach.
        grab.dragging = 1;
        // Later tests overwrite earlier ones, so a corner goes to the top or bottom edge rather
        // than to a side. Part 0 remains only when no band matched, and then both offsets are
        // measured from the top-left corner, as Drag expects.
        grab.grabbedPart = px <= f.x1 + bandX ? 1 : 0;
        if (px >= f.x2 - bandX) {
            grab.grabbedPart = 2;
            grab.grabOffsetX = f.x2 - px;
        } else {
            grab.grabOffsetX = px - f.x1;
        }
        if (py <= f.y1 + bandY) grab.grabbedPart = 3;
        if (py >= f.y2 - bandY) {
            // This offset is measured from the bottom edge and added back by Drag, unlike the one
            // from y1, which is subtracted.
            grab.grabbedPart = 4;
            grab.grabOffsetY = f.y2 - py;
        } else {
            grab.grabOffsetY = py - f.y1;
        }
        return true;
    }
    // A selected bird also gets here when the pointer is outside its rectangle, as the 16x8 sprite
    // can stick out of a smaller one.
    if (px < f.x1 || px > f.x1 + 16 || py < f.y1 || py > f.y1 + 8) return false;
    grab.grabOffsetX = px - f.x1;
    grab.grabOffsetY = py - f.y1;
    grab.dragging = 1;
    grab.grabbedPart = 0;
    return true;
}

void Bird::Drag(const ObjectRecords& records, int index, const Grab& grab, int px, int py) const {
    const BirdFields f = ReadBird(records, info, index);
    const int maxX = records.LevelPixelWidth();
    int x1 = f.x1, x2 = f.x2, y1 = f.y1, y2 = f.y2;
    switch (grab.grabbedPart) {
    case 0: {
        const RangeEnds across = MoveRange(px - grab.grabOffsetX, f.x2 - f.x1, maxX);
        const RangeEnds down = MoveRange(py - grab.grabOffsetY, f.y2 - f.y1, kMapPixelHeight);
        x1 = across.low;
        x2 = across.high;
        y1 = down.low;
        y2 = down.high;
        break;
    }
    // With x2 = 100 the left edge stops at 80.
    case 1: x1 = DragLowEnd(px - grab.grabOffsetX, f.x2, kMinimumWidth); break;
    case 2: x2 = DragHighEnd(px + grab.grabOffsetX, f.x1, maxX, kMinimumWidth); break;
    case 3: y1 = DragLowEnd(py - grab.grabOffsetY, f.y2, kMinimumHeight); break;
    case 4: y2 = DragHighEnd(py + grab.grabOffsetY, f.y1, records.LevelPixelHeight(), kMinimumHeight); break;
    }
    // An edge drag changes one of the four values; the others are written back as read. The
    // record's seventh byte is left alone.
    records.WriteWord(f.address, x1);
    records.WriteWord(f.address + 2, x2);
    records.WriteByte(f.address + 4, y1);
    records.WriteByte(f.address + 5, y2);
}

void Bird::DrawSelection(const ObjectRecords& records, const ObjectCanvas& canvas, int index) const {
    const BirdFields f = ReadBird(records, info, index);
    canvas.DashedFrame(Rgb{255, 0, 0}, f.x1, f.y1, f.x2 - f.x1, f.y2 - f.y1);
}

std::string Bird::Describe(const ObjectRecords& records, int index) const {
    const BirdFields f = ReadBird(records, info, index);
    return "x " + std::to_string(f.x1) + "–" + std::to_string(f.x2) + ", y " + std::to_string(f.y1) + "–" +
           std::to_string(f.y2);
}
