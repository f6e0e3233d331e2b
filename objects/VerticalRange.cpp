#include "objects/VerticalRange.h"

#include "objects/ObjectList.h"
#include "widgets/WidgetSet.h"

namespace {
constexpr int kEndBand = 5;      // rows of the top end below the top
constexpr int kMinimumSpan = 10;

struct RangeFields {
    unsigned address;
    int x, top, bottom;
};

RangeFields ReadRange(const KindRow& kind, int index) {
    const unsigned address = RecordAddress(kind, index);
    return {address, RecordWord(address), RecordByte(address + 2), RecordByte(address + 3)};
}
}  // namespace

void VerticalRange::Draw(const std::string& widgetName, int index) {
    const RangeFields f = ReadRange(info, index);
    row.drawObject(widgetName, info.sprites.first, f.x, f.top, f.bottom);
}

bool VerticalRange::HitTest(int index, int px, int py, bool) {
    const RangeFields f = ReadRange(info, index);
    if (px < f.x || px > f.x + row.spriteSize || py < f.top || py > f.bottom + row.spriteSize) return false;
    grabOffsetX = px - f.x;
    dragging = 1;
    if (py >= f.bottom + row.bottomBand) {
        grabbedPart = 2;
        grabOffsetY = f.bottom - py;
    } else {
        grabOffsetY = py - f.top;
        grabbedPart = py <= f.top + kEndBand ? 1 : 0;
    }
    return true;
}

void VerticalRange::Drag(int index) {
    const RangeFields f = ReadRange(info, index);
    int px, py;
    if (!DragPointer(*this, px, py)) return;
    int x = f.x, top = f.top, bottom = f.bottom;
    if (grabbedPart == 0) {
        const int maxX = LevelPixelWidth() - 8;
        x = px - grabOffsetX;
        if (x < 0) x = 0;
        if (x > maxX) x = maxX;
        const RangeEnds ends = MoveRange(py - grabOffsetY, f.bottom - f.top, row.moveLimit);
        top = ends.low;
        bottom = ends.high;
    } else if (grabbedPart == 1) {
        top = DragLowEnd(py - grabOffsetY, f.bottom, kMinimumSpan);
    } else if (grabbedPart == 2) {
        bottom = DragHighEnd(py + grabOffsetY, f.top, LevelPixelHeight() - row.endLimitAboveH, kMinimumSpan);
    }
    WriteRecordWord(f.address, x);
    WriteRecordByte(f.address + 2, top);
    WriteRecordByte(f.address + 3, bottom);
}

void VerticalRange::DrawSelection(int index) {
    if (!row.selectionFrame) return;
    const RangeFields f = ReadRange(info, index);
    widgetSet.DrawDashedFrame(objectList.widgetName, MapRGB(255, 0, 0), f.x, f.top, 16, f.bottom - f.top + 16);
}

std::string VerticalRange::Describe(int index) {
    const RangeFields f = ReadRange(info, index);
    return "x " + std::to_string(f.x) + ", y " + std::to_string(f.top) + "–" + std::to_string(f.bottom);
}
