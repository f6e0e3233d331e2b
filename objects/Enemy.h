// An object kind of the game. One instance per kind carries out every operation for all
// objects of that kind, given the index of the object's parameter record; an object of a
// level is a (kind, index) pair, not an instance, and a kind holds no state. Every operation
// reads the record again through the bank-1 window.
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

#include "level/ObjectCanvas.h"
#include "objects/KindTable.h"

struct LevelHeader;
struct RomImage;

// How the object under a press was grabbed; kept from the press until a drag step finds the
// button up.
struct Grab {
    int32_t grabOffsetX = 0;
    int32_t grabOffsetY = 0;
    int32_t dragging = 0;     // 1 from a successful HitTest until the button is found up
    int32_t grabbedPart = 0;  // 0 the whole object, 1-4 an end or edge (ranged kinds only)
};

// The records a kind works on: read and written through the bank-1 window, in a level of this
// header's size.
struct ObjectRecords {
    RomImage& rom;
    const LevelHeader& header;

    int Byte(unsigned address) const;
    int Word(unsigned address) const;                   // little-endian
    void WriteByte(unsigned address, int value) const;  // clamped to 0-255
    void WriteWord(unsigned address, int value) const;  // clamped to 0-65535, low byte first
    // The level's size in pixels (width * 32, height * 32).
    int LevelPixelWidth() const;
    int LevelPixelHeight() const;
};

class Enemy {
public:
    const KindRow& info;  // this kind's row of the kind table

    virtual void Draw(const ObjectRecords& records, const ObjectCanvas& canvas, int index) const = 0;
    // On true `grab` is set; on false nothing changed.
    virtual bool HitTest(const ObjectRecords& records, int index, int x, int y, bool selected, Grab& grab) const = 0;
    // Writes the record for the pointer at level pixel (px, py) while `grab` holds it.
    virtual void Drag(const ObjectRecords& records, int index, const Grab& grab, int px, int py) const = 0;
    virtual void DrawSelection(const ObjectRecords& records, const ObjectCanvas& canvas, int index) const = 0;
    // Where the object lies, in level pixels, for the user: "x 12, y 40", "x 5-90, y 30".
    virtual std::string Describe(const ObjectRecords& records, int index) const = 0;

protected:
    // The row is looked up by code, so the table stays the one place that pairs them.
    explicit Enemy(int code) : info(*KindRowForCode(code)) {}
    ~Enemy() = default;
};

// CPU address of record `index` of a kind's table; unsigned, so a stray index reads 0 instead of wrapping.
unsigned RecordAddress(const KindRow& kind, int index);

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
