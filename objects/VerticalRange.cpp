#include "objects/VerticalRange.h"

namespace {
constexpr int kEndBand = 5;      // rows of the top end below the top
constexpr int kMinimumSpan = 10;

struct RangeFields {
    unsigned address;
    int x, top, bottom;
};

RangeFields ReadRange(const ObjectRecords& records, const KindRow& kind, int index) {
    const unsigned address = RecordAddress(kind, index);
    return {address, records.Word(address), records.Byte(address + 2), records.Byte(address + 3)};
}
}  // namespace

void VerticalRange::Draw(const ObjectRecords& records, const ObjectCanvas& canvas, int index) const {
    const RangeFields f = ReadRange(records, info, index);
    row.drawObject(canvas, info.sprites.first, f.x, f.top, f.bottom);
}

bool VerticalRange::HitTest(const ObjectRecords& records, int index, int px, int py, bool, Grab& grab) const {
    const RangeFields f = ReadRange(records, info, index);
    if (px < f.x || px > f.x + row.spriteSize || py < f.top || py > f.bottom + row.spriteSize) return false;
    grab.grabOffsetX = px - f.x;
    grab.dragging = 1;
    if (py >= f.bottom + row.bottomBand) {
        grab.grabbedPart = 2;
        grab.grabOffsetY = f.bottom - py;
    } else {
        grab.grabOffsetY = py - f.top;
        grab.grabbedPart = py <= f.top + kEndBand ? 1 : 0;
    }
    return true;
}

void VerticalRange::Drag(const ObjectRecords& records, int index, const Grab& grab, int px, int py) const {
    const RangeFields f = ReadRange(records, info, index);
    int x = f.x, top = f.top, bottom = f.bottom;
    if (grab.grabbedPart == 0) {
        const int maxX = records.LevelPixelWidth() - 8;
        x = px - grab.grabOffsetX;
        if (x < 0) x = 0;
        if (x > maxX) x = maxX;
        const RangeEnds ends = MoveRange(py - grab.grabOffsetY, f.bottom - f.top, row.moveLimit);
        top = ends.low;
        bottom = ends.high;
    } else if (grab.grabbedPart == 1) {
        top = DragLowEnd(py - grab.grabOffsetY, f.bottom, kMinimumSpan);
    } else if (grab.grabbedPart == 2) {
        bottom = DragHighEnd(py + grab.grabOffsetY, f.top, records.LevelPixelHeight() - row.endLimitAboveH, kMinimumSpan);
    }
    records.WriteWord(f.address, x);
    records.WriteByte(f.address + 2, top);
    records.WriteByte(f.address + 3, bottom);
}

void VerticalRange::DrawSelection(const ObjectRecords& records, const ObjectCanvas& canvas, int index) const {
    if (!row.selectionFrame) return;
    const RangeFields f = ReadRange(records, info, index);
    canvas.DashedFrame(Rgb{255, 0, 0}, f.x, f.top, 16, f.bottom - f.top + 16);
}

std::string VerticalRange::Describe(const ObjectRecords& records, int index) const {
    const RangeFields f = ReadRange(records, info, index);
    return "x " + std::to_string(f.x) + ", y " + std::to_string(f.top) + "–" + std::to_string(f.bottom);
}
