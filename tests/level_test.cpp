// Level loading: header decoding, name text, palette, tile lists, the object search; and the
// level shown: its name, the map view and the picker.
#include <string>
#include <utility>
#include <vector>

#include "rom/CartridgeLayout.h"
#include "editor/EditorSession.h"
#include "level/LevelLoader.h"
#include "level/LevelState.h"
#include "level/PatternTables.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "tests/support/TestSupport.h"
#include "tools/CartridgeBuilder.h"
#include "widgets/TextFont.h"
#include "widgets/WidgetSet.h"

namespace {

// Installs small made-up cartridges, loads or shows their levels, and compares the document's
// state, the tile and palette tables and the painted pixels with what the plan should give. Most
// tests start from PlainLevel and change one thing. Loading goes in stages: the header with its
// object search, the name, the palette, the tiles, and last the clearing of the selected object. A
// damaged level stops it partway, and tests see where by values planted beforehand that later
// stages would overwrite. LoadLevel stops at the document, while ShowLevel also paints.
Tile NumberedTile(int n) {
    Tile tile{};
    // Tile 1 holds 7 to 22 and tile 2 holds 14 to 29. Two tiles differ at each index, and even
    // tile 0 is not blank, so a tile that is missing or in the wrong place shows.
    for (int i = 0; i < 16; ++i) tile[i] = uint8_t(n * 7 + i);
    return tile;
}

// The smallest level that loads without a report and still paints something. The tests change its
// parts before installing it.
LevelSpec PlainLevel(uint8_t width) {
    LevelSpec plan;
    plan.width = width;
    // One capital A, then the byte that ends the name.
    plan.name = {0x41, 0xFF};
    // One shared colour, then four groups of three. Loading spreads these 13 bytes over 16
    // entries.
    plan.palette = {0x0F, 0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0x31, 0x32, 0x33};
    plan.tiles = {TileLoad{3, 0, {NumberedTile(0), NumberedTile(1)}}};
    // Square 0 keeps the defaults. Square 1 uses tile 1 throughout, and its last byte, 0x55, is
    // four pairs of bits 01, which selects sub-palette 1 for each quarter.
    plan.squares = {SquareDef{}, SquareDef{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0x55}};
    // Levels here are six squares high, and the map is filled with square 1. A width of 0 gives an
    // empty map.
    plan.map.assign(size_t(width) * 6, 1);
    return plan;
}

class LevelLoadTest : public CoreTest {
protected:
    void InstallOne(const LevelSpec& plan) { Install({{0, plan}}); }

    // The header word of level n at the given offset, as the loader finds it (bank 1).
    unsigned HeaderWord(int n, int offset) {
        // Goes through the table of two-byte level pointers to the header, then reads a word in
        // it. Tests thus learn where the builder put things without fixing addresses.
        return unsigned(Rom().ReadWord(1, unsigned(Rom().ReadWord(1, layout::kLevelPointers + 2 * n)) + offset));
    }

    void ExpectOneBadRomReport() {
        // Guards the index on the next line. It ends just this helper, so the calling test runs
        // on.
        ASSERT_EQ(recordedMessages.size(), 1u);
        EXPECT_EQ(recordedMessages[0].first, "Error");
        EXPECT_FALSE(Doc().cart.usable);
    }

    // The screen as it looks after ClearScreen and drawing these lines at the name's place.
    std::vector<uint8_t> ScreenWithLines(const std::vector<std::string>& lines) {
        // This wipes the real screen, so a test must copy what it wants to compare before calling.
        Widgets().ClearScreen();
        // Lines are 16 pixels apart: the ninth, with i = 8, is drawn at y 148.
        for (size_t i = 0; i < lines.size(); ++i) View().font.Draw(Widgets().screen, lines[i].c_str(), 420, 20 + 16 * int(i));
        return SurfaceBytes(Screen());
    }
};

TEST(NameByteTextTest, MapsEveryClassOfByte) {
    // The cases sit on the edges of the ranges: 0x40 and 0x7B, just outside the letters and the
    // signs between them, give nothing, while 0x41 and 0x7A give letters. Digits give nothing
    // either.
    const std::pair<int, std::string> cases[] = {
        {0x41, "A"}, {0x5A, "Z"}, {0x5B, "["}, {0x60, "`"}, {0x61, "a"}, {0x7A, "z"},
        {0x64, "D"},  // small d shows as capital D
        {0x6D, ""},  {0x77, ""},   // small m and w append nothing
        {0x2C, ","}, {0x27, "'"}, {0x20, " "},
        {0x31, ""},  {0x40, ""},  {0x7B, ""}, {0xFC, ""}, {0x00, ""}, {0x1F, ""},
    };
    for (const auto& [byte, text] : cases) EXPECT_EQ(NameByteText(byte), text) << "byte " << byte;
}

TEST_F(LevelLoadTest, NameLinesAreDrawnAtTheNamePlace) {
    // A line may hold 51 bytes; this is the longest one accepted.
    std::vector<uint8_t> longLine(51, 0x61);
    longLine.push_back(0xFF);
    std::vector<uint8_t> nineLines;
    for (int i = 0; i < 9; ++i) nineLines.insert(nineLines.end(), {uint8_t(0x41 + i), 0xFE});
    // The last line break becomes 0xFD, which ends the name as 0xFF does. Left as a break, it
    // would open a tenth line.
    nineLines.back() = 0xFD;

    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<std::string> lines;
    };
    // Bytes without a letter vanish without a gap: "Level 12" keeps its space but loses the
    // digits. A break as the first byte leaves an empty first line, and the text moves down by
    // one.
    const Case cases[] = {
        {{0x64, 0x61, 0x6E, 0x67, 0x65, 0x72, 0xFF}, {"Danger"}},
        {{0x4D, 0x6D, 0x57, 0x77, 0xFE, 0x41, 0xFD}, {"MW", "A"}},
        {{0x4C, 0x65, 0x76, 0x65, 0x6C, 0x20, 0x31, 0x32, 0xFF}, {"Level "}},
        {{0xFE, 0x42, 0xFF}, {"", "B"}},
        {longLine, {std::string(51, 'a')}},
        {nineLines, {"A", "B", "C", "D", "E", "F", "G", "H", "I"}},
    };
    for (const Case& c : cases) {
        ResetCore(true);
        LevelSpec plan = PlainLevel(12);
        plan.name = c.bytes;
        InstallOne(plan);
        S().ShowLevel(0);
        // Taken before ScreenWithLines, which draws over the same screen.
        const std::vector<uint8_t> shown = SurfaceBytes(Screen());
        EXPECT_TRUE(recordedMessages.empty());
        EXPECT_TRUE(Doc().cart.usable);
        EXPECT_EQ(St().level.nameLines, c.lines);
        const std::vector<uint8_t> expected = ScreenWithLines(c.lines);
        // Two black screens would also be equal, so the expected picture must contain some text.
        EXPECT_NE(expected, std::vector<uint8_t>(expected.size(), 0)) << "no font to draw with";
        EXPECT_EQ(shown, expected) << "last line " << c.lines.back();
    }
}

TEST_F(LevelLoadTest, BrokenNameTextIsReportedBeforeThePaletteIsSet) {
    std::vector<uint8_t> overlong(52, 0x31);  // digits append nothing but still count
    overlong.push_back(0xFF);
    std::vector<uint8_t> tenLines;
    for (int i = 0; i < 9; ++i) tenLines.insert(tenLines.end(), {0x41, 0xFE});
    // Nine lines with breaks are already there; this tenth is one more than a name may have.
    tenLines.insert(tenLines.end(), {0x41, 0xFF});

    for (const auto& bytes : {overlong, tenLines}) {
        ResetCore(true);
        LevelSpec plan = PlainLevel(12);
        plan.name = bytes;
        InstallOne(plan);
        // A successful load sets this to -1, so a 3 that survives shows the load stopped before
        // that step.
        St().objects.selectedOffset = 3;
        // Something on the screen, so the damage report's blackening shows.
        FillSurfaceRect(Screen(), MapRGB(255, 255, 255), 0, 0, 640, 460, &Widgets().screen);
        S().ShowLevel(0);
        ExpectOneBadRomReport();
        EXPECT_EQ(SurfaceBytes(Screen()), std::vector<uint8_t>(640 * 460 * 3, 0));
        // A loaded palette has 0x0D here whatever the level, so 0 means that the palette stage was
        // not reached.
        EXPECT_EQ(St().tables.palette[17], 0) << "palette set after the error";
        EXPECT_EQ(St().objects.selectedOffset, 3) << "later steps ran";
        EXPECT_EQ(St().level.header.width, 12) << "header is decoded before the name";
    }
}

// The limit is checked after the tiles are read: with 52 entries the last tile is in the table and
// the palette is set, yet the cartridge is reported and the selection is not cleared.
TEST_F(LevelLoadTest, TileListOfFiftyOneEntriesIsAcceptedAndFiftyTwoIsReportedAfterLoading) {
    for (int entries : {51, 52}) {
        ResetCore(true);
        LevelSpec plan = PlainLevel(12);
        plan.tiles.clear();
        // Each entry loads a single tile to its own index, so the last index shows whether the
        // last entry was read.
        for (int i = 0; i < entries; ++i) plan.tiles.push_back(TileLoad{3, uint8_t(i), {NumberedTile(i + 1)}});
        InstallOne(plan);
        St().objects.selectedOffset = 3;
        S().ShowLevel(0);
        EXPECT_EQ(St().tables.background[entries - 1], NumberedTile(entries)) << entries;
        EXPECT_EQ(St().tables.palette[17], 0x0D);
        if (entries == 51) {
            EXPECT_TRUE(recordedMessages.empty());
            EXPECT_EQ(St().objects.selectedOffset, -1);
        } else {
            ExpectOneBadRomReport();
            EXPECT_EQ(St().objects.selectedOffset, 3) << "later steps ran";
        }
    }
}

// Loading reads the level into the document alone; showing it paints the name, the picker and the map.
TEST_F(LevelLoadTest, LoadingPaintsNothingAndShowingPaintsTheLevel) {
    InstallOne(PlainLevel(20));
    Widget* map = Widgets().Find("Level");
    Widget* picker = Widgets().Find("SquaresList");
    ASSERT_NE(map, nullptr);
    ASSERT_NE(picker, nullptr);
    // White shows up a clearing of the screen as well as any drawing on it.
    FillSurfaceRect(Screen(), MapRGB(255, 255, 255), 0, 0, 640, 460, &Widgets().screen);
    const std::vector<uint8_t> screen = SurfaceBytes(Screen());
    const std::vector<uint8_t> mapPicture = SurfaceBytes(map->baseSurface.get());
    const int mapWidth = map->contentWidth, pickerHeight = picker->contentHeight;

    // The document must change here while the copies taken above still match.
    ASSERT_TRUE(S().LoadLevel(0));
    EXPECT_EQ(St().level.nameLines, std::vector<std::string>{"A"});
    EXPECT_EQ(St().level.header.width, 20);
    EXPECT_EQ(SurfaceBytes(Screen()), screen);
    EXPECT_EQ(map->contentWidth, mapWidth);
    EXPECT_EQ(SurfaceBytes(map->baseSurface.get()), mapPicture);
    EXPECT_EQ(picker->contentHeight, pickerHeight);

    S().ShowLevel(0);
    const std::vector<uint8_t> shown = SurfaceBytes(Screen());
    EXPECT_EQ(shown, ScreenWithLines({"A"})) << "the screen is cleared and the name drawn";
    // 20 squares of 32 pixels.
    EXPECT_EQ(map->contentWidth, 640);
    EXPECT_NE(RGBAt(map->baseSurface.get(), 8, 10), 0u);
    EXPECT_EQ(picker->contentHeight, 9 * 34 + 32);  // squares 0-99 in rows of ten
    // Picker squares are 34 pixels apart, so this is 8 pixels into square 1, the one with a
    // picture.
    EXPECT_NE(RGBAt(picker->baseSurface.get(), 34 + 8, 10), 0u);
    EXPECT_TRUE(recordedMessages.empty());
}

// The loader on its own fills the state and tables it is given, with the sprite tiles of the list
// it is given, and touches neither the document's nor the view's.
TEST_F(LevelLoadTest, LoaderFillsTheGivenStateWithTheGivenSpriteTiles) {
    InstallOne(PlainLevel(12));
    const unsigned list = HeaderWord(0, 14);
    // A tile list entry starts with its bank and has the source address at offset 3. The same two
    // tiles are thus loaded again as sprites, two of them from index 5.
    const SpriteLoad loads[] = {{Rom().ReadByte(1, list), unsigned(Rom().ReadWord(1, list + 3)), 5, 2}};
    PatternTables tables;
    // The tables must have their room before the loader fills them.
    tables.AllocateTables();
    LevelState state;
    ASSERT_TRUE(LoadLevel(Doc().cart, tables, loads, state, 0));
    EXPECT_EQ(state.header.width, 12);
    EXPECT_EQ(state.nameLines, std::vector<std::string>{"A"});
    EXPECT_EQ(tables.background[1], NumberedTile(1));
    // The tiles just before and just after the two loaded ones stay blank, which checks both the
    // start and the count.
    EXPECT_EQ(tables.sprites[4], Tile{});
    EXPECT_EQ(tables.sprites[5], NumberedTile(0));
    EXPECT_EQ(tables.sprites[6], NumberedTile(1));
    EXPECT_EQ(tables.sprites[7], Tile{});
    EXPECT_EQ(tables.palette[1], 0x01);

    // The document's own state still has its starting values, so nothing went there by a side
    // path.
    EXPECT_EQ(St().level.header.width, 0);
    EXPECT_TRUE(St().level.nameLines.empty());
    EXPECT_EQ(St().tables.background[1], Tile{});
    EXPECT_EQ(SurfaceBytes(Screen()), std::vector<uint8_t>(640 * 460 * 3, 0));
    EXPECT_TRUE(recordedMessages.empty());
}

TEST_F(LevelLoadTest, HeaderValuesAreRecorded) {
    LevelSpec plan = PlainLevel(40);
    // A bank unlike the map's 2 and the palette's 1, so that a mix-up would show in the painted
    // squares.
    plan.squaresBank = 5;
    Install({{3, plan}});
    // The selections are set before loading, to see that they are kept.
    St().level.selectedX = 7;
    St().level.selectedY = 4;
    St().picker.selected = 9;
    S().ShowLevel(3);
    EXPECT_TRUE(recordedMessages.empty());
    // Square 1 fills the map, painted from its definition in bank 5: pixel (4, 1) is colour 1 of
    // sub-palette 1, NES colour 0x11.
    EXPECT_EQ(RGBAt(Widgets().Find("Level")->baseSurface.get(), 4, 1), 0x0077FFu) << "squares read from the wrong bank";

    const LevelHeader& h = St().level.Header();
    EXPECT_EQ(St().level.level, 3);
    EXPECT_EQ(h.width, 40);
    EXPECT_EQ(h.height, 6);
    EXPECT_EQ(h.mapBank, 2);
    EXPECT_EQ(h.squaresBank, 5);
    EXPECT_EQ(unsigned(h.mapAddress), HeaderWord(3, 20));
    EXPECT_EQ(unsigned(h.squaresAddress), HeaderWord(3, 3));
    EXPECT_EQ(h.paletteBank, 1);
    EXPECT_EQ(unsigned(h.paletteAddress), HeaderWord(3, 12));
    EXPECT_EQ(h.levelKey, 3);
    // The selections survive a level change.
    EXPECT_EQ(St().level.selectedX, 7);
    EXPECT_EQ(St().level.selectedY, 4);
    EXPECT_EQ(St().picker.selected, 9);
}

TEST_F(LevelLoadTest, ObjectSearchFindsTheFirstEntryOnTheThreeByteGrid) {
    // A minimal level by hand: header at 0x9000, name at 0x9102 ending at once; all else zero.
    auto poke = [this](unsigned address, uint8_t value) { Rom().WriteByte(1, address, value); };
    // The pointer of level 5, low byte first: 0x00 and then 0x90 give 0x9000.
    poke(layout::kLevelPointers + 2 * 5, 0x00);
    poke(0x8071 + 2 * 5, 0x90);
    // The header's word at offset 16 becomes 0x9100. The name's text starts two bytes after that,
    // at 0x9102.
    poke(0x9010, 0x00);
    poke(0x9011, 0x91);
    poke(0x9102, 0xFF);

    EXPECT_TRUE(S().LoadLevel(5));
    EXPECT_TRUE(recordedMessages.empty());
    // No entry names level 5, so the search runs off the end of the 16-bit addresses; 0x10000
    // stands for "not found".
    EXPECT_EQ(St().level.header.objectEntry, 0x10000);

    // Off the grid, then in bank 15's window past 0xC000, then earlier in bank 1.
    poke(layout::kObjectTable + 3 * 7 + 1, 5);
    // The search goes on through the CPU's address space, so it leaves bank 1 at 0xC000 and sees
    // bank 15 from there.
    Rom().banks[15][0xC178 - 0xC000] = 5;  // layout::kObjectTable + 3 * 5000
    S().LoadLevel(5);
    EXPECT_EQ(St().level.header.objectEntry, 0xC178);
    // This entry has the lower address, so it wins over the one in bank 15 although it was written
    // later.
    poke(layout::kObjectTable + 3 * 7, 5);
    S().LoadLevel(5);
    EXPECT_EQ(St().level.header.objectEntry, layout::kObjectTable + 3 * 7);
}

TEST_F(LevelLoadTest, PaletteTakesTheSharedColourAndTheFixedSpriteColours) {
    InstallOne(PlainLevel(12));
    S().LoadLevel(0);
    // The shared 0x0F starts each of the four background groups. The last 16 entries are the
    // sprites' and do not come from the level.
    const std::vector<uint8_t> expected = {0x0F, 0x01, 0x02, 0x03, 0x0F, 0x11, 0x12, 0x13,
                                           0x0F, 0x21, 0x22, 0x23, 0x0F, 0x31, 0x32, 0x33,
                                           0x00, 0x0D, 0x10, 0x20, 0x00, 0x0D, 0x15, 0x26,
                                           0x00, 0x06, 0x16, 0x26, 0x00, 0x10, 0x3C, 0x20};
    EXPECT_EQ(St().tables.palette, expected);
}

TEST_F(LevelLoadTest, SpriteTilesComeFromTheFixedAddresses) {
    CartridgeBuilder builder;
    // Mostly zero, so they pack small enough for the game's tightly spaced addresses.
    std::vector<Tile> sprites(23, Tile{});
    // One byte per tile, with its own value and a place that moves along, so no two tiles are
    // equal: tile 0 has 100 in byte 0, and tile 16 has 116 there.
    for (int i = 0; i < 23; ++i) sprites[i][i % 16] = uint8_t(100 + i);
    ASSERT_TRUE(builder.AddLevel(0, PlainLevel(12))) << builder.error;
    // Sprite tiles are added after the level and before Finish, which completes the cartridge that
    // is then loaded.
    ASSERT_TRUE(builder.AddSpriteTiles(sprites)) << builder.error;
    ASSERT_TRUE(builder.Finish()) << builder.error;
    builder.LoadInto(Doc().cart);
    S().LoadLevel(0);
    for (int i = 0; i < 23; ++i) EXPECT_EQ(St().tables.sprites[i], sprites[i]) << "sprite " << i;
    // The tile after the last one loaded stays blank.
    EXPECT_EQ(St().tables.sprites[23], Tile{});
}

TEST_F(LevelLoadTest, EndOfTileListKeepsTheTilesOfTheLevelBefore) {
    LevelSpec second = PlainLevel(12);
    second.tiles.clear();  // the list starts with its 0x00 end
    Install({{0, PlainLevel(12)}, {1, second}});
    S().LoadLevel(0);
    S().LoadLevel(1);
    EXPECT_TRUE(recordedMessages.empty());
    // Tables are not cleared between levels, so tiles that the new list leaves out remain from the
    // level before.
    EXPECT_EQ(St().tables.background[1], NumberedTile(1));
}

TEST_F(LevelLoadTest, TileBankOutsideTheCartridgeGivesZeroTiles) {
    InstallOne(PlainLevel(12));
    const unsigned list = HeaderWord(0, 14);
    Rom().WriteByte(1, list, 200);
    // Filled beforehand, so that the zeros below must come from this load. A bad bank blanks the
    // tiles and does not count as damage.
    St().tables.background[1] = NumberedTile(9);
    S().LoadLevel(0);
    EXPECT_TRUE(recordedMessages.empty());
    EXPECT_TRUE(Doc().cart.usable);
    EXPECT_EQ(St().tables.background[0], Tile{});
    EXPECT_EQ(St().tables.background[1], Tile{});
}

TEST_F(LevelLoadTest, MapViewIsSizedToTheMapAndClearedBesideANarrowOne) {
    Install({{0, PlainLevel(20)}, {1, PlainLevel(12)}, {2, PlainLevel(11)}, {3, PlainLevel(0)}});
    Widget* level = Widgets().Find("Level");
    ASSERT_NE(level, nullptr);

    S().ShowLevel(0);
    EXPECT_EQ(level->contentWidth, 640);
    EXPECT_EQ(level->contentHeight, 192);
    // Scrolled away from the start, to see that showing the next level puts the view back.
    level->scrollX = 100;
    EXPECT_NE(RGBAt(level->baseSurface.get(), 360, 10), 0u);

    S().ShowLevel(1);
    EXPECT_EQ(level->scrollX, 0);
    EXPECT_EQ(level->viewWidth, 380);
    // 12 squares need 384 pixels, just above the view's 380, so the map sets the width. At 11
    // squares the view does.
    EXPECT_EQ(level->contentWidth, 384);

    S().ShowLevel(0);  // wide again, then 11 squares: asks 352, gets the view's 380
    S().ShowLevel(2);
    EXPECT_EQ(level->contentWidth, 380);
    EXPECT_EQ(level->contentHeight, 192);
    // Pixel 351 is the last column of the eleventh square; from 352 on there is no map.
    EXPECT_NE(RGBAt(level->baseSurface.get(), 351, 10), 0u);
    EXPECT_EQ(RGBAt(level->baseSurface.get(), 360, 10), 0u) << "old map left beside the new one";
    EXPECT_EQ(DisplayRGBAt(*level, 360, 10), 0u);

    // A level without columns must still clear the picture of the one before.
    S().ShowLevel(3);
    EXPECT_EQ(RGBAt(level->baseSurface.get(), 10, 10), 0u);
    EXPECT_TRUE(recordedMessages.empty());
}

TEST_F(LevelLoadTest, WidestLevelWithTheLargestPickerLoads) {
    LevelSpec plan = PlainLevel(255);
    // The map names square numbers 0 to 255 in turn, far more than the two the level defines.
    for (size_t i = 0; i < plan.map.size(); ++i) plan.map[i] = uint8_t(i);
    Install({{8, plan}});
    S().ShowLevel(8);
    EXPECT_TRUE(recordedMessages.empty());
    EXPECT_EQ(Widgets().GetContentWidth("Level"), 255 * 32);
    // 256 squares in rows of ten take 26 rows: 25 x 34 + 32 = 882.
    EXPECT_EQ(Widgets().GetContentHeight("SquaresList"), 882);
}

TEST_F(LevelLoadTest, RandomCartridgeBytesNeitherCrashNorHang) {
    // Every pointer, width, bank and count comes from noise; the loader and the editing that
    // follows must stay inside their buffers (run under the sanitizers to see it).
    for (unsigned seed : {1u, 2u}) {
        ResetCore(true);
        unsigned state = seed;
        // Unsigned arithmetic wraps, so the same seed gives the same bytes on each run. The upper
        // half of the state is used, giving values from 0 to 65535.
        auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 16; };
        for (auto& bank : Rom().banks)
            for (auto& byte : bank) byte = uint8_t(next());
        for (int n = 0; n < 50; ++n) {
            // A report leaves the cartridge marked unusable, so the mark is set again for the next
            // level.
            Doc().cart.usable = true;
            recordedMessages.clear();
            S().ShowLevel(n);
            EXPECT_LE(recordedMessages.size(), 1u);
            // The mark and the message must agree: a level either loads without a word or is
            // reported once.
            EXPECT_EQ(Doc().cart.usable, recordedMessages.empty());
            // The clicks range over points that may lie outside a level or the picker, and they
            // come even after a failed load.
            S().MapClick(int(next() % 9000), int(next() % 200));
            S().PickerClick(int(next() % 340), int(next() % 900));
            View().DrawListCursor();
            View().DrawCellCursor();
        }
    }
}

TEST_F(LevelLoadTest, ZeroCartridgeReportsOnceAndStays) {
    // Every byte 0: the name never ends, so its first line is refused at the 52nd byte.
    Doc().cart.usable = true;
    EXPECT_FALSE(S().LoadLevel(0));
    ExpectOneBadRomReport();
    // The search runs before the name is read. In a blank cartridge the first entry already holds
    // 0, which matches level 0.
    EXPECT_EQ(St().level.header.objectEntry, layout::kObjectTable);
}

}  // namespace
