// The "start at level N" copy of a cartridge: the game's first level is level N, everything else
// as it was. The window's Play from this level and `tamlo-patch start` both make it here.
//
// In the copy only:
//   - the level pointer table's entries 0 and N are swapped: the header, and through it the map,
//     squares, palette, tile list and name, belong to the level slot;
//   - in the object table (from its start up to the first key that is no level number, the
//     table's end, or the first parameter table) every key N becomes 0 and every key 0 becomes N.
//     Each run stays where it is, contiguous, and neighbouring runs keep different keys, so every
//     run still ends where it did; the search for key 0 now meets level N's run first.
// The entries' records in the kinds' parameter tables are found by kind and index, not by level,
// so they need no change. Nothing outside the pointer table and the object table's keys changes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

enum class StartRefusal {
    kNone,
    kOutOfRange,   // not one of the levels 0-49
    kNotPlayable,  // level 16: not a playable level
    kTooShort,     // the file ends before the object table does
};

// Turns a whole cartridge file (16-byte header, then the banks) into its start copy for `level`
// in place. Level 0 leaves the bytes as they are. On refusal the bytes are untouched.
StartRefusal MakeStartCopy(std::span<uint8_t> fileBytes, int level);

// Why a level was refused, in English for the tools.
std::string StartRefusalText(StartRefusal refusal, int level);
