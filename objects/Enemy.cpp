#include "objects/Enemy.h"

#include <algorithm>
#include <cstdint>

#include "level/LevelState.h"
#include "level/ScreenLayout.h"
#include "objects/ObjectList.h"
#include "rom/RomImage.h"
#include "widgets/WidgetSet.h"

unsigned RecordAddress(const KindRow& kind, int index) {
    return kind.base + unsigned(index) * unsigned(kind.recordSize);
}

int RecordByte(unsigned address) { return romImage.ReadByte(address); }

int RecordWord(unsigned address) { return romImage.ReadWord(address); }

void WriteRecordByte(unsigned address, int value) {
    romImage.WriteByte(address, uint8_t(std::clamp(value, 0, 0xFF)));
}

void WriteRecordWord(unsigned address, int value) {
    const int word = std::clamp(value, 0, 0xFFFF);
    romImage.WriteByte(address, uint8_t(word & 0xFF));
    romImage.WriteByte(address + 1, uint8_t(word >> 8));
}

// The header's map size comes from one cartridge byte; the clamp only keeps a header set by
// hand from overflowing.
static int SquaresToPixels(int32_t squares) {
    return int(std::clamp<int64_t>(int64_t(squares) * kSquareSize, 0, 0x7FFFFF));
}

int LevelPixelWidth() { return SquaresToPixels(levelState.Header().width); }

int LevelPixelHeight() { return SquaresToPixels(levelState.Header().height); }

bool DragPointer(Enemy& kind, int& px, int& py) {
    if (pointerState.buttonDown == 0) kind.dragging = 0;
    if (kind.dragging == 0) return false;
    widgetSet.GetPointerInWidget(objectList.widgetName, px, py);
    return true;
}

RangeEnds MoveRange(int anchor, int span, int limit) {
    const int high = std::min(std::max(anchor, 0) + span, limit);
    return {high - span, high};
}

int DragLowEnd(int value, int high, int minimum) { return std::min(std::max(value, 0), high - minimum); }

int DragHighEnd(int value, int low, int limit, int minimum) { return std::max(std::min(value, limit), low + minimum); }
