// Loading a level: follows the game's pointers from the level pointer table in bank 1.
//
// Level pointer table: bank 1, 0x8070 + 2n, word address H of level n's header.
// Level header at H (bank 1):
//   0   1 byte  map width in squares
//   3   word    address of square 0's definition
//   9   1 byte  bank of the square definitions
//   12  word    P, background palette block (bank 1): P+3 shared colour, P+4.. four sub-palettes of 3
//   14  word    T, tile list: 5-byte entries (bank, count, first entry, word address of packed
//               tiles); bank 0x00 or 0xFF ends the list
//   16  word    X, name block; the text starts at X+2 (0xFE ends a line, 0xFD/0xFF the text)
//   20  word    address of map cell (0, 0) in bank 2
// Object table: 3-byte entries from 0x86E0 in bank 1 (level, kind code, index).
#pragma once

#include <span>
#include <string>

#include "level/LevelState.h"
#include "level/PatternTables.h"

struct Cartridge;

// Level n's header as its pointers give it; reads only, reports nothing.
LevelHeader ReadLevelHeader(const RomImage& rom, int n);
// Loads level n into `state` (header, name) and `tables` (palette, background tiles from the
// tile list, then the objects' sprite tiles). Paints nothing. False when damaged data stopped
// the load (already reported); what was loaded before the damage stays.
bool LoadLevel(Cartridge& cart, PatternTables& tables, std::span<const SpriteLoad> spriteLoads, LevelState& state,
               int n);
// The level's background palette into entries 0-15 and the fixed sprite palette into 16-31.
void LoadPalette(const RomImage& rom, const LevelHeader& header, PatternTables& tables);

// The text a name byte appends to its line (empty for bytes that append nothing).
std::string NameByteText(int byte);
