// An object kind of the game. One instance per kind carries out every operation for all
// objects of that kind, given the index of the object's parameter record.
//
// Object table (bank 1, from the level's first entry; a level's entries are consecutive):
//   offset 0  1 byte  level key
//   offset 1  1 byte  kind code (KindForCode)
//   offset 2  1 byte  index of the record in the kind's parameter table
#pragma once

#include <cstdint>
#include <string>

class Enemy {
public:
    int32_t grabOffsetX = 0;
    int32_t grabOffsetY = 0;
    int32_t dragging = 0;
    int32_t grabbedPart = 0;

    virtual void Draw(const std::string& widgetName, int index) = 0;
    virtual bool HitTest(int index, int x, int y, bool selected) = 0;
    virtual void Drag(int index) = 0;
    virtual void DrawSelection(int index) = 0;

protected:
    ~Enemy() = default;
};

// The kind instance for a kind code, or null for codes without a kind.
Enemy* KindForCode(int code);

// Helpers shared by the kinds: record fields through the bank-1 window.
int RecordByte(unsigned address);
int RecordWord(unsigned address);
void WriteRecordByte(unsigned address, int value);  // clamped to 0-255
void WriteRecordWord(unsigned address, int value);  // clamped to 0-65535, low byte first
// The pointer in level pixels, or false when the drag has ended (button released or not dragging).
bool DragPointer(Enemy& kind, int& px, int& py);
