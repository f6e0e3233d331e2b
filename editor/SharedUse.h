// Where the bytes of a square or of a level's palette are also used: levels share square
// definitions and palette blocks, so a change made for one level may show in others.
//
// A level's squares are the definitions 0 up to the last its picker offers (SquaresList::
// MaxSquareIndex), 17 bytes each from the header's square address in its square bank; its
// palette is bytes P+3 to P+15 of bank 1. Two uses share a byte when both reach the same byte of
// the same bank through the address map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "level/LevelState.h"
#include "rom/CartridgeLayout.h"

struct RomImage;

using layout::kLevelCount;
constexpr int kPaletteBytes = kPaletteLastByte - kPaletteFirstByte + 1;

// One level's square whose bytes overlap the square asked about, and how many of the level's
// map cells hold it.
struct SquareUse {
    int level;
    int square;
    int cells;
    bool operator==(const SquareUse&) const = default;
};

// Every level's squares (the level asked about included, first) that overlap square `square` of
// `level`, in level order.
std::vector<SquareUse> SquareUses(const RomImage& rom, int level, int square);
// The other levels whose palette bytes overlap those of `level`, ascending.
std::vector<int> PaletteUsers(const RomImage& rom, int level);

// How many cells of the level's map hold `square`.
int CellsHolding(const RomImage& rom, const LevelHeader& header, int square);

// The dialogs' notes: where else the bytes are used, or "Używany tylko tutaj".
std::string DescribeSquareUses(const std::vector<SquareUse>& uses, int level, int square);
std::string DescribePaletteUsers(const std::vector<int>& levels);
// Find square uses: a use's line ("Plansza 3: kwadrat 5, 12 pól"; level 16, which the game never
// reaches, marked as not in the game), and the level a click on it shows: -1 for the level shown
// and for level 16, which the keys skip too.
std::string SquareUseLine(const SquareUse& use);
int LevelShownOnClick(const SquareUse& use, int shownLevel);

// Whether every byte of square `square` (or of the palette) lies in the level's own bank, where a
// change can be written; otherwise the dialogs refuse with this reason.
bool SquareInBank(const RomImage& rom, const LevelHeader& header, int square);
bool PaletteInBank(const RomImage& rom, const LevelHeader& header);
