/*
 * Finds shared data by turning CPU addresses into pairs of bank and offset, since two levels can
 * reach the same byte by different addresses. SquareUses goes back from the bytes of one square to
 * the square numbers of each level, while PaletteUsers compares whole byte lists. Both read the
 * level headers from the cartridge again on each call, so their results reflect the bytes at that
 * moment. The remaining functions turn those results into text or a level to show, or check that
 * data lies in its own bank.
 */
#include "editor/SharedUse.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <set>
#include <utility>

#include "editor/Editor.h"
#include "editor/Translate.h"
#include "level/LevelLoader.h"
#include "rom/RomImage.h"

namespace {

using BankByte = std::pair<size_t, size_t>;

// The bytes `count` CPU addresses from `address` reach with `bank` switched in; unmapped ones are left out.
std::vector<BankByte> BytesOf(const RomImage& rom, int bank, unsigned address, int count) {
    std::vector<BankByte> bytes;
    for (int i = 0; i < count; ++i) {
        size_t b, o;
        // An unmapped address is skipped, so the list can be shorter than count, or empty.
        if (rom.Locate(bank, address + unsigned(i), b, o)) bytes.emplace_back(b, o);
    }
    return bytes;
}

// The second list must be sorted, as the binary search relies on it; the first may be in any
// order. Pairs compare by bank, then by offset.
bool Overlaps(const std::vector<BankByte>& a, const std::vector<BankByte>& sortedB) {
    return std::any_of(a.begin(), a.end(), [&](const BankByte& x) { return std::binary_search(sortedB.begin(), sortedB.end(), x); });
}

// With 17 bytes to a square, square 3 starts 51 bytes after the header's square address.
unsigned SquareAddress(const LevelHeader& h, int square) { return unsigned(h.squaresAddress) + kSquareBytes * unsigned(square); }

// Whether every one of `count` bytes from `address` is a byte of `bank` itself.
bool InOwnBank(const RomImage& rom, int bank, unsigned address, int count) {
    for (int i = 0; i < count; ++i) {
        size_t b, o;
        // Locate can succeed and still name another bank than the one switched in, so both results
        // are tested. One such byte is enough to refuse the range.
        if (!rom.Locate(bank, address + unsigned(i), b, o) || int(b) != bank) return false;
    }
    return true;
}


}  // namespace

// Negative sizes count as 0 and give an empty map. The comparison uses the low eight bits of
// square, so callers should keep to 0 to 255.
int CellsHolding(const RomImage& rom, const LevelHeader& header, int square) {
    const int count = std::max(header.width, 0) * std::max(header.height, 0);
    std::vector<uint8_t> cells(size_t(count), 0);
    rom.ReadBytes(header.mapBank, unsigned(header.mapAddress), cells.data(), cells.size());
    return int(std::count(cells.begin(), cells.end(), uint8_t(square)));
}

std::vector<SquareUse> SquareUses(const RomImage& rom, int level, int square) {
    const LevelHeader asked = ReadLevelHeader(rom, level);
    std::vector<BankByte> target = BytesOf(rom, asked.squaresBank, SquareAddress(asked, square), kSquareBytes);
    std::sort(target.begin(), target.end());
    std::vector<SquareUse> uses;
    // No byte of the square is mapped, so nothing can overlap it.
    if (target.empty()) return uses;
    for (int pass = 0; pass < 2; ++pass) {
        for (int n = 0; n < kLevelCount; ++n) {
            // Pass 0 lets through just the level asked about, pass 1 all others: for level 5 the
            // order is 5, 0 to 4, then 6 onward.
            if ((pass == 0) != (n == level)) continue;  // the level asked about first
            const LevelHeader h = n == level ? asked : ReadLevelHeader(rom, n);
            // The address map turned round: the at most two addresses where each target byte is
            // seen with the level's square bank switched in name the squares that hold it, so a
            // level costs the 17 target bytes rather than every byte of its 256 squares.
            const unsigned first = SquareAddress(h, 0);
            const int last = SquaresList::MaxSquareIndex(n);
            // Several target bytes usually fall in the same square; a bit per square lists it once
            // and has its cells counted once.
            std::bitset<256> hit;
            for (const BankByte& byte : target) {
                for (const unsigned address : rom.AddressesOf(h.squaresBank, byte.first, byte.second)) {
                    // The subtraction below is unsigned, so an address before the first square
                    // would wrap to a huge number.
                    if (address < first) continue;
                    // Rounds down to the square holding the byte: 20 bytes past the first is
                    // square 1. The two squares need not start at the same byte to overlap.
                    const unsigned s = (address - first) / kSquareBytes;
                    if (s <= unsigned(last)) hit.set(s);
                }
            }
            for (int s = 0; s <= last; ++s) {
                if (hit[size_t(s)]) uses.push_back({n, s, CellsHolding(rom, h, s)});
            }
        }
    }
    return uses;
}

// The level itself is left out, as it would match its own bytes. The target is sorted once, then
// searched for each other level.
std::vector<int> PaletteUsers(const RomImage& rom, int level) {
    const auto bytes = [&](const LevelHeader& h) {
        return BytesOf(rom, h.paletteBank, unsigned(h.paletteAddress) + kPaletteFirstByte, kPaletteBytes);
    };
    std::vector<BankByte> target = bytes(ReadLevelHeader(rom, level));
    std::sort(target.begin(), target.end());
    std::vector<int> levels;
    for (int n = 0; n < kLevelCount; ++n) {
        if (n != level && Overlaps(bytes(ReadLevelHeader(rom, n)), target)) levels.push_back(n);
    }
    return levels;
}

// Only the exact square asked about goes into the "here" count. Another square of the same level
// that shares bytes is listed with the others, and without an entry for the square itself the
// count stays 0.
std::string DescribeSquareUses(const std::vector<SquareUse>& uses, int level, int square) {
    int here = 0;
    std::string others;
    for (const SquareUse& use : uses) {
        if (use.level == level && use.square == square) {
            here = use.cells;
            continue;
        }
        others += (others.empty() ? "" : ", ") +
                  Localized("%1 (kwadrat %2, %3)", {std::to_string(use.level), std::to_string(use.square), CellCount(use.cells)});
    }
    std::string text = Localized("Na tej planszy: %1.", {CellCount(here)}) + "\n";
    return text + (others.empty() ? Localized("Używany tylko tutaj.") : Localized("Te same bajty mają też plansze: %1.", {others}));
}

std::string SquareUseLine(const SquareUse& use) {
    const char* text = IsReachableLevel(use.level) ? "Plansza %1: kwadrat %2, %3" : "Plansza %1 (poza grą): kwadrat %2, %3";
    return Localized(text, {std::to_string(use.level), std::to_string(use.square), CellCount(use.cells)});
}

// The -1 tells the caller that there is no level to switch to.
int LevelShownOnClick(const SquareUse& use, int shownLevel) {
    return use.level != shownLevel && IsReachableLevel(use.level) ? use.level : -1;
}

std::string DescribePaletteUsers(const std::vector<int>& levels) {
    if (levels.empty()) return Localized("Używana tylko tutaj.");
    std::string list;
    for (size_t i = 0; i < levels.size(); ++i) list += (i ? ", " : "") + std::to_string(levels[i]);
    return Localized("Tę samą paletę czytają też plansze: %1.", {list});
}

bool SquareInBank(const RomImage& rom, const LevelHeader& header, int square) {
    return InOwnBank(rom, header.squaresBank, SquareAddress(header, square), kSquareBytes);
}

bool PaletteInBank(const RomImage& rom, const LevelHeader& header) {
    return InOwnBank(rom, header.paletteBank, unsigned(header.paletteAddress) + kPaletteFirstByte, kPaletteBytes);
}
