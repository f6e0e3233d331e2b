// The game's object kinds, one row each: the kind code of the object table, the instance that
// carries out the kind's operations, its parameter table in bank 1 (record n at base + n * size)
// and the sprite tiles it draws, which every level load puts into the sprite table. The numbers
// are the cartridge layout's (rom/CartridgeLayout.h); the Bird draws the last two of its tiles.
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
