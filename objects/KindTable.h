// The game's object kinds, one row each: the kind code of the object table, the instance that
// carries out the kind's operations, its parameter table in bank 1 (record n at base + n * size)
// and the sprite tiles it draws, which every level load puts into the sprite table.
//
//   code  kind     base    size  sprite tiles (bank, packed at, first, count)
//   0     Spider   0x8ACE  4     7, 0x9670, 0, 4
//   2     Apple    0x8BBB  3     7, 0x9EF6, 11, 4
//   3     Cherry   0x8C33  3     7, 0x9F34, 15, 4
//   5     Drop     0x8CA8  5     7, 0x976E, 10, 1
//   6     Ant      0x8EAF  8     7, 0xA745, 8, 2
//   8     Bird     0x8D66  7     7, 0xAD1E, 4, 4 (draws the last two)
//   12    Crystal  0x908F  3     6, 0xBF91, 19, 4
// Every other code has no kind: its entries are neither drawn nor clickable.
#pragma once

#include <span>

#include "level/PatternTables.h"

class Enemy;

struct KindRow {
    int code;
    const Enemy* kind;
    const char* name;  // as the editor names the kind to the user
    unsigned base;
    int recordSize;
    SpriteLoad sprites;
};

std::span<const KindRow> ObjectKinds();
// The row of a kind code, or null for codes without a kind.
const KindRow* KindRowForCode(int code);
// The kind instance for a kind code, or null for codes without a kind.
const Enemy* KindForCode(int code);
// Every kind's sprite tiles, in table order.
std::span<const SpriteLoad> KindSpriteLoads();
