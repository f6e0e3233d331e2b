/*
 * Changes a cartridge image in place: the refusals come first, then the swap of two level
 * pointers, then the exchange of keys in the object table. Both tables are given as CPU addresses
 * of the header bank, which FileOffset turns into positions in the file.
 */
#include "editor/StartCopy.h"

#include <utility>

#include "rom/CartridgeLayout.h"
#include "rom/RomImage.h"

namespace {
constexpr size_t kFileHeaderSize = 16;
constexpr unsigned kWindowStart = 0x8000;

// Where a CPU address of the header bank lies in the file.
size_t FileOffset(unsigned address) {
    // Address 0x8010 lies 16 bytes into the bank. One below 0x8000 would wrap, as the subtraction
    // is unsigned.
    return kFileHeaderSize + size_t(layout::kHeaderBank) * kBankSize + (address - kWindowStart);
}
}  // namespace

StartRefusal MakeStartCopy(std::span<uint8_t> fileBytes, int level) {
    if (level < 0 || level >= layout::kLevelCount) return StartRefusal::kOutOfRange;
    if (level == layout::kSkippedLevel) return StartRefusal::kNotPlayable;
    if (fileBytes.size() < FileOffset(layout::kObjectTableEnd)) return StartRefusal::kTooShort;
    if (level == 0) return StartRefusal::kNone;

    const size_t first = FileOffset(layout::kLevelPointers);
    // Pointers take two bytes, so level 3 is at offset 6; both bytes have to move.
    const size_t other = FileOffset(layout::kLevelPointers + 2u * unsigned(level));
    std::swap(fileBytes[first], fileBytes[other]);
    std::swap(fileBytes[first + 1], fileBytes[other + 1]);

    const uint8_t key = uint8_t(level);
    for (unsigned entry = layout::kObjectTable; entry + layout::kObjectEntrySize <= layout::kObjectTableEnd;
         entry += layout::kObjectEntrySize) {
        uint8_t& k = fileBytes[FileOffset(entry)];
        // The closing entry (the builder's 0xFF) and whatever follows it belong to no level.
        if (k >= layout::kLevelCount) break;
        // The second test must be an else: otherwise a 0 just turned into key would be turned
        // back.
        if (k == 0)
            k = key;
        else if (k == key)
            k = 0;
    }
    return StartRefusal::kNone;
}

std::string StartRefusalText(StartRefusal refusal, int level) {
    const std::string n = std::to_string(level);
    switch (refusal) {
    case StartRefusal::kNone: break;
    case StartRefusal::kOutOfRange:
        return "level " + n + " does not exist: the levels are 0-" + std::to_string(layout::kLevelCount - 1);
    case StartRefusal::kNotPlayable: return "level " + n + " is not a playable level; the game never starts it";
    case StartRefusal::kTooShort: return "the file is too short for a cartridge: it ends before the object table";
    }
    return {};
}
