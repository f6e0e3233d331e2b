// An object kind of the game. One instance per kind carries out every operation for all
// objects of that kind, given the index of the object's parameter record; an object of a
// level is a (kind, index) pair, not an instance. Every operation reads the record again
// through the bank-1 window, which the caller has selected.
//
// Object table (bank 1, from the level's first entry; a level's entries are consecutive):
//   offset 0  1 byte  level key
//   offset 1  1 byte  kind code (KindForCode)
//   offset 2  1 byte  index of the record in the kind's parameter table
//
// The kinds, their codes and parameter tables: objects/KindTable.h.
#pragma once

#include <cstdint>
#include <string>

#include "objects/KindTable.h"

class Enemy {
public:
    const KindRow& info;  // this kind's row of the kind table
    int32_t grabOffsetX = 0;
    int32_t grabOffsetY = 0;
    int32_t dragging = 0;     // 1 from a successful HitTest until a Drag finds the button up
    int32_t grabbedPart = 0;  // 0 the whole object, 1-4 an end or edge (ranged kinds only)

    virtual void Draw(const std::string& widgetName, int index) = 0;
    // On true the drag state is set; on false nothing changed.
    virtual bool HitTest(int index, int x, int y, bool selected) = 0;
    virtual void Drag(int index) = 0;
    virtual void DrawSelection(int index) = 0;
    // Where the object lies, in level pixels, for the user: "x 12, y 40", "x 5-90, y 30".
    virtual std::string Describe(int index) = 0;

protected:
    // The row is looked up by code, so the table stays the one place that pairs them.
    explicit Enemy(int code) : info(*KindRowForCode(code)) {}
    ~Enemy() = default;
};

// Helpers shared by the kinds.
// CPU address of record `index` of a kind's table; unsigned, so a stray index reads 0 instead of wrapping.
unsigned RecordAddress(const KindRow& kind, int index);
int RecordByte(unsigned address);
int RecordWord(unsigned address);                   // little-endian
void WriteRecordByte(unsigned address, int value);  // clamped to 0-255
void WriteRecordWord(unsigned address, int value);  // clamped to 0-65535, low byte first
// The current level's size in pixels (width * 32, height * 32).
int LevelPixelWidth();
int LevelPixelHeight();
// The common start of every Drag: ends the drag when the button is up, and gives the pointer
// in level pixels while the drag goes on (false: nothing is to be written).
bool DragPointer(Enemy& kind, int& px, int& py);

// The drag rules of a range (low end above or left of high end), limits applied in this order:
// a range moved as a whole keeps its span; its low end follows `anchor`, at least 0, and its
// high end is then held at most at `limit`, which wins.
struct RangeEnds {
    int low, high;
};
RangeEnds MoveRange(int anchor, int span, int limit);
// The low end dragged alone: at least 0, at most `high` - `minimum`.
int DragLowEnd(int value, int high, int minimum);
// The high end dragged alone: at most `limit`, at least `low` + `minimum`.
int DragHighEnd(int value, int low, int limit, int minimum);
