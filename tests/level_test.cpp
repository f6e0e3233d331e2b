// Level loading: header decoding, name text, palette, tile lists, the object search and the map view.
#include <string>
#include <utility>
#include <vector>

#include "editor/Editor.h"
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

Tile NumberedTile(int n) {
    Tile tile{};
    for (int i = 0; i < 16; ++i) tile[i] = uint8_t(n * 7 + i);
    return tile;
}

LevelSpec PlainLevel(uint8_t width) {
    LevelSpec plan;
    plan.width = width;
    plan.name = {0x41, 0xFF};
    plan.palette = {0x0F, 0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0x31, 0x32, 0x33};
    plan.tiles = {TileLoad{3, 0, {NumberedTile(0), NumberedTile(1)}}};
    plan.squares = {SquareDef{}, SquareDef{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0x55}};
    plan.map.assign(size_t(width) * 6, 1);
    return plan;
}

class LevelLoadTest : public CoreTest {
protected:
    void InstallOne(const LevelSpec& plan) { Install({{0, plan}}); }

    // The header word of level n at the given offset, as the loader finds it.
    static unsigned HeaderWord(int n, int offset) {
        romImage.SelectBank(1);
        return unsigned(romImage.ReadWord(unsigned(romImage.ReadWord(0x8070 + 2 * n)) + offset));
    }

    static void ExpectOneBadRomReport() {
        ASSERT_EQ(recordedMessages.size(), 1u);
        EXPECT_EQ(recordedMessages[0].first, "Error");
        EXPECT_FALSE(IsCartridgeUsable());
    }

    // The screen as it looks after ClearScreen and drawing these lines at the name's place.
    static std::vector<uint8_t> ScreenWithLines(const std::vector<std::string>& lines) {
        ClearScreen();
        for (size_t i = 0; i < lines.size(); ++i) DrawScreenText(lines[i].c_str(), 420, 20 + 16 * int(i));
        return SurfaceBytes(screenSurface);
    }
};

TEST(NameByteTextTest, MapsEveryClassOfByte) {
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
    std::vector<uint8_t> longLine(51, 0x61);
    longLine.push_back(0xFF);
    std::vector<uint8_t> nineLines;
    for (int i = 0; i < 9; ++i) nineLines.insert(nineLines.end(), {uint8_t(0x41 + i), 0xFE});
    nineLines.back() = 0xFD;

    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<std::string> lines;
    };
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
        LoadLevel(levelState, 0);
        const std::vector<uint8_t> shown = SurfaceBytes(screenSurface);
        EXPECT_TRUE(recordedMessages.empty());
        EXPECT_TRUE(IsCartridgeUsable());
        const std::vector<uint8_t> expected = ScreenWithLines(c.lines);
        EXPECT_NE(expected, std::vector<uint8_t>(expected.size(), 0)) << "no font to draw with";
        EXPECT_EQ(shown, expected) << "last line " << c.lines.back();
    }
}

TEST_F(LevelLoadTest, BrokenNameTextIsReportedBeforeThePaletteIsSet) {
    std::vector<uint8_t> overlong(52, 0x31);  // digits append nothing but still count
    overlong.push_back(0xFF);
    std::vector<uint8_t> tenLines;
    for (int i = 0; i < 9; ++i) tenLines.insert(tenLines.end(), {0x41, 0xFE});
    tenLines.insert(tenLines.end(), {0x41, 0xFF});

    for (const auto& bytes : {overlong, tenLines}) {
        ResetCore(true);
        LevelSpec plan = PlainLevel(12);
        plan.name = bytes;
        InstallOne(plan);
        objectList.selectedOffset = 3;
        ShowLevel(0);
        ExpectOneBadRomReport();
        EXPECT_EQ(SurfaceBytes(screenSurface), std::vector<uint8_t>(640 * 460 * 3, 0));
        EXPECT_EQ(patternTables.palette[17], 0) << "palette set after the error";
        EXPECT_EQ(objectList.selectedOffset, 3) << "later steps ran";
        EXPECT_EQ(levelState.header.width, 12) << "header is decoded before the name";
    }
}

TEST_F(LevelLoadTest, TileListOfFiftyOneEntriesIsAcceptedAndFiftyTwoIsReportedAfterLoading) {
    for (int entries : {51, 52}) {
        ResetCore(true);
        LevelSpec plan = PlainLevel(12);
        plan.tiles.clear();
        for (int i = 0; i < entries; ++i) plan.tiles.push_back(TileLoad{3, uint8_t(i), {NumberedTile(i + 1)}});
        InstallOne(plan);
        objectList.selectedOffset = 3;
        ShowLevel(0);
        EXPECT_EQ(patternTables.background[entries - 1], NumberedTile(entries)) << entries;
        EXPECT_EQ(patternTables.palette[17], 0x0D);
        if (entries == 51) {
            EXPECT_TRUE(recordedMessages.empty());
            EXPECT_EQ(objectList.selectedOffset, -1);
        } else {
            ExpectOneBadRomReport();
            EXPECT_EQ(objectList.selectedOffset, 3) << "later steps ran";
        }
    }
}

TEST_F(LevelLoadTest, HeaderValuesAreRecorded) {
    LevelSpec plan = PlainLevel(40);
    plan.squaresBank = 5;
    Install({{3, plan}});
    levelState.selectedX = 7;
    levelState.selectedY = 4;
    squaresList.selected = 9;
    LoadLevel(levelState, 3);
    EXPECT_EQ(romImage.CurrentBank(), 5) << "the last painted square selects its bank";

    const LevelHeader& h = levelState.Header();
    EXPECT_EQ(levelState.level, 3);
    EXPECT_EQ(h.width, 40);
    EXPECT_EQ(h.height, 6);
    EXPECT_EQ(h.mapBank, 2);
    EXPECT_EQ(h.squaresBank, 5);
    EXPECT_EQ(unsigned(h.mapAddress), HeaderWord(3, 20));
    EXPECT_EQ(unsigned(h.squaresAddress), HeaderWord(3, 3));
    EXPECT_EQ(h.levelKey, 3);
    // The selections survive a level change.
    EXPECT_EQ(levelState.selectedX, 7);
    EXPECT_EQ(levelState.selectedY, 4);
    EXPECT_EQ(squaresList.selected, 9);
}

TEST_F(LevelLoadTest, ObjectSearchFindsTheFirstEntryOnTheThreeByteGrid) {
    // A minimal level by hand: header at 0x9000, name at 0x9102 ending at once; all else zero.
    auto poke = [](unsigned address, uint8_t value) {
        romImage.SelectBank(1);
        romImage.WriteByte(address, value);
    };
    poke(0x8070 + 2 * 5, 0x00);
    poke(0x8071 + 2 * 5, 0x90);
    poke(0x9010, 0x00);
    poke(0x9011, 0x91);
    poke(0x9102, 0xFF);

    LoadLevel(levelState, 5);
    EXPECT_TRUE(recordedMessages.empty());
    EXPECT_EQ(levelState.header.objectEntry, 0x10000);

    // Off the grid, then in bank 15's window past 0xC000, then earlier in bank 1.
    poke(0x86E0 + 3 * 7 + 1, 5);
    romImage.banks[15][0xC178 - 0xC000] = 5;  // 0x86E0 + 3 * 5000
    LoadLevel(levelState, 5);
    EXPECT_EQ(levelState.header.objectEntry, 0xC178);
    poke(0x86E0 + 3 * 7, 5);
    LoadLevel(levelState, 5);
    EXPECT_EQ(levelState.header.objectEntry, 0x86E0 + 3 * 7);
}

TEST_F(LevelLoadTest, PaletteTakesTheSharedColourAndTheFixedSpriteColours) {
    InstallOne(PlainLevel(12));
    LoadLevel(levelState, 0);
    const std::vector<uint8_t> expected = {0x0F, 0x01, 0x02, 0x03, 0x0F, 0x11, 0x12, 0x13,
                                           0x0F, 0x21, 0x22, 0x23, 0x0F, 0x31, 0x32, 0x33,
                                           0x00, 0x0D, 0x10, 0x20, 0x00, 0x0D, 0x15, 0x26,
                                           0x00, 0x06, 0x16, 0x26, 0x00, 0x10, 0x3C, 0x20};
    EXPECT_EQ(patternTables.palette, expected);
}

TEST_F(LevelLoadTest, SpriteTilesComeFromTheFixedAddresses) {
    CartridgeBuilder builder;
    // Mostly zero, so they pack small enough for the game's tightly spaced addresses.
    std::vector<Tile> sprites(23, Tile{});
    for (int i = 0; i < 23; ++i) sprites[i][i % 16] = uint8_t(100 + i);
    ASSERT_TRUE(builder.AddLevel(0, PlainLevel(12))) << builder.error;
    ASSERT_TRUE(builder.AddSpriteTiles(sprites)) << builder.error;
    ASSERT_TRUE(builder.Finish()) << builder.error;
    builder.LoadIntoRom();
    LoadLevel(levelState, 0);
    for (int i = 0; i < 23; ++i) EXPECT_EQ(patternTables.sprites[i], sprites[i]) << "sprite " << i;
    EXPECT_EQ(patternTables.sprites[23], Tile{});
}

TEST_F(LevelLoadTest, EndOfTileListKeepsTheTilesOfTheLevelBefore) {
    LevelSpec second = PlainLevel(12);
    second.tiles.clear();  // the list starts with its 0x00 end
    Install({{0, PlainLevel(12)}, {1, second}});
    LoadLevel(levelState, 0);
    LoadLevel(levelState, 1);
    EXPECT_TRUE(recordedMessages.empty());
    EXPECT_EQ(patternTables.background[1], NumberedTile(1));
}

TEST_F(LevelLoadTest, TileBankOutsideTheCartridgeGivesZeroTiles) {
    InstallOne(PlainLevel(12));
    romImage.SelectBank(1);
    const unsigned list = HeaderWord(0, 14);
    romImage.WriteByte(list, 200);
    patternTables.background[1] = NumberedTile(9);
    LoadLevel(levelState, 0);
    EXPECT_TRUE(recordedMessages.empty());
    EXPECT_TRUE(IsCartridgeUsable());
    EXPECT_EQ(patternTables.background[0], Tile{});
    EXPECT_EQ(patternTables.background[1], Tile{});
}

TEST_F(LevelLoadTest, MapViewIsSizedToTheMapAndClearedBesideANarrowOne) {
    Install({{0, PlainLevel(20)}, {1, PlainLevel(12)}, {2, PlainLevel(11)}, {3, PlainLevel(0)}});
    Widget* level = widgetSet.Find("Level");
    ASSERT_NE(level, nullptr);

    LoadLevel(levelState, 0);
    EXPECT_EQ(level->contentWidth, 640);
    EXPECT_EQ(level->contentHeight, 192);
    level->scrollX = 100;
    EXPECT_NE(RGBAt(level->baseSurface.get(), 360, 10), 0u);

    LoadLevel(levelState, 1);
    EXPECT_EQ(level->scrollX, 0);
    EXPECT_EQ(level->viewWidth, 380);
    EXPECT_EQ(level->contentWidth, 384);

    LoadLevel(levelState, 0);  // wide again, then 11 squares: asks 352, gets the view's 380
    LoadLevel(levelState, 2);
    EXPECT_EQ(level->contentWidth, 380);
    EXPECT_EQ(level->contentHeight, 192);
    EXPECT_NE(RGBAt(level->baseSurface.get(), 351, 10), 0u);
    EXPECT_EQ(RGBAt(level->baseSurface.get(), 360, 10), 0u) << "old map left beside the new one";
    EXPECT_EQ(DisplayRGBAt(*level, 360, 10), 0u);

    LoadLevel(levelState, 3);
    EXPECT_EQ(RGBAt(level->baseSurface.get(), 10, 10), 0u);
    EXPECT_TRUE(recordedMessages.empty());
}

TEST_F(LevelLoadTest, WidestLevelWithTheLargestPickerLoads) {
    LevelSpec plan = PlainLevel(255);
    for (size_t i = 0; i < plan.map.size(); ++i) plan.map[i] = uint8_t(i);
    Install({{8, plan}});
    LoadLevel(levelState, 8);
    EXPECT_TRUE(recordedMessages.empty());
    EXPECT_EQ(widgetSet.GetContentWidth("Level"), 255 * 32);
    EXPECT_EQ(widgetSet.GetContentHeight("SquaresList"), 882);
}

TEST_F(LevelLoadTest, RandomCartridgeBytesNeitherCrashNorHang) {
    // Every pointer, width, bank and count comes from noise; the loader and the editing that
    // follows must stay inside their buffers (run under the sanitizers to see it).
    for (unsigned seed : {1u, 2u}) {
        ResetCore(true);
        unsigned state = seed;
        auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 16; };
        for (auto& bank : romImage.banks)
            for (auto& byte : bank) byte = uint8_t(next());
        for (int n = 0; n < 50; ++n) {
            MarkCartridgeUsable();
            recordedMessages.clear();
            LoadLevel(levelState, n);
            EXPECT_LE(recordedMessages.size(), 1u);
            EXPECT_EQ(IsCartridgeUsable(), recordedMessages.empty());
            levelState.SelectCellAt(int(next() % 9000), int(next() % 200));
            squaresList.ClickSquare(int(next() % 340), int(next() % 900));
            squaresList.DrawListCursor("SquaresList");
            levelState.DrawCellCursor();
        }
    }
}

TEST_F(LevelLoadTest, ZeroCartridgeReportsOnceAndStays) {
    // Every byte 0: the name never ends, so its first line is refused at the 52nd byte.
    MarkCartridgeUsable();
    LoadLevel(levelState, 0);
    ExpectOneBadRomReport();
    EXPECT_EQ(levelState.header.objectEntry, 0x86E0);
}

}  // namespace
