/*
 * Builds game cartridges in memory through CartridgeBuilder: plain small ones, and a demo
 * cartridge with its own pictures, maps, names and objects. Pictures typed as rows of digits
 * become tiles, tile numbers make up squares, and square numbers make up maps. Maps and objects
 * come from a pseudo-random generator seeded with the level number, while one ObjectPlanner
 * follows the whole run of levels and shares out the object records. Levels go in first, then the
 * sprite tiles, then Finish. A failing step keeps Finish from running, and the caller learns of it
 * from the builder's error field.
 */
#include "tools/CartridgeBuilder.h"

#include <algorithm>
#include <initializer_list>
#include <map>

// Coordinates count squares, with row 0 at the top. In a level 12 wide the bricks fall at x = 1, 5
// and 9 and the stones at x = 3 and 8. The results 0-3 are the four squares that SmallLevel
// defines.
uint8_t SmallCartridgeCell(int x, int y) {
    if (y == 5) return 2;                  // ground
    if (y == 4 && x % 4 == 1) return 1;    // a brick here and there
    if (y == 2 && x % 5 == 3) return 3;    // floating stones
    return 0;                              // sky
}

// Each byte packs four 2-bit sub-palette numbers, one per quarter of the square. 0x55 gives all
// quarters 1 and 0xFF gives them 3, while 0xE4 is 3, 2, 1, 0 from the high bits down, so square 2
// shows a different sub-palette in each quarter.
uint8_t SmallSquarePalette(int square) {
    static const uint8_t palettes[4] = {0x00, 0x55, 0xE4, 0xFF};
    return palettes[square & 3];
}

LevelSpec SmallLevel(int width) {
    LevelSpec level;
    // The width is stored in a byte, and the loop below runs to the stored value, so the map has 6
    // * level.width cells even if the argument did not fit.
    level.width = uint8_t(width);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < level.width; ++x) level.map.push_back(SmallCartridgeCell(x, y));
    level.squaresBank = 4;
    for (int s = 0; s < 4; ++s) {
        SquareDef def;
        // The fill also reaches entry 16, the palette byte, so the palette has to be set after it.
        def.fill(uint8_t(s));
        def[16] = SmallSquarePalette(s);
        level.squares.push_back(def);
    }
    level.palette = {0x21, 0x16, 0x27, 0x30, 0x1A, 0x2A, 0x0D, 0x00, 0x10, 0x20, 0x11, 0x21, 0x31};
    level.name = {0x54, 0x69, 0x6E, 0x79, 0xFF};  // "Tiny"
    // The tiles load from number 0 up, so square s, made only of tile number s, shows
    // UniformTile(s).
    level.tiles = {TileLoad{3, 0, {UniformTile(0), UniformTile(1), UniformTile(2), UniformTile(3)}}};
    level.objects = {ObjectSpec{1, 0, {}}};
    return level;
}

CartridgeBuilder SmallCartridgeWith(const LevelSpec& level0, int width) {
    CartridgeBuilder builder;
    // On failure the unfinished builder goes back as it is, with its error for the caller to
    // check, as Build in DamagedCartridges.cpp does.
    if (!builder.AddLevel(0, level0)) return builder;
    // Only level 0 can differ; the levels after it all share this one valid spec, so an error
    // points to level0 or to the width.
    const LevelSpec level = SmallLevel(width);
    for (int n = 1; n < kCartridgeLevels; ++n) {
        if (!builder.AddLevel(n, level)) return builder;
    }
    std::vector<Tile> sprites;
    // 23 tiles, as many as DemoSpriteTiles makes. The values cycle through 1, 2, 3 and leave out
    // 0, which is transparent in sprites.
    for (int i = 0; i < 23; ++i) sprites.push_back(UniformTile(1 + i % 3));
    if (builder.AddSpriteTiles(sprites)) builder.Finish();
    return builder;
}

CartridgeBuilder SmallCartridge(int width, const std::vector<ObjectSpec>& level0Objects) {
    LevelSpec level0 = SmallLevel(width);
    // An empty list keeps the one object of SmallLevel, so this function cannot be used to ask for
    // a level 0 without objects.
    if (!level0Objects.empty()) level0.objects = level0Objects;
    return SmallCartridgeWith(level0, width);
}


// ---------------------------------------------------------------------------------------------
// The demo cartridge. Pictures are drawn as rows of colour values '0'-'3'; colour 0 is the
// level's shared background colour in squares and transparent in sprites.

namespace {

// One 8x8 tile from 8 rows of characters, starting at column `column` of each row.
Tile ArtTile(const char* const* rows, int column) {
    // Must start at zero, since the loop only ORs bits in. Bytes 0-7 hold the low bit of each
    // pixel and bytes 8-15 the high bit, with the leftmost pixel in bit 7.
    Tile tile{};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            // A '2' in row 1, column 3 sets 0x80 >> 3 = 0x10 in byte 9 only; a '3' there would set
            // the same bit in byte 1 as well.
            const int v = rows[r][column + c] - '0';
            if (v & 1) tile[size_t(r)] |= uint8_t(0x80 >> c);
            if (v & 2) tile[size_t(r + 8)] |= uint8_t(0x80 >> c);
        }
    return tile;
}

// A picture of `rows` rows of 8 * columns characters, as tiles row by row.
void AddArt(std::vector<Tile>& tiles, std::initializer_list<const char*> art, int columns) {
    // Only the pointers are copied, which is enough because the string literals outlive the call.
    const std::vector<const char*> rows(art);
    // Works in bands of 8 rows, and a last band with fewer rows is dropped. A 16x16 picture with
    // columns = 2 gives top left, top right, bottom left, bottom right, the order in which the
    // numbers of stone and cloud tiles are listed.
    for (size_t top = 0; top + 8 <= rows.size(); top += 8)
        for (int c = 0; c < columns; ++c) tiles.push_back(ArtTile(rows.data() + top, 8 * c));
}

// Background tiles; the numbers name them in the square definitions below.
enum : uint8_t {
    // Each value is an index into the list from BackgroundTiles, so this order and the order of
    // the AddArt calls there must change together.
    kSky, kBrick, kGrass, kDirt, kWaterTop, kWater, kStoneTL, kStoneTR, kStoneBL, kStoneBR,
    kCloudTL, kCloudTR, kCloudBL, kCloudBR, kBushL, kBushR, kPlank, kWindow, kStar, kSand, kSpikes,
    kBackgroundTileCount
};

// A picture's place here fixes its tile number. Inserting one in the middle shifts all the numbers
// after it, and also moves the point kCloudTL at which DemoCartridge cuts the list in two.
std::vector<Tile> BackgroundTiles() {
    std::vector<Tile> t;
    AddArt(t, {"00000000", "00000000", "00000000", "00000000",
               "00000000", "00000000", "00000000", "00000000"}, 1);
    // Bricks: red (1) with a dark lower edge (2) in light mortar (3).
    AddArt(t, {"33333333", "11113111", "11113111", "22223222",
               "33333333", "31111111", "31111111", "32222222"}, 1);
    // Grass (1) over earth (2) with pebbles (3).
    AddArt(t, {"00100010", "01110111", "11111111", "11111111",
               "12111211", "22222222", "23222232", "22222222"}, 1);
    // Plain earth uses the same values as the lower part of the grass tile, so the two join
    // without a seam of colour when stacked in sGround.
    AddArt(t, {"22222222", "22322222", "22222232", "22222222",
               "23222222", "22222322", "22222222", "22232222"}, 1);
    // Water: a crest of foam (3) on the surface, ripples (2) below.
    AddArt(t, {"00033000", "00311300", "33111133", "11111111",
               "11121111", "11111111", "12111112", "11111111"}, 1);
    AddArt(t, {"11111111", "11111211", "11111111", "21111111",
               "11111111", "11112111", "11111111", "11111111"}, 1);
    // A 16x16 stone block: lit edges (3), face (2), shadowed edges (1).
    AddArt(t, {"3333333333333331", "3222222222222221", "3222222222222221", "3222221222122221",
               "3222222222222221", "3221222222222221", "3222222222221221", "3222222222222221",
               "3222222222222221", "3222222221222221", "3222122222222221", "3222222222222221",
               "3222222222222121", "3222222222222221", "3222222222222221", "3111111111111111"}, 2);
    // A 16x16 cloud: white (3) with a grey underside (2).
    AddArt(t, {"0000000000000000", "0000033333300000", "0003333333333000", "0033333333333300",
               "0333333333333330", "0333333333333330", "3333333333333333", "3333333333333333",
               "3333333333333333", "3333333333333333", "2333333333333332", "2233333333333322",
               "0222333333332220", "0002222222222000", "0000000000000000", "0000000000000000"}, 2);
    // A bush (1) with leaves catching the light (3).
    AddArt(t, {"0000000000000000", "0001110000111000", "0011131001131100", "0111311111111110",
               "0111111111111310", "1113111111111111", "1111111111131111", "1111111111111111"}, 2);
    // A plank (2, grain 3) with a green shadow (1) below.
    AddArt(t, {"33333333", "23222232", "22222222", "22322222",
               "22222322", "22222222", "12222221", "11111111"}, 1);
    // A dark window (2) framed in brick (1).
    AddArt(t, {"33333333", "31222213", "12222221", "12222221",
               "12222221", "12222221", "12222221", "11111111"}, 1);
    AddArt(t, {"00000000", "00000000", "00030000", "00333000",
               "00030000", "00000000", "00000000", "00000000"}, 1);
    // Sand is nearly all value 3. As sSand uses sub-palette 0, its main colour is entry 3 of the
    // level palette, which the per-level grass colour does not touch.
    AddArt(t, {"33333333", "33323333", "33333332", "33333333",
               "32333333", "33333233", "33333333", "33233333"}, 1);
    AddArt(t, {"00000000", "03000300", "03000300", "33303330",
               "32303230", "32233223", "22222222", "11111111"}, 1);
    return t;
}

// Square numbers; every level offers at least squares 0-26 except level 16 (0-1).
enum : uint8_t {
    // These values index the list from DemoSquares and are what DemoMap writes into its cells.
    // sSky must stay 0 and sGround 1, because level 16 is built from those two alone.
    sSky, sGround, sEarth, sBricks, sStones, sWaterTop, sWater, sCloud, sBigCloud, sBush,
    sPlank, sBrickLedge, sWindowWall, sBattlement, sPillar, sStars, sSand, sBeach, sSpikes,
    sLedgeLeft, sLedgeRight, sStoneLedge, sGreyBricks, sFall, sRockyEarth, sLowPlank, sMossyBricks,
    kMeaningfulSquares
};

// Palette byte from the sub-palettes of the four quarters.
constexpr uint8_t Quarters(int topLeft, int topRight, int bottomLeft, int bottomRight) {
    // Each argument must be 0-3, as a larger one would spill into the next quarter's bits.
    // Quarters(0, 3, 3, 0) gives 3 << 2 | 3 << 4 = 0x3C.
    return uint8_t(topLeft | topRight << 2 | bottomLeft << 4 | bottomRight << 6);
}

// Takes the tiles row by row from the top. The rows must hold 16 tiles in total: with fewer, the
// rest stay 0, which is kSky, and a 17th would land in the palette byte.
SquareDef Square(std::initializer_list<std::initializer_list<uint8_t>> rows, uint8_t palette) {
    SquareDef def{};
    size_t i = 0;
    for (const auto& row : rows)
        for (uint8_t tile : row) def[i++] = tile;
    def[16] = palette;
    return def;
}

// Sub-palettes: 0 grass and earth, 1 bricks, 2 water, 3 stone and clouds.
std::vector<SquareDef> DemoSquares() {
    const uint8_t S = kSky;
    // Sized up front so each square can be assigned by its name, in any order; the recoloured
    // copies are appended after these.
    std::vector<SquareDef> s(kMeaningfulSquares);
    s[sSky] = Square({{S, S, S, S}, {S, S, S, S}, {S, S, S, S}, {S, S, S, S}}, 0);
    s[sGround] = Square({{kGrass, kGrass, kGrass, kGrass}, {kDirt, kDirt, kDirt, kDirt},
                         {kDirt, kDirt, kDirt, kDirt}, {kDirt, kDirt, kDirt, kDirt}}, 0);
    s[sEarth] = Square({{kDirt, kDirt, kDirt, kDirt}, {kDirt, kDirt, kDirt, kDirt},
                        {kDirt, kDirt, kDirt, kDirt}, {kDirt, kDirt, kDirt, kDirt}}, 0);
    s[sBricks] = Square({{kBrick, kBrick, kBrick, kBrick}, {kBrick, kBrick, kBrick, kBrick},
                         {kBrick, kBrick, kBrick, kBrick}, {kBrick, kBrick, kBrick, kBrick}}, Quarters(1, 1, 1, 1));
    s[sStones] = Square({{kStoneTL, kStoneTR, kStoneTL, kStoneTR}, {kStoneBL, kStoneBR, kStoneBL, kStoneBR},
                         {kStoneTL, kStoneTR, kStoneTL, kStoneTR}, {kStoneBL, kStoneBR, kStoneBL, kStoneBR}},
                        Quarters(3, 3, 3, 3));
    s[sWaterTop] = Square({{kWaterTop, kWaterTop, kWaterTop, kWaterTop}, {kWater, kWater, kWater, kWater},
                           {kWater, kWater, kWater, kWater}, {kWater, kWater, kWater, kWater}}, Quarters(2, 2, 2, 2));
    s[sWater] = Square({{kWater, kWater, kWater, kWater}, {kWater, kWater, kWater, kWater},
                        {kWater, kWater, kWater, kWater}, {kWater, kWater, kWater, kWater}}, Quarters(2, 2, 2, 2));
    s[sCloud] = Square({{S, S, S, S}, {S, kCloudTL, kCloudTR, S}, {S, kCloudBL, kCloudBR, S}, {S, S, S, S}},
                       Quarters(3, 3, 3, 3));
    s[sBigCloud] = Square({{kCloudTL, kCloudTR, kCloudTL, kCloudTR}, {kCloudBL, kCloudBR, kCloudBL, kCloudBR},
                           {S, S, S, S}, {S, S, S, S}}, Quarters(3, 3, 3, 3));
    s[sBush] = Square({{S, S, S, S}, {S, S, S, S}, {S, S, S, S}, {kBushL, kBushR, kBushL, kBushR}}, 0);
    s[sPlank] = Square({{kPlank, kPlank, kPlank, kPlank}, {S, S, S, S}, {S, S, S, S}, {S, S, S, S}}, 0);
    s[sBrickLedge] = Square({{kBrick, kBrick, kBrick, kBrick}, {kBrick, kBrick, kBrick, kBrick},
                             {S, S, S, S}, {S, S, S, S}}, Quarters(1, 1, 0, 0));
    s[sWindowWall] = Square({{kBrick, kBrick, kBrick, kBrick}, {kBrick, kWindow, kWindow, kBrick},
                             {kBrick, kWindow, kWindow, kBrick}, {kBrick, kBrick, kBrick, kBrick}},
                            Quarters(1, 1, 1, 1));
    // The gaps between the merlons are kSky tiles, so they show the background colour whatever
    // sub-palette the quarter has.
    s[sBattlement] = Square({{kBrick, S, kBrick, S}, {kBrick, kBrick, kBrick, kBrick},
                             {kBrick, kBrick, kBrick, kBrick}, {kBrick, kBrick, kBrick, kBrick}},
                            Quarters(1, 1, 1, 1));
    s[sPillar] = Square({{S, kStoneTL, kStoneTR, S}, {S, kStoneBL, kStoneBR, S},
                         {S, kStoneTL, kStoneTR, S}, {S, kStoneBL, kStoneBR, S}}, Quarters(3, 3, 3, 3));
    s[sStars] = Square({{S, S, S, S}, {S, kStar, S, S}, {S, S, S, kStar}, {kStar, S, S, S}}, Quarters(3, 3, 3, 3));
    s[sSand] = Square({{kSand, kSand, kSand, kSand}, {kSand, kSand, kSand, kSand},
                       {kSand, kSand, kSand, kSand}, {kSand, kSand, kSand, kSand}}, 0);
    // A sub-palette covers a quarter of 2x2 tiles, so water and sand can meet only at the middle
    // of the square if each is to keep its own colours.
    s[sBeach] = Square({{kWaterTop, kWaterTop, kWaterTop, kWaterTop}, {kWater, kWater, kWater, kWater},
                        {kSand, kSand, kSand, kSand}, {kSand, kSand, kSand, kSand}}, Quarters(2, 2, 0, 0));
    s[sSpikes] = Square({{S, S, S, S}, {kSpikes, kSpikes, kSpikes, kSpikes}, {kDirt, kDirt, kDirt, kDirt},
                         {kDirt, kDirt, kDirt, kDirt}}, Quarters(3, 3, 0, 0));
    // The empty column is on the left, so this square is the bank at the right end of a pool;
    // sLedgeRight is its mirror for the left end. DemoMap places them in that sense.
    s[sLedgeLeft] = Square({{S, kGrass, kGrass, kGrass}, {S, kDirt, kDirt, kDirt},
                            {S, kDirt, kDirt, kDirt}, {S, kDirt, kDirt, kDirt}}, 0);
    s[sLedgeRight] = Square({{kGrass, kGrass, kGrass, S}, {kDirt, kDirt, kDirt, S},
                             {kDirt, kDirt, kDirt, S}, {kDirt, kDirt, kDirt, S}}, 0);
    s[sStoneLedge] = Square({{kStoneTL, kStoneTR, kStoneTL, kStoneTR}, {kStoneBL, kStoneBR, kStoneBL, kStoneBR},
                             {S, S, S, S}, {S, S, S, S}}, Quarters(3, 3, 3, 3));
    // Copies the tiles of sBricks and changes only the palette byte, so it has to come after
    // sBricks is filled in.
    s[sGreyBricks] = s[sBricks];
    s[sGreyBricks][16] = Quarters(3, 3, 3, 3);
    s[sFall] = Square({{S, kWater, kWater, S}, {S, kWater, kWater, S}, {S, kWater, kWater, S}, {S, kWater, kWater, S}},
                      Quarters(2, 2, 2, 2));
    s[sRockyEarth] = Square({{kDirt, kDirt, kStoneTL, kStoneTR}, {kDirt, kDirt, kStoneBL, kStoneBR},
                             {kStoneTL, kStoneTR, kDirt, kDirt}, {kStoneBL, kStoneBR, kDirt, kDirt}},
                            Quarters(0, 3, 3, 0));
    s[sLowPlank] = Square({{S, S, S, S}, {S, S, S, S}, {kPlank, kPlank, kPlank, kPlank}, {S, S, S, S}}, 0);
    // The second row is brick too, but it shares the upper quarters with the grass. Drawn in
    // sub-palette 0, its value 1 takes the grass colour, and that gives the mossy look.
    s[sMossyBricks] = Square({{kGrass, kGrass, kGrass, kGrass}, {kBrick, kBrick, kBrick, kBrick},
                              {kBrick, kBrick, kBrick, kBrick}, {kBrick, kBrick, kBrick, kBrick}},
                             Quarters(0, 0, 1, 1));
    // The picker offers up to 252 squares: the rest repeat squares 1-26 in other colourings.
    for (int n = kMeaningfulSquares; n < 252; ++n) {
        // Square 0 is left out of the cycle: n = 27 copies square 1, n = 52 copies square 26, and
        // n = 53 starts again at 1. A copy is taken because push_back may move the vector's
        // storage.
        SquareDef def = s[size_t(1 + (n - kMeaningfulSquares) % (kMeaningfulSquares - 1))];
        // The factor runs 1, 2, 3 over successive rounds of 26, so the mask is 0x55, 0xAA or 0xFF
        // and never 0: every quarter changes its sub-palette. With 0x55, sub-palette 0 becomes 1
        // and 2 becomes 3. From n = 105 the three masks come round again.
        def[16] ^= uint8_t(0x55 * (1 + (n - kMeaningfulSquares) / (kMeaningfulSquares - 1) % 3));
        s.push_back(def);
    }
    return s;
}

// As with the background, the order fixes the tile numbers given in the comments. A 16x16 picture
// takes four tiles, a 16x8 one two and the drop one, 23 in all.
std::vector<Tile> DemoSpriteTiles() {
    std::vector<Tile> t;
    // Spider (0-3), hanging from its thread.
    AddArt(t, {"0000000110000000", "0000000110000000", "0000011111100000", "1000122222210001",
               "0100122332210010", "0011122222211100", "0000112222110000", "0111112222111110",
               "1000112222110001", "0001122222211000", "0010122222210100", "0100012222100010",
               "0100001111000010", "1000010000100001", "0000100000010000", "0000000000000000"}, 2);
    // Bird with its wings down (4-5, unused by the editor), then up (6-7).
    AddArt(t, {"0000000000000000", "0000000000000000", "0000000000002200", "0000022222222320",
               "0001222222222211", "0011122222222000", "0110001111100000", "1100000000000000"}, 2);
    AddArt(t, {"1100000000000000", "0110000000000000", "0011100000002200", "0001111100022320",
               "0000222222222211", "0000022222222000", "0000001111100000", "0000000000000000"}, 2);
    // Ant (8-9), facing right.
    AddArt(t, {"0000000000000000", "0000000000001010", "0000000000000110", "0011100111001110",
               "0122210222101321", "0011100111001110", "0101010010100100", "1010101001010010"}, 2);
    // Drop (10).
    AddArt(t, {"00010000", "00010000", "00121000", "00121000", "01223100", "12222310", "12222210", "01111100"}, 1);
    // Apple (11-14): large even areas, so it packs small.
    AddArt(t, {"0000000110000000", "0000000100000000", "0000000100000000", "0002222122220000",
               "0022222222222000", "0223322222222200", "0233222222222200", "0222222222222200",
               "0222222222222200", "0222222222222200", "0222222222222200", "0222222222222200",
               "0022222222222000", "0002222222220000", "0000222022200000", "0000000000000000"}, 2);
    // Cherries (15-18).
    AddArt(t, {"0000000000001100", "0000000000011000", "0000000000110000", "0000000001010000",
               "0000000010010000", "0000000100001000", "0000001000001000", "0000010000000100",
               "0002210000022100", "0022222000222220", "0223222002322220", "0232222002322220",
               "0222222002222220", "0222222000222220", "0022220000022200", "0000000000000000"}, 2);
    // Crystal (19-22).
    AddArt(t, {"0000000110000000", "0000001331000000", "0000013323100000", "0000133222310000",
               "0001332222231000", "0013322222223100", "0133222222222310", "1332222222222231",
               "1322222222222221", "0132222222222210", "0013222222222100", "0001322222221000",
               "0000132222210000", "0000013222100000", "0000001221000000", "0000000110000000"}, 2);
    return t;
}

// The same seed gives the same sequence, so a level comes out alike on each build. Adding,
// removing or moving a draw changes everything drawn after it from the same generator.
struct Random {
    uint32_t state;
    int Next(int lo, int hi) {  // lo..hi inclusive
        // Unsigned arithmetic, so the overflow simply wraps modulo 2^32.
        state = state * 1664525u + 1013904223u;
        // The low 8 bits are dropped because in a generator of this type they repeat after short
        // periods. hi must not be below lo; with hi = lo - 1 the division would be by zero.
        return lo + int((state >> 8) % uint32_t(hi - lo + 1));
    }
    // Uses up one draw whatever the answer, and OneIn(1) is true.
    bool OneIn(int n) { return Next(1, n) == 1; }
};

// A theme selects the palette and, in DemoMap, the building materials. Meadow, Dusk and Snow have
// no branch of their own there and differ from one another only in colour.
enum class Theme { Meadow, Dusk, Night, Cave, Snow, Desert, Castle, Sea };

struct DemoLevel {
    const char* name;  // '|' breaks the line
    // In squares of 32 pixels. 255 is the most the byte can hold, and makes a level 8160 pixels
    // wide.
    uint8_t width;
    Theme theme;
};

// The position is the level number, which seeds the map and the objects and picks the colours, so
// moving a row changes how that level looks. Levels 5, 16 and 30 are also singled out by number
// elsewhere; 5 and 30 need the room for their many objects.
const DemoLevel kDemoLevels[kCartridgeLevels] = {
    {"Green Hills", 24, Theme::Meadow},        {"Sky Steps", 32, Theme::Meadow},
    {"Brick Lane", 40, Theme::Castle},         {"Short Path", 12, Theme::Meadow},
    {"River Crossing", 48, Theme::Sea},        {"The Fruit Harvest", 64, Theme::Meadow},
    {"Sunset Slopes", 40, Theme::Dusk},        {"The Castle Gate", 36, Theme::Castle},
    {"Tiny Nook", 11, Theme::Cave},            {"Stone Arches", 40, Theme::Castle},
    {"Cave Of Echoes", 56, Theme::Cave},       {"Crystal Caverns", 40, Theme::Cave},
    {"Starry Night", 28, Theme::Night},        {"Lake Shore", 44, Theme::Sea},
    {"Sunny Beach", 40, Theme::Sea},           {"Frozen Peaks", 52, Theme::Snow},
    {"Secret Place", 8, Theme::Meadow},        {"The Silky Nest", 40, Theme::Cave},
    {"Ant Hill", 60, Theme::Desert},           {"Eagle Cliffs", 40, Theme::Dusk},
    {"The Long|Journey", 255, Theme::Meadow},  {"Apple Valley", 40, Theme::Meadow},
    {"Cherry Lane", 36, Theme::Dusk},          {"Falling Drops", 44, Theme::Cave},
    {"High Spires", 40, Theme::Castle},        {"Castle Keep", 48, Theme::Castle},
    {"Royal Hall", 40, Theme::Castle},         {"Iron Gate", 32, Theme::Night},
    {"Misty Falls", 40, Theme::Sea},           {"Across|The|Ocean", 200, Theme::Sea},
    {"Treasure Trove", 72, Theme::Cave},       {"Sky Path", 40, Theme::Meadow},
    {"Quiet Corner", 20, Theme::Night},        {"Stony Pass", 40, Theme::Desert},
    {"Pine Forest", 44, Theme::Snow},          {"Foggy Vale", 40, Theme::Dusk},
    {"Blue Lagoon", 38, Theme::Sea},           {"Hilltop", 40, Theme::Meadow},
    {"Tight Squeeze", 16, Theme::Cave},        {"Sunlit Coast", 40, Theme::Desert},
    {"Ancient Ruins", 46, Theme::Castle},      {"Beneath The Arch", 40, Theme::Night},
    {"Ice Cave", 34, Theme::Snow},             {"Nightfall", 40, Theme::Dusk},
    {"Rainy Skies", 50, Theme::Night},         {"Broken Keep", 40, Theme::Castle},
    {"Final Ascent", 42, Theme::Snow},         {"Sky Fortress", 40, Theme::Castle},
    {"Last Stop", 30, Theme::Desert},          {"The Last|Castle", 60, Theme::Castle},
};

// The two levels whose object runs reach the editor's limit of 34 entries.
constexpr int kCrowdedLevels[] = {5, 30};

// Entry 0 is the shared background colour, followed by three colours for each of sub-palettes 0 to
// 3. Colour value v of sub-palette p is therefore entry 3 * p + v: brick red, value 1 of
// sub-palette 1, is entry 4.
std::array<uint8_t, 13> ThemePalette(Theme theme, int n) {
    std::array<uint8_t, 13> p{};
    switch (theme) {
        case Theme::Meadow: p = {0x21, 0x1A, 0x18, 0x08, 0x16, 0x06, 0x30, 0x11, 0x21, 0x30, 0x00, 0x10, 0x30}; break;
        case Theme::Dusk:   p = {0x27, 0x09, 0x07, 0x17, 0x06, 0x0F, 0x17, 0x01, 0x11, 0x21, 0x07, 0x17, 0x37}; break;
        case Theme::Night:  p = {0x0F, 0x0A, 0x08, 0x18, 0x05, 0x0F, 0x00, 0x01, 0x02, 0x11, 0x00, 0x10, 0x30}; break;
        case Theme::Cave:   p = {0x0D, 0x0B, 0x08, 0x18, 0x07, 0x0F, 0x17, 0x0C, 0x1C, 0x2C, 0x00, 0x10, 0x20}; break;
        case Theme::Snow:   p = {0x31, 0x30, 0x10, 0x20, 0x12, 0x02, 0x30, 0x1C, 0x2C, 0x30, 0x10, 0x00, 0x30}; break;
        case Theme::Desert: p = {0x37, 0x1A, 0x27, 0x38, 0x17, 0x07, 0x38, 0x1C, 0x2C, 0x30, 0x18, 0x28, 0x38}; break;
        case Theme::Castle: p = {0x22, 0x19, 0x17, 0x27, 0x00, 0x0F, 0x10, 0x11, 0x21, 0x30, 0x00, 0x10, 0x30}; break;
        case Theme::Sea:    p = {0x2C, 0x1A, 0x17, 0x27, 0x16, 0x06, 0x30, 0x01, 0x11, 0x31, 0x00, 0x10, 0x30}; break;
    }
    // Every level its own colouring: the bricks and the grass change with the level number.
    static const uint8_t bricks[] = {0x16, 0x06, 0x17, 0x07, 0x15, 0x05, 0x18, 0x08, 0x26, 0x13};
    static const uint8_t grass[] = {0x1A, 0x2A, 0x19, 0x29, 0x0A, 0x1B, 0x09, 0x2B};
    // Overwrites entry 4 in every theme, so changing that entry in the rows above has no effect;
    // the same goes for entry 1 except in Snow.
    p[4] = bricks[n % 10];
    // The n / 10 keeps levels 40 apart from matching. Levels 0 and 40 share a brick colour, and 40
    // % 8 is 0 as well, but (4 + 40) % 8 picks grass[4] for level 40.
    if (theme != Theme::Snow) p[1] = grass[(n / 10 + n) % 8];
    return p;
}

// The map: 6 rows of `width` squares, ground at the bottom, platforms and walls above.
std::vector<uint8_t> DemoMap(int n, int width, Theme theme) {
    // Seeded from the level number alone, so a change to one level's width or theme leaves the
    // other maps as they were.
    Random random{uint32_t(n) * 7919u + 17u};
    std::vector<uint8_t> map(size_t(width) * 6, sSky);
    // Cells are stored row by row: in a level 24 wide, (3, 5) is cell 123. Nothing checks the
    // range, so each loop below has to keep x under width and y under 6.
    auto at = [&](int x, int y) -> uint8_t& { return map[size_t(x + y * width)]; };

    // Returns before the general code, which would place squares with higher numbers. The ledge at
    // x = 3 and 4 needs a width of at least 5; the level is 8 wide.
    if (n == 16) {  // this level offers squares 0 and 1 only
        for (int x = 0; x < width; ++x) at(x, 5) = sGround;
        at(3, 3) = at(4, 3) = sGround;
        return map;
    }
    const bool indoor = theme == Theme::Cave;
    const bool castle = theme == Theme::Castle;
    const bool sea = theme == Theme::Sea;

    // Sky: clouds by day, stars by night, a rocky ceiling in caves.
    for (int x = 0; x < width; ++x) {
        if (indoor) {
            at(x, 0) = random.OneIn(4) ? sGreyBricks : sStones;
            // Falls and pillars hang from the ceiling row, which is filled without gaps just
            // before.
            if (random.OneIn(6)) at(x, 1) = random.OneIn(3) ? sFall : sPillar;
        } else if (theme == Theme::Night) {
            // Stars may land in row 2, where a platform can later replace them. The sky is drawn
            // first for this reason: later passes simply write over it.
            if (random.OneIn(3)) at(x, random.Next(0, 2)) = sStars;
        } else if (random.OneIn(7)) {
            at(x, random.Next(0, 1)) = random.OneIn(2) ? sCloud : sBigCloud;
        }
    }

    // Ground in stretches; the first and last three columns are always plain ground.
    const bool desert = theme == Theme::Desert;
    // The usual bottom square. Sea levels have no case here and get sGround, like the open-air
    // themes.
    const uint8_t plain = desert ? sSand : indoor ? sRockyEarth : castle ? sStones : sGround;
    int x = 0;
    while (x < width) {
        // At least 1, since x < width. Only the last stretch can be cut short, and such a stretch
        // counts as an edge below.
        const int length = std::min(width - x, random.Next(2, 6));
        // One column inside the margin makes the whole stretch plain. With width 12, a stretch
        // from x = 5 of length 4 ends before column 9 and may vary; with length 5 it is plain.
        const bool edge = x < 3 || x + length > width - 3;
        // 0, 4 and 5 all fall to the default case, so half of the inner stretches are plain on
        // average. Edge stretches take no draw for the kind.
        const int kind = edge ? 0 : random.Next(0, 5);
        // x moves on here together with i, which is what brings the outer loop to its end.
        for (int i = 0; i < length; ++i, ++x) {
            switch (kind) {
                case 1:  // raised ground
                    at(x, 4) = castle ? sBricks : plain == sSand ? sSand : sGround;
                    at(x, 5) = castle ? sBricks : plain == sSand ? sSand : sEarth;
                    break;
                case 2:  // water, or spikes underground
                    if (indoor) {
                        at(x, 5) = sSpikes;
                    } else if (sea || castle || desert) {
                        at(x, 4) = sWaterTop;
                        at(x, 5) = sWater;
                    } else {
                        // The two banks take the first and last column and water fills what lies
                        // between. A stretch of this kind is never cut to 1 column, but at length
                        // 2 the banks meet with no water square.
                        at(x, 5) = i == 0 ? sLedgeRight : i == length - 1 ? sLedgeLeft : sWaterTop;
                    }
                    break;
                case 3:  // something standing on the ground
                    if (castle || indoor || sea) {
                        // These themes vary the bottom square instead of planting a bush. In a
                        // castle the result equals plain ground.
                        at(x, 5) = castle ? sStones : indoor ? sEarth : sBeach;
                    } else {
                        at(x, 5) = plain;
                        at(x, 4) = sBush;
                    }
                    break;
                default:
                    at(x, 5) = plain;
            }
        }
    }

    // Platforms and walls above the ground.
    for (int px = 3; px + 4 < width; px += random.Next(4, 9)) {
        const int length = random.Next(1, 4);
        const int row = random.Next(2, 3);
        const int kind = random.Next(0, 4);
        for (int i = 0; i < length; ++i) {
            // Kinds 0 and 4 keep the plank, so a wall of kind 4 comes with planks starting from
            // the same column.
            uint8_t square = sPlank;
            if (kind == 1) square = castle ? sBrickLedge : sStoneLedge;
            if (kind == 2) square = sLowPlank;
            if (kind == 3) square = castle ? sMossyBricks : indoor ? sGreyBricks : sBrickLedge;
            at(px + i, row) = square;
        }
        if (kind == 4) {  // a wall standing on the ground
            const uint8_t wall = castle ? sWindowWall : indoor ? sGreyBricks : sBricks;
            // Written after the platform, so the wall wins where they cross. It ends at row 4 and
            // may replace a bush or water surface there; row 5 is left alone.
            for (int y = random.Next(2, 3); y < 5; ++y) at(px, y) = wall;
            if (castle) at(px, 1) = sBattlement;
        }
    }
    return map;
}

// Hands out parameter-table indexes per kind; when a table is full, an object shares a record
// placed earlier whose extent fits the level.
class ObjectPlanner {
public:
    // The most records each table takes, keyed by object code. A code not entered here reads as
    // capacity 0 and would make Add fail, which is why codes without a kind never go through Add.
    ObjectPlanner() {
        capacity_[0] = 59;   // Spider, up to the Apple table
        capacity_[2] = 40;   // Apple
        capacity_[3] = 39;   // Cherry
        capacity_[5] = 38;   // Drop
        capacity_[8] = 47;   // Bird
        capacity_[6] = 60;   // Ant
        // The index is a byte, so 256 is every index it can express.
        capacity_[12] = 256; // Crystal
    }

    // `right` is the largest x the record reaches.
    void Add(std::vector<ObjectSpec>& run, uint8_t code, std::vector<uint8_t> record, int right, int levelRight) {
        std::vector<Placed>& placed = placed_[code];
        // While there is room, the next index equals the number of records placed so far, so
        // indexes run from 0 without gaps. The count runs on across levels, which ties the
        // numbering to the order in which levels are planned.
        if (int(placed.size()) < capacity_[code]) {
            run.push_back({code, uint8_t(placed.size()), std::move(record)});
            placed.push_back({uint8_t(placed.size()), right});
            return;
        }
        // The object's own record is dropped here and it takes the position and range of the first
        // earlier one that fits. The 50 levels ask for 54 birds, 3 in each crowded level and 1 in
        // the others, but the table takes 47: levels 43 to 49 share level 0's bird, which ends at
        // 748 at most.
        for (const Placed& p : placed)
            if (p.right <= levelRight) {
                run.push_back({code, p.index, {}});
                return;
            }
        // The object is left out and planning goes on; DemoCartridge looks at the flag once all
        // levels are done.
        failed = true;
    }

    bool failed = false;  // an object found neither a free index nor a record it could share

private:
    struct Placed {
        uint8_t index;
        int right;
    };
    std::map<int, int> capacity_;
    std::map<int, std::vector<Placed>> placed_;
};

// Low byte first: 300 becomes 0x2C, 0x01. The largest position, 8160, fits easily.
std::vector<uint8_t> Word(int x) { return {uint8_t(x & 0xFF), uint8_t(x >> 8)}; }
// Takes a by value, so it can extend its own copy and calls can be nested.
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Objects inside the level: items x 0..W-8, y 8..184; ranges within the level and at least
// 10 pixels high or 20 pixels wide. `shape` picks short, long, tall, flat or whole-level ranges.
void AddItem(ObjectPlanner& planner, std::vector<ObjectSpec>& run, uint8_t code, Random& random, int w) {
    // x + 16 is at most w - 4, so the record passes its own level's limit. y comes out between 16
    // and 152, and the record is three bytes: x as a word, then y.
    const int x = random.Next(4, w - 20);
    const int y = 16 + 32 * random.Next(0, 4) + random.Next(0, 8);
    planner.Add(run, code, Cat(Word(x), {uint8_t(y)}), x + 16, w);
}

void AddVertical(ObjectPlanner& planner, std::vector<ObjectSpec>& run, uint8_t code, int shape, Random& random, int w) {
    const bool spider = code == 0;
    // A spider's range ends 8 pixels higher than a drop's.
    const int lowest = spider ? 176 : 184;
    const int x = random.Next(8, w - 24);
    int top = 0, bottom = 0;
    // The smallest range is 10 pixels, the lower limit. In the last case top is at most 120 and
    // bottom at least 156, so the range cannot turn over.
    switch (shape % 4) {
        case 0: top = random.Next(0, 40); bottom = top + 10; break;                  // shortest
        case 1: top = 0; bottom = lowest; break;                                     // whole height
        case 2: top = random.Next(8, 60); bottom = top + random.Next(30, 80); break; // medium
        default: top = random.Next(60, 120); bottom = lowest - random.Next(0, 20); break;
    }
    planner.Add(run, code, Cat(Word(x), {uint8_t(top), uint8_t(bottom)}), x + 16, w);
}

void AddAnt(ObjectPlanner& planner, std::vector<ObjectSpec>& run, int shape, Random& random, int w) {
    int x1 = 0, x2 = 0;
    switch (shape % 4) {
        // Subtracting 40 leaves room for the 20-pixel range; x2 is at most w - 20.
        case 0: x1 = random.Next(0, w - 40); x2 = x1 + 20; break;                        // shortest
        case 1: x1 = 0; x2 = w; break;                                                   // the whole level
        // x1 is at most half the width, so even after clipping at w the range is far wider than
        // the 20-pixel minimum in the narrowest level, 256 pixels.
        case 2: x1 = random.Next(0, w / 2); x2 = std::min(w, x1 + random.Next(40, 160)); break;
        default: x1 = random.Next(w / 3, w / 2); x2 = std::min(w, x1 + w / 3 + 20); break;
    }
    // Two ants in three, on average, walk at 152; the rest are at 56, 88 or 120.
    const int y = random.OneIn(3) ? 32 * random.Next(1, 3) + 24 : 152;
    planner.Add(run, 6, Cat(Cat(Word(x1), Word(x2)), {uint8_t(y)}), x2, w);
}

void AddBird(ObjectPlanner& planner, std::vector<ObjectSpec>& run, int shape, Random& random, int w) {
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // Five shapes here, against four for the other kinds. Each meets the size limit by height or
    // by width: case 1 is only 10 pixels high, case 0 only 20 wide. The subtractions from w need a
    // level of more than 100 pixels.
    switch (shape % 5) {
        case 0: x1 = random.Next(0, w - 40); x2 = x1 + 20; y1 = 10; y2 = 180; break;           // tall
        case 1: x1 = random.Next(0, w / 4); x2 = std::min(w, x1 + 300); y1 = random.Next(20, 60); y2 = y1 + 10; break;
        case 2: x1 = random.Next(0, w - 100); x2 = x1 + 96; y1 = random.Next(0, 40); y2 = y1 + 96; break;
        case 3: x1 = 0; x2 = w; y1 = 0; y2 = 192; break;                                      // the whole level
        default: x1 = random.Next(0, w - 80); x2 = x1 + random.Next(20, 70); y1 = random.Next(0, 100); y2 = y1 + random.Next(10, 60);
    }
    planner.Add(run, 8, Cat(Cat(Word(x1), Word(x2)), {uint8_t(y1), uint8_t(y2)}), x2, w);
}

std::vector<ObjectSpec> DemoObjects(ObjectPlanner& planner, int n, int width) {
    // A generator separate from the one in DemoMap, so changes to the terrain do not move the
    // objects.
    Random random{uint32_t(n) * 104729u + 3u};
    // Object positions are in pixels, at 32 to a square.
    const int w = width * 32;
    std::vector<ObjectSpec> run;
    if (std::find(std::begin(kCrowdedLevels), std::end(kCrowdedLevels), n) != std::end(kCrowdedLevels)) {
        // 34 entries: every kind several times, with codes without kind among them.
        static const uint8_t kindless[] = {1, 4, 7, 9, 10, 11, 13};
        for (int i = 0; i < 6; ++i) AddItem(planner, run, 12, random, w);
        for (int i = 0; i < 3; ++i) AddItem(planner, run, 2, random, w);
        for (int i = 0; i < 3; ++i) AddItem(planner, run, 3, random, w);
        for (int i = 0; i < 4; ++i) AddVertical(planner, run, 5, i, random, w);
        // i + 1 only rotates the order; the four spiders still get all four shapes.
        for (int i = 0; i < 4; ++i) AddVertical(planner, run, 0, i + 1, random, w);
        for (int i = 0; i < 4; ++i) AddAnt(planner, run, i, random, w);
        for (int i = 0; i < 3; ++i) AddBird(planner, run, i + n, random, w);
        // Pushed straight into the run, with any index and no record, since the planner has no
        // table for these codes.
        for (uint8_t code : kindless) run.push_back({code, uint8_t(random.Next(0, 255)), {}});
        // Mix the kinds through the run, so the table order is not grouped by kind.
        for (size_t i = run.size() - 1; i > 0; --i) std::swap(run[i], run[size_t(random.Next(0, int(i)))]);
        return run;
    }
    AddItem(planner, run, 12, random, w);
    AddItem(planner, run, n % 2 ? 3 : 2, random, w);
    // n / 2 lets each kind go through all four shapes. With n itself, the spiders of the even
    // levels would only ever get shapes 0 and 2.
    AddVertical(planner, run, n % 2 ? 5 : 0, n / 2, random, w);
    AddAnt(planner, run, n / 3 + n, random, w);
    AddBird(planner, run, n, random, w);
    // Sits after the two items. Level 9 gets code 1 (9 % 8 is 1) and level 13 gets code 9; n is
    // used as the index. Position 2 exists only because two items were added before.
    if (n % 4 == 1) run.insert(run.begin() + 2, ObjectSpec{uint8_t(n % 8 == 1 ? 1 : 9), uint8_t(n), {}});
    if (n % 4 == 3) AddItem(planner, run, 12, random, w);
    return run;
}

// name must not be null. "The Last|Castle" becomes 8 letters, 0xFE, 6 letters and 0xFF, 16 bytes
// in all; an empty name is the 0xFF alone.
std::vector<uint8_t> NameBytes(const char* name) {
    std::vector<uint8_t> bytes;
    for (const char* c = name; *c; ++c) bytes.push_back(*c == '|' ? 0xFE : uint8_t(*c));
    bytes.push_back(0xFF);
    return bytes;
}

}  // namespace

CartridgeBuilder DemoCartridge() {
    CartridgeBuilder builder;
    const std::vector<Tile> background = BackgroundTiles();
    // Tiles 0-9 go into the first part and 10-20 into the second. The second load starts at number
    // kCloudTL, so the tile numbers in the squares hold whichever way a level loads them.
    const std::vector<Tile> firstHalf(background.begin(), background.begin() + kCloudTL);
    const std::vector<Tile> secondHalf(background.begin() + kCloudTL, background.end());
    const std::vector<SquareDef> squares = DemoSquares();
    // Lives outside the loop because the parameter tables are common to all levels.
    ObjectPlanner planner;

    for (int n = 0; n < kCartridgeLevels; ++n) {
        const DemoLevel& demo = kDemoLevels[n];
        LevelSpec level;
        level.width = demo.width;
        level.map = DemoMap(n, demo.width, demo.theme);
        // Levels 0-24 keep their squares in bank 4, the later ones in bank 5.
        level.squaresBank = n < 25 ? 4 : 5;
        level.squares = squares;
        level.palette = ThemePalette(demo.theme, n);
        level.name = NameBytes(demo.name);
        // Most levels load their tiles in two parts from banks 3 and 5, some in one piece.
        if (n % 5 == 4)
            level.tiles = {TileLoad{3, 0, background}};
        else
            level.tiles = {TileLoad{3, 0, firstHalf}, TileLoad{5, kCloudTL, secondHalf}};
        level.objects = DemoObjects(planner, n, demo.width);
        // Stops at the first level that does not go in and returns the unfinished builder.
        if (!builder.AddLevel(n, level)) return builder;
    }
    // A full table does not stop the loop, so it is checked here, before Finish. The planner knows
    // nothing of the builder, so the error text is set by hand.
    if (planner.failed) {
        builder.error = "a parameter table ran out of records";
        return builder;
    }
    if (builder.AddSpriteTiles(DemoSpriteTiles())) builder.Finish();
    return builder;
}
