#include "tools/CartridgeBuilder.h"

uint8_t SmallCartridgeCell(int x, int y) {
    if (y == 5) return 2;                  // ground
    if (y == 4 && x % 4 == 1) return 1;    // a brick here and there
    if (y == 2 && x % 5 == 3) return 3;    // floating stones
    return 0;                              // sky
}

uint8_t SmallSquarePalette(int square) {
    static const uint8_t palettes[4] = {0x00, 0x55, 0xE4, 0xFF};
    return palettes[square & 3];
}

CartridgeBuilder SmallCartridge(int width, const std::vector<ObjectSpec>& level0Objects) {
    CartridgeBuilder builder;
    LevelSpec level;
    level.width = uint8_t(width);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < level.width; ++x) level.map.push_back(SmallCartridgeCell(x, y));
    level.squaresBank = 4;
    for (int s = 0; s < 4; ++s) {
        SquareDef def;
        def.fill(uint8_t(s));
        def[16] = SmallSquarePalette(s);
        level.squares.push_back(def);
    }
    level.palette = {0x21, 0x16, 0x27, 0x30, 0x1A, 0x2A, 0x0D, 0x00, 0x10, 0x20, 0x11, 0x21, 0x31};
    level.name = {0x54, 0x69, 0x6E, 0x79, 0xFF};  // "Tiny"
    level.tiles = {TileLoad{3, 0, {SolidTile(0), SolidTile(1), SolidTile(2), SolidTile(3)}}};
    const std::vector<ObjectSpec> placeholder = {ObjectSpec{1, 0, {}}};

    for (int n = 0; n < kLevelCount; ++n) {
        level.objects = n == 0 && !level0Objects.empty() ? level0Objects : placeholder;
        if (!builder.AddLevel(n, level)) return builder;
    }
    std::vector<Tile> sprites;
    for (int i = 0; i < 23; ++i) sprites.push_back(SolidTile(1 + i % 3));
    if (builder.AddSpriteTiles(sprites)) builder.Finish();
    return builder;
}

CartridgeBuilder DemoCartridge() { return {}; }
