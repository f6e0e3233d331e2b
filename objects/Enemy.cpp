/*
 * Reads and writes object record fields in one cartridge bank, and holds the clamping arithmetic
 * that drag code shares. The writers saturate out-of-range values instead of wrapping them.
 */
#include "objects/Enemy.h"

#include <algorithm>
#include <cstdint>

#include "level/LevelState.h"
#include "rom/CartridgeLayout.h"
#include "rom/RomImage.h"

namespace {
constexpr int kRecordBank = layout::kHeaderBank;

// The header's map size comes from one cartridge byte; the clamp only keeps a header set by
// hand from overflowing.
int SquaresToPixels(int32_t squares) { return int(std::clamp<int64_t>(int64_t(squares) * kSquareSize, 0, 0x7FFFFF)); }
}  // namespace

unsigned RecordAddress(const KindRow& kind, int index) {
    // Record 3 of a kind with 7-byte records starts 21 bytes past its base.
    return kind.base + unsigned(index) * unsigned(kind.recordSize);
}

int ObjectRecords::Byte(unsigned address) const { return rom.ReadByte(kRecordBank, address); }

int ObjectRecords::Word(unsigned address) const { return rom.ReadWord(kRecordBank, address); }

void ObjectRecords::WriteByte(unsigned address, int value) const {
    rom.WriteByte(kRecordBank, address, uint8_t(std::clamp(value, 0, 0xFF)));
}

void ObjectRecords::WriteWord(unsigned address, int value) const {
    const int word = std::clamp(value, 0, 0xFFFF);
    // The low byte goes first: 300 is stored as 0x2C, then 0x01.
    rom.WriteByte(kRecordBank, address, uint8_t(word & 0xFF));
    rom.WriteByte(kRecordBank, address + 1, uint8_t(word >> 8));
}

int ObjectRecords::LevelPixelWidth() const { return SquaresToPixels(header.width); }

int ObjectRecords::LevelPixelHeight() const { return SquaresToPixels(header.height); }

RangeEnds MoveRange(int anchor, int span, int limit) {
    // High is clamped and low derived from it, so the span survives: anchor 950, span 60 and limit
    // 1000 give 940 to 1000.
    const int high = std::min(std::max(anchor, 0) + span, limit);
    return {high - span, high};
}

int DragLowEnd(int value, int high, int minimum) { return std::min(std::max(value, 0), high - minimum); }

// The minimum is applied last and wins over the limit.
int DragHighEnd(int value, int low, int limit, int minimum) { return std::max(std::min(value, limit), low + minimum); }
