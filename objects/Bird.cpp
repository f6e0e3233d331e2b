#include "objects/Bird.h"

#include "level/PatternTables.h"
#include "level/ScreenLayout.h"
#include "objects/ObjectList.h"
#include "widgets/WidgetSet.h"

Bird birdKind;

Bird::Bird() : Enemy(8) {}

namespace {
constexpr int kEdgeBand = 5;
constexpr int kMinimumWidth = 20;
constexpr int kMinimumHeight = 10;

struct BirdFields {
    unsigned address;
    int x1, x2, y1, y2;
};

BirdFields ReadBird(const KindRow& kind, int index) {
    const unsigned address = RecordAddress(kind, index);
    return {address, RecordWord(address), RecordWord(address + 2), RecordByte(address + 4),
            RecordByte(address + 5)};
}
}  // namespace

void Bird::Draw(const std::string& widgetName, int index) {
    const BirdFields f = ReadBird(info, index);
    // The bird's first two tiles are not drawn by the editor.
    patternTables.PlotTile(Sprites, info.sprites.first + 2, 2, widgetName, f.x1, f.y1);
    patternTables.PlotTile(Sprites, info.sprites.first + 3, 2, widgetName, f.x1 + 8, f.y1);
}

bool Bird::HitTest(int index, int px, int py, bool selected) {
    const BirdFields f = ReadBird(info, index);
    if (selected && px >= f.x1 && px <= f.x2 && py >= f.y1 && py <= f.y2) {
        dragging = 1;
        grabbedPart = px <= f.x1 + kEdgeBand ? 1 : 0;
        if (px >= f.x2 - kEdgeBand) {
            grabbedPart = 2;
            grabOffsetX = f.x2 - px;
        } else {
            grabOffsetX = px - f.x1;
        }
        if (py <= f.y1 + kEdgeBand) grabbedPart = 3;
        if (py >= f.y2 - kEdgeBand) {
            grabbedPart = 4;
            grabOffsetY = f.y2 - py;
        } else {
            grabOffsetY = py - f.y1;
        }
        return true;
    }
    if (px < f.x1 || px > f.x1 + 16 || py < f.y1 || py > f.y1 + 8) return false;
    grabOffsetX = px - f.x1;
    grabOffsetY = py - f.y1;
    dragging = 1;
    grabbedPart = 0;
    return true;
}

void Bird::Drag(int index) {
    const BirdFields f = ReadBird(info, index);
    int px, py;
    if (!DragPointer(*this, px, py)) return;
    const int maxX = LevelPixelWidth();
    int x1 = f.x1, x2 = f.x2, y1 = f.y1, y2 = f.y2;
    switch (grabbedPart) {
    case 0: {
        const RangeEnds across = MoveRange(px - grabOffsetX, f.x2 - f.x1, maxX);
        const RangeEnds down = MoveRange(py - grabOffsetY, f.y2 - f.y1, kMapPixelHeight);
        x1 = across.low;
        x2 = across.high;
        y1 = down.low;
        y2 = down.high;
        break;
    }
    case 1: x1 = DragLowEnd(px - grabOffsetX, f.x2, kMinimumWidth); break;
    case 2: x2 = DragHighEnd(px + grabOffsetX, f.x1, maxX, kMinimumWidth); break;
    case 3: y1 = DragLowEnd(py - grabOffsetY, f.y2, kMinimumHeight); break;
    case 4: y2 = DragHighEnd(py + grabOffsetY, f.y1, LevelPixelHeight(), kMinimumHeight); break;
    }
    WriteRecordWord(f.address, x1);
    WriteRecordWord(f.address + 2, x2);
    WriteRecordByte(f.address + 4, y1);
    WriteRecordByte(f.address + 5, y2);
}

void Bird::DrawSelection(int index) {
    const BirdFields f = ReadBird(info, index);
    widgetSet.DrawDashedFrame(objectList.widgetName, MapRGB(255, 0, 0), f.x1, f.y1, f.x2 - f.x1, f.y2 - f.y1);
}

std::string Bird::Describe(int index) {
    const BirdFields f = ReadBird(info, index);
    return "x " + std::to_string(f.x1) + "–" + std::to_string(f.x2) + ", y " + std::to_string(f.y1) + "–" +
           std::to_string(f.y2);
}
