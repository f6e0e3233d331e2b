/*
 * Draws, hit-tests, drags and describes ants straight from their cartridge records, which each
 * method reads afresh. HitTest stores in Grab which part was caught and how far the pointer was
 * from it; Drag uses the same offsets to put that part back under the pointer, clamps the result
 * and writes the record.
 */
#include "objects/Ant.h"

Ant::Ant() : Enemy(6) {}

namespace {
constexpr int kEndBand = 5;
constexpr int kMinimumSpan = 20;
constexpr int kLowestY = 184;

struct AntFields {
    unsigned address;
    int x1, x2, y;
};

AntFields ReadAnt(const ObjectRecords& records, const KindRow& kind, int index) {
    const unsigned address = RecordAddress(kind, index);
    return {address, records.Word(address), records.Word(address + 2), records.Byte(address + 4)};
}
}  // namespace

void Ant::Draw(const ObjectRecords& records, const ObjectCanvas& canvas, int index) const {
    const AntFields f = ReadAnt(records, info, index);
    // Two 8-pixel tiles side by side end just left of x2, filling x2 - 16 to x2 - 1.
    canvas.SpriteTile(info.sprites.first, 2, f.x2 - 16, f.y);
    canvas.SpriteTile(info.sprites.first + 1, 2, f.x2 - 8, f.y);
}

bool Ant::HitTest(const ObjectRecords& records, int index, int px, int py, bool selected, Grab& grab) const {
    const AntFields f = ReadAnt(records, info, index);
    if (py < f.y || py > f.y + 8) return false;
    if (selected && px >= f.x1 && px <= f.x2 + 16) {
        // With x1 = 40 and x2 = 100, columns 40 to 45 take the left end, 111 to 116 the right end
        // and those between the whole ant.
        if (px >= f.x2 + 11) {
            grab.grabbedPart = 2;
            // The right end's offset has the opposite sign, and Drag adds it: caught at 113 with
            // x2 = 100 it is -13, so a pointer at 123 asks for x2 = 110.
            grab.grabOffsetX = f.x2 - px;
        } else {
            grab.grabOffsetX = px - f.x1;
            grab.grabbedPart = px <= f.x1 + kEndBand ? 1 : 0;
        }
    } else if (px >= f.x2 - 16 && px <= f.x2) {
        grab.grabOffsetX = px - f.x1;
        grab.grabbedPart = 0;
    } else {
        return false;
    }
    grab.grabOffsetY = f.y - py;
    grab.dragging = 1;
    return true;
}

void Ant::Drag(const ObjectRecords& records, int index, const Grab& grab, int px, int py) const {
    const AntFields f = ReadAnt(records, info, index);
    const int maxX = records.LevelPixelWidth();
    int x1 = f.x1, x2 = f.x2, y = f.y;
    if (grab.grabbedPart == 0) {
        const RangeEnds ends = MoveRange(px - grab.grabOffsetX, f.x2 - f.x1, maxX);
        x1 = ends.low;
        x2 = ends.high;
        y = py + grab.grabOffsetY;
        if (y < 0) y = 0;
        if (y > kLowestY) y = kLowestY;
    } else if (grab.grabbedPart == 1) {
        x1 = DragLowEnd(px - grab.grabOffsetX, f.x2, kMinimumSpan);
    } else if (grab.grabbedPart == 2) {
        x2 = DragHighEnd(px + grab.grabOffsetX, f.x1, maxX, kMinimumSpan);
    }
    // All three fields are written whichever part moved; the unmoved ones get back the values just
    // read.
    records.WriteWord(f.address, x1);
    records.WriteWord(f.address + 2, x2);
    records.WriteByte(f.address + 4, y);
}

void Ant::DrawSelection(const ObjectRecords& records, const ObjectCanvas& canvas, int index) const {
    const AntFields f = ReadAnt(records, info, index);
    canvas.DashedFrame(Rgb{255, 0, 0}, f.x1, f.y, f.x2 - f.x1 + 16, 8);
}

std::string Ant::Describe(const ObjectRecords& records, int index) const {
    const AntFields f = ReadAnt(records, info, index);
    return "x " + std::to_string(f.x1) + "–" + std::to_string(f.x2) + ", y " + std::to_string(f.y);
}
