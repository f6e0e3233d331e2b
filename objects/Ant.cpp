#include "objects/Ant.h"

#include "level/PatternTables.h"
#include "objects/ObjectList.h"
#include "widgets/WidgetSet.h"

Ant antKind;

Ant::Ant() : Enemy(6) {}

namespace {
constexpr int kEndBand = 5;
constexpr int kMinimumSpan = 20;
constexpr int kLowestY = 184;

struct AntFields {
    unsigned address;
    int x1, x2, y;
};

AntFields ReadAnt(const KindRow& kind, int index) {
    const unsigned address = RecordAddress(kind, index);
    return {address, RecordWord(address), RecordWord(address + 2), RecordByte(address + 4)};
}
}  // namespace

void Ant::Draw(const std::string& widgetName, int index) {
    const AntFields f = ReadAnt(info, index);
    patternTables.PlotTile(Sprites, info.sprites.first, 2, widgetName, f.x2 - 16, f.y);
    patternTables.PlotTile(Sprites, info.sprites.first + 1, 2, widgetName, f.x2 - 8, f.y);
}

bool Ant::HitTest(int index, int px, int py, bool selected) {
    const AntFields f = ReadAnt(info, index);
    if (py < f.y || py > f.y + 8) return false;
    if (selected && px >= f.x1 && px <= f.x2 + 16) {
        if (px >= f.x2 + 11) {
            grabbedPart = 2;
            grabOffsetX = f.x2 - px;
        } else {
            grabOffsetX = px - f.x1;
            grabbedPart = px <= f.x1 + kEndBand ? 1 : 0;
        }
    } else if (px >= f.x2 - 16 && px <= f.x2) {
        grabOffsetX = px - f.x1;
        grabbedPart = 0;
    } else {
        return false;
    }
    grabOffsetY = f.y - py;
    dragging = 1;
    return true;
}

void Ant::Drag(int index) {
    const AntFields f = ReadAnt(info, index);
    int px, py;
    if (!DragPointer(*this, px, py)) return;
    const int maxX = LevelPixelWidth();
    int x1 = f.x1, x2 = f.x2, y = f.y;
    if (grabbedPart == 0) {
        const RangeEnds ends = MoveRange(px - grabOffsetX, f.x2 - f.x1, maxX);
        x1 = ends.low;
        x2 = ends.high;
        y = py + grabOffsetY;
        if (y < 0) y = 0;
        if (y > kLowestY) y = kLowestY;
    } else if (grabbedPart == 1) {
        x1 = DragLowEnd(px - grabOffsetX, f.x2, kMinimumSpan);
    } else if (grabbedPart == 2) {
        x2 = DragHighEnd(px + grabOffsetX, f.x1, maxX, kMinimumSpan);
    }
    WriteRecordWord(f.address, x1);
    WriteRecordWord(f.address + 2, x2);
    WriteRecordByte(f.address + 4, y);
}

void Ant::DrawSelection(int index) {
    const AntFields f = ReadAnt(info, index);
    widgetSet.DrawDashedFrame(objectList.widgetName, MapRGB(255, 0, 0), f.x1, f.y, f.x2 - f.x1 + 16, 8);
}

std::string Ant::Describe(int index) {
    const AntFields f = ReadAnt(info, index);
    return "x " + std::to_string(f.x1) + "–" + std::to_string(f.x2) + ", y " + std::to_string(f.y);
}
