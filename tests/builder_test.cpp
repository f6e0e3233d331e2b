// The synthetic cartridge builder: placement rules, tile packing, and the fixtures it makes.
#include <map>
#include <random>
#include <set>

#include "rom/CartridgeLayout.h"
#include "level/LevelLoader.h"
#include "level/LevelState.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "tests/support/TestSupport.h"
#include "tools/CartridgeBuilder.h"

namespace {

std::vector<Tile> Unpack(const std::vector<uint8_t>& packed, int count) {
    RomImage rom;
    rom.AllocateBanks();
    // The filler makes an unpacker that reads past the packed data return wrong bytes rather than
    // plausible zeros.
    std::fill(rom.banks[3].begin(), rom.banks[3].end(), 0xAA);
    // The packed data must fit into one bank. The largest set here is 207 tiles of at most 17
    // bytes, 3519 in all.
    std::copy(packed.begin(), packed.end(), rom.banks[3].begin());
    std::vector<uint8_t> out(size_t(count) * 16);
    rom.UnpackTiles(3, out.data(), 0x8000, count);
    auto tiles = std::vector<Tile>(size_t(count));
    for (int i = 0; i < count; ++i) std::copy(out.begin() + 16 * i, out.begin() + 16 * i + 16, tiles[size_t(i)].begin());
    return tiles;
}

class FixtureCartridgeTest : public CoreTest {};

}  // namespace

TEST(CartridgeBuilderTest, PlaceRefusesRegionsOutsideTheWindowOrOverEarlierOnes) {
    CartridgeBuilder b;
    // Takes 0x9000-0x9003. The next two regions touch it on either side, which shows that
    // neighbours are allowed and just a shared byte is refused.
    ASSERT_TRUE(b.Place(3, 0x9000, {1, 2, 3, 4}));
    ASSERT_TRUE(b.Place(3, 0x8FFC, {5, 6, 7, 8}));     // ends just before
    ASSERT_TRUE(b.Place(3, 0x9004, {9}));              // starts just after
    ASSERT_TRUE(b.Place(4, 0x9000, {1, 2, 3, 4}));     // another bank
    ASSERT_TRUE(b.Place(3, 0xBFFF, {1}));              // the window's last byte
    struct Case {
        int bank;
        uint32_t address;
        size_t size;
    };
    const Case refused[] = {
        {3, 0x9003, 1},   // last byte of the first region
        {3, 0x8FFF, 2},   // straddles two regions
        {3, 0x8F00, 0x200},  // covers everything
        {3, 0x7FFF, 1},   // below the window
        {3, 0xBFFE, 2},   // runs past it
        {2, 0xC000, 1},   // the fixed bank's window
        {16, 0x8000, 1},  // no such bank
        {-1, 0x8000, 1},
    };
    for (const Case& c : refused) {
        // Cleared for each case, so that a message left by the case before cannot pass for this
        // one's.
        b.error.clear();
        EXPECT_FALSE(b.Place(c.bank, c.address, std::vector<uint8_t>(c.size, 0xEE))) << std::hex << c.address;
        EXPECT_FALSE(b.error.empty());
    }
    // Offset 0x1000 is address 0x9000. The 0x200 byte region from 0x8F00 would have put 0xEE here
    // if bytes were copied before the overlap was found.
    EXPECT_EQ(b.Banks()[3][0x1000], 1) << "a refused region wrote bytes";
    // The last case in the table names bank -1, and its message is the one still held.
    EXPECT_NE(b.error.find("bank -1"), std::string::npos) << b.error;

    b.error.clear();
    EXPECT_FALSE(b.Place(3, 0x9002, {0}));
    EXPECT_NE(b.error.find("0x9002"), std::string::npos) << b.error;
    EXPECT_NE(b.error.find("bank 3"), std::string::npos) << b.error;
}

TEST(CartridgeBuilderTest, AllocateFindsTheLowestGapThatFits) {
    CartridgeBuilder b;
    // Allocate finds a gap but does not reserve it: 0x8000 is handed out again below. The caller
    // must Place its data before asking for the next address.
    EXPECT_EQ(b.Allocate(3, 16), 0x8000u);
    EXPECT_EQ(b.Allocate(1, 16), 0x9400u) << "bank 1 below 0x9400 holds the game's tables";
    ASSERT_TRUE(b.Place(3, 0x8004, {1}));
    ASSERT_TRUE(b.Place(3, 0x8010, {1}));
    // The two single bytes leave 0x8000-0x8003 (4 bytes), 0x8005-0x800F (11) and everything from
    // 0x8011 on. So 4 bytes fit the first gap, 5 the second, and 12 have to go behind both.
    EXPECT_EQ(b.Allocate(3, 4), 0x8000u);
    EXPECT_EQ(b.Allocate(3, 5), 0x8005u);
    EXPECT_EQ(b.Allocate(3, 12), 0x8011u);
    // No stretch of a whole bank is free any more. 0 means no room, and it cannot be mistaken for
    // an address in the window.
    EXPECT_EQ(b.Allocate(3, 0x4000), 0u);
    // Even one byte is refused in these: data for banks 6, 7 and 15 has to be placed at an address
    // the caller chooses, and bank 16 does not exist.
    for (int bank : {6, 7, 15, 16}) EXPECT_EQ(b.Allocate(bank, 1), 0u) << bank;
    ASSERT_TRUE(b.Place(5, 0x8000, std::vector<uint8_t>(0x3FF0, 1)));
    // 0x3FF0 bytes from 0x8000 leave 0xBFF0-0xBFFF, so 16 bytes fit exactly up to the end of the
    // window and 17 do not.
    EXPECT_EQ(b.Allocate(5, 0x10), 0xBFF0u);
    EXPECT_EQ(b.Allocate(5, 0x11), 0u);
}

TEST(CartridgeBuilderTest, PackedTilesUnpackToTheSameTiles) {
    std::vector<Tile> tiles = {UniformTile(0), UniformTile(3), UniformTile(1)};
    Tile ramp{}, runAtEnd{}, runInMiddle{}, twoRuns{};
    for (int i = 0; i < 16; ++i) {
        // Steps of 17 make each byte differ from its neighbour, so the ramp has no run at all. The
        // others have a run of two at the very end, six equal bytes in the middle, and runs of
        // four and nine in one tile.
        ramp[size_t(i)] = uint8_t(i * 17);
        runAtEnd[size_t(i)] = i < 15 ? uint8_t(i) : 14;
        runInMiddle[size_t(i)] = i >= 5 && i < 11 ? 0x42 : uint8_t(i);
        twoRuns[size_t(i)] = i < 4 ? 7 : (i < 13 ? 9 : uint8_t(i));
    }
    tiles.insert(tiles.end(), {ramp, runAtEnd, runInMiddle, twoRuns});
    // The fixed seed gives the same tiles on every run, so a failure can be repeated. Odd tiles
    // draw from three byte values and so hold many short runs.
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        Tile t;
        for (uint8_t& byte : t) byte = uint8_t(random() % (i % 2 ? 3 : 256));  // many runs, then few
        tiles.push_back(t);
    }
    const std::vector<uint8_t> packed = PackTiles(tiles);
    EXPECT_EQ(Unpack(packed, int(tiles.size())), tiles);

    // Sizes: a solid tile takes 2 bytes, a tile without runs 17, the longer run is chosen.
    std::vector<uint8_t> solidTwo = {0x07, 0x00};  // eight zeros as a run, then eight literals
    solidTwo.insert(solidTwo.end(), 8, 0xFF);
    // Control byte 0x07 means that literal 1 repeats with 7 copies. Eight zeros are thus one
    // literal, the eight 0xFF bytes follow one by one, and the tile takes 1 + 1 + 8 = 10 bytes.
    EXPECT_EQ(PackTiles({UniformTile(2)}), solidTwo);
    EXPECT_EQ(PackTiles({UniformTile(3)}).size(), 2u);
    // Without a run the control byte has no copies to give and all 16 bytes follow: 1 + 16.
    EXPECT_EQ(PackTiles({ramp}).size(), 17u);
    // The pair at the end saves one literal: literal 15 gets one copy, so 1 + 15.
    EXPECT_EQ(PackTiles({runAtEnd}).size(), 16u);
    // The nine nines are the run to take: one literal and 8 copies leave 8 literals, 9 bytes with
    // the control byte. Choosing the four sevens would save 3 literals and take 14.
    EXPECT_EQ(PackTiles({twoRuns}).size(), 9u);
}

TEST_F(FixtureCartridgeTest, SmallCartridgeReadsBackThroughTheAddressMap) {
    // Each entry is a code, a record index and the record's bytes. Code 1 has no record, and
    // 16-bit positions are spelled low byte first, as in {40, 0, 100}.
    const std::vector<ObjectSpec> objects = {{12, 4, {40, 0, 100}}, {1, 0, {}}, {6, 2, {10, 0, 90, 0, 60}}};
    CartridgeBuilder b = SmallCartridge(40, objects);
    ASSERT_TRUE(b.error.empty()) << b.error;
    b.LoadInto(Doc().cart);
    EXPECT_TRUE(Doc().cart.usable);

    const RomImage& rom = Rom();
    for (int n = 0; n < kCartridgeLevels; ++n) {
        // Level n's header is found through a table of little-endian words in bank 1. The header
        // in turn holds pointers, followed here by offset: 12 to the colours, 14 to the tile list,
        // 16 to the name.
        const unsigned h = unsigned(rom.ReadWord(1, layout::kLevelPointers + 2 * n));
        ASSERT_GE(h, 0x9400u) << n;
        EXPECT_EQ(rom.ReadByte(1, h), 40) << n;
        EXPECT_EQ(rom.ReadByte(1, h + 9), 4);
        const unsigned p = unsigned(rom.ReadWord(1, h + 12));
        EXPECT_EQ(rom.ReadByte(1, p + 3), 0x21);
        EXPECT_EQ(rom.ReadByte(1, p + 15), 0x31);
        const unsigned x = unsigned(rom.ReadWord(1, h + 16));
        // The name's characters begin two bytes into its data and end with 0xFF, so this name is
        // four long.
        EXPECT_EQ(rom.ReadByte(1, x + 2), 'T');
        EXPECT_EQ(rom.ReadByte(1, x + 6), 0xFF);
        // A tile list entry is five bytes: bank, tile count, first tile number and the address of
        // the packed tiles as a word. A bank of 0 ends the list.
        const unsigned t = unsigned(rom.ReadWord(1, h + 14));
        EXPECT_EQ(rom.ReadByte(1, t), 3);
        EXPECT_EQ(rom.ReadByte(1, t + 1), 4);
        EXPECT_EQ(rom.ReadByte(1, t + 5), 0) << "tile list ends after one entry";
    }

    // Background tiles unpack from the tile list's bank, squares and map from theirs.
    const unsigned h = unsigned(rom.ReadWord(1, layout::kLevelPointers));
    const unsigned t = unsigned(rom.ReadWord(1, h + 14));
    const unsigned tiles = unsigned(rom.ReadWord(1, t + 3));
    const unsigned squares = unsigned(rom.ReadWord(1, h + 3));
    const unsigned map = unsigned(rom.ReadWord(1, h + 20));
    std::vector<uint8_t> out(64);
    rom.UnpackTiles(3, out.data(), tiles, 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::equal(out.begin() + 16 * i, out.begin() + 16 * i + 16, UniformTile(i).begin()));
    // A square is 17 bytes, 16 tile numbers and then its palette. These two lines read tile 5 of
    // square 2 and the last byte of square 3.
    EXPECT_EQ(rom.ReadByte(4, squares + 17 * 2 + 5), 2);
    EXPECT_EQ(rom.ReadByte(4, squares + 17 * 3 + 16), SmallSquarePalette(3));
    // The map is stored row by row, 40 cells to each of the 6 rows, so cell (x, y) is at x + 40 *
    // y.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(rom.ReadByte(2, map + x + 40 * y), SmallCartridgeCell(x, y)) << x << "," << y;

    // The object table: level 0's run as given, then one kindless entry per level, then key 0xFF.
    const uint8_t expected[] = {0, 12, 4, 0, 1, 0, 0, 6, 2, 1, 1, 0, 2, 1, 0};
    // Entries are three bytes: level, code, record index. Level 0 has the three given above, and
    // levels 1 and 2 follow with one entry each.
    for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(rom.ReadByte(1, layout::kObjectTable + unsigned(i)), expected[i]) << i;
    // Three entries for level 0 and one for each of the other 49 levels make 52, so the closing
    // key is at byte 156.
    EXPECT_EQ(rom.ReadByte(1, layout::kObjectTable + 3 * (3 + 49)), 0xFF);
    // Records are found by index times record size. Code 12 has 3-byte records, so index 4 starts
    // 12 bytes in: a word for x, then a byte. Code 6 has 8-byte records, and its second word, at
    // offset 2, is the right end of the range.
    EXPECT_EQ(rom.ReadWord(1, 0x908F + 3 * 4), 40);
    EXPECT_EQ(rom.ReadByte(1, 0x908F + 3 * 4 + 2), 100);
    EXPECT_EQ(rom.ReadWord(1, 0x8EAF + 8 * 2 + 2), 90);
}

TEST_F(FixtureCartridgeTest, SmallCartridgeLevelsLoadWithTheirOwnRuns) {
    SmallCartridge().LoadInto(Doc().cart);
    for (int n = 0; n < kCartridgeLevels; ++n) {
        ASSERT_TRUE(S().LoadLevel(n)) << "level " << n;
        ASSERT_TRUE(recordedMessages.empty()) << "level " << n;
        // Each level has one entry here, so level n's run must start at the n-th three-byte entry.
        // A loader that stopped at another level's run would give a different address.
        EXPECT_EQ(unsigned(St().level.header.objectEntry), layout::kObjectTable + 3 * unsigned(n)) << n;
        EXPECT_EQ(St().level.header.width, 12);
    }
}

TEST(CartridgeBuilderTest, LevelsRefuseWhatTheLayoutCannotHold) {
    LevelSpec level;
    level.name = {0x41, 0xFF};
    struct Case {
        const char* what;
        int n;
        LevelSpec level;
    };
    std::vector<Case> cases;
    // Levels are numbered 0 to 49, so these two are the nearest numbers outside.
    cases.push_back({"level number", 50, level});
    cases.push_back({"level number", -1, level});
    LevelSpec bigMap = level;
    // One cell more than 12 columns of 6 rows can hold.
    bigMap.map.assign(12 * 6 + 1, 0);
    cases.push_back({"map", 0, bigMap});
    LevelSpec endingBank = level;
    // Bank 0 ends a level's tile list, so an entry naming it would be read as the end and hide the
    // ones after it.
    endingBank.tiles = {TileLoad{0, 0, {UniformTile(1)}}};
    cases.push_back({"tile bank 0", 0, endingBank});
    LevelSpec kindless = level;
    kindless.objects = {{1, 0, {1, 2, 3}}};
    cases.push_back({"record for a code without kind", 0, kindless});
    LevelSpec longRecord = level;
    longRecord.objects = {{12, 0, {1, 2, 3, 4}}};
    cases.push_back({"record longer than the kind's", 0, longRecord});
    LevelSpec sharedIndex = level;
    // Both entries use record 5 of code 2 with different bytes, and one record cannot hold both.
    sharedIndex.objects = {{2, 5, {1, 0, 50}}, {2, 5, {9, 0, 60}}};
    cases.push_back({"two records at one index", 0, sharedIndex});
    LevelSpec squaresInSprites = level;
    squaresInSprites.squaresBank = 7;
    squaresInSprites.squares = {SquareDef{}};
    cases.push_back({"squares in a sprite bank", 0, squaresInSprites});
    for (const Case& c : cases) {
        // A new builder for each case, so a refusal cannot come from what an earlier level already
        // placed.
        CartridgeBuilder b;
        EXPECT_FALSE(b.AddLevel(c.n, c.level)) << c.what;
        EXPECT_FALSE(b.error.empty()) << c.what;
    }

    CartridgeBuilder b;
    ASSERT_TRUE(b.AddLevel(3, level)) << b.error;
    EXPECT_FALSE(b.AddLevel(3, level)) << "a level added twice";
    LevelSpec sharing = level;
    // An entry with no bytes refers to the record that the other entry supplies. This is how two
    // objects share a record without the clash refused above.
    sharing.objects = {{2, 5, {1, 0, 50}}, {2, 5, {}}};  // one record, two entries
    EXPECT_TRUE(b.AddLevel(4, sharing)) << b.error;
}

TEST(CartridgeBuilderTest, ObjectTableHoldsRunsInLevelOrderUpToItsRoom) {
    LevelSpec level;
    level.name = {0x41, 0xFF};
    CartridgeBuilder b;
    // Level 9 is added before level 2 on purpose, so the expected table shows that runs are sorted
    // by level while the entries inside a run keep their order.
    level.objects = {{1, 7, {}}};
    ASSERT_TRUE(b.AddLevel(9, level));
    level.objects = {{1, 3, {}}, {4, 4, {}}};
    ASSERT_TRUE(b.AddLevel(2, level));
    ASSERT_TRUE(b.Finish()) << b.error;
    const std::vector<uint8_t> table(b.Banks()[1].begin() + 0x6E0, b.Banks()[1].begin() + 0x6E0 + 12);
    EXPECT_EQ(table, (std::vector<uint8_t>{2, 1, 3, 2, 4, 4, 9, 1, 7, 0xFF, 0xFF, 0xFF}));
    // The room is 0x6E0-0xACD, 1006 bytes, and what the entries leave of it is filled with 0xFF.
    // The next byte must stay as it was.
    EXPECT_EQ(b.Banks()[1][0xACD], 0xFF) << "the whole area reads as no level";
    EXPECT_EQ(b.Banks()[1][0xACE], 0x00);

    // 335 entries and the closing key fill the room exactly; one more is refused.
    for (size_t entries : {335u, 336u}) {
        CartridgeBuilder full;
        level.objects.assign(entries, ObjectSpec{1, 0, {}});
        // Adding the level succeeds even with 336 entries; the room is checked in Finish. 335 * 3
        // + 1 is exactly 1006 bytes.
        ASSERT_TRUE(full.AddLevel(0, level));
        EXPECT_EQ(full.Finish(), entries == 335) << entries << ": " << full.error;
    }
}

TEST(CartridgeBuilderTest, SpriteTilesLandWhereTheEditorLoadsThem) {
    std::vector<Tile> tiles;
    // Cycles through three uniform tiles. The sprite set is a fixed list of 23, and the single
    // tile below is refused.
    for (int i = 0; i < 23; ++i) tiles.push_back(UniformTile(1 + i % 3));
    CartridgeBuilder b;
    EXPECT_FALSE(b.AddSpriteTiles({UniformTile(1)}));
    ASSERT_TRUE(b.AddSpriteTiles(tiles)) << b.error;
    // Comparing the first packed byte, the control byte, is enough to show where a group starts:
    // tile 0 in bank 7 and tile 19 in bank 6.
    EXPECT_EQ(b.Banks()[7][0x1670], PackTiles({tiles[0]})[0]);
    EXPECT_EQ(b.Banks()[6][0x3F91], PackTiles({tiles[19]})[0]);

    // Apple tiles that do not pack small run into the cherry tiles.
    Tile noisy;
    // Neighbouring bytes differ, so each of these tiles takes 17 bytes packed. A uniform tile
    // takes at most 10, so four noisy ones outgrow the space their group has before the next one
    // starts.
    for (int i = 0; i < 16; ++i) noisy[size_t(i)] = uint8_t(i * 37 + 1);
    for (int i = 11; i < 15; ++i) tiles[size_t(i)] = noisy;
    CartridgeBuilder c;
    EXPECT_FALSE(c.AddSpriteTiles(tiles));
    EXPECT_NE(c.error.find("bank 7"), std::string::npos) << c.error;
}

TEST(CartridgeBuilderTest, FileBytesAreHeaderThenBanks) {
    CartridgeBuilder b;
    // Bank 15 is also placed through 0x8000-0xBFFF, although the game sees it at 0xC000. 0xBFFF is
    // thus the last byte of the whole file.
    ASSERT_TRUE(b.Place(15, 0xBFFF, {0x5A}));
    ASSERT_TRUE(b.Place(0, 0x8000, {0xA5}));
    const std::vector<uint8_t> bytes = b.FileBytes();
    ASSERT_EQ(bytes.size(), size_t(kCartridgeFileSize));
    EXPECT_TRUE(std::equal(CartridgeHeader.begin(), CartridgeHeader.end(), bytes.begin()));
    // The header is 16 bytes, so this is the first byte of bank 0.
    EXPECT_EQ(bytes[16], 0xA5);
    EXPECT_EQ(bytes.back(), 0x5A);

    TempDir dir;
    ASSERT_TRUE(b.Write(dir.Path("out.nes")));
    EXPECT_EQ(ReadFileBytes(dir.Path("out.nes")), bytes);
    // The directory does not exist, and Write must report that instead of creating it.
    EXPECT_FALSE(b.Write(dir.Path("missing/out.nes")));
}

namespace {

// The demo as its bytes tell it, read straight from the banks.
struct DemoEntry {
    int level, code, index;
};

class DemoReader {
public:
    // Keeps a reference to the builder's banks, so the builder must outlive the reader.
    explicit DemoReader(const CartridgeBuilder& b) : banks_(b.Banks()) {}
    // Every bank is addressed from 0x8000, as in Place, and the address is not checked; one below
    // 0x8000 or above 0xBFFF would index outside the bank.
    int Byte(int bank, unsigned address) const { return banks_[size_t(bank)][address - 0x8000]; }
    unsigned Word(int bank, unsigned address) const { return unsigned(Byte(bank, address) | Byte(bank, address + 1) << 8); }
    unsigned Header(int n) const { return Word(1, layout::kLevelPointers + 2 * unsigned(n)); }
    std::vector<DemoEntry> Entries() const {
        std::vector<DemoEntry> entries;
        // Walks three bytes at a time until a level byte of 0xFF, so it relies on the closing key
        // that Finish leaves.
        for (unsigned a = layout::kObjectTable; Byte(1, a) != 0xFF; a += 3) entries.push_back({Byte(1, a), Byte(1, a + 1), Byte(1, a + 2)});
        return entries;
    }

private:
    const std::vector<std::vector<uint8_t>>& banks_;
};

// Whether a record keeps its object inside a level W pixels wide, with ranges of usable size.
bool InsideLevel(const DemoReader& r, int code, int index, int w) {
    // The code must have a kind table, since the pointer is used unchecked; the caller tests for
    // that first.
    const KindTable* t = KindTableFor(code);
    const unsigned a = t->base + unsigned(index) * t->recordSize;
    // Read the same way for all codes, though for codes 6 and 8 these two bytes form the second x
    // and are read again as a word.
    const int x = int(r.Word(1, a)), b2 = r.Byte(1, a + 2), b3 = r.Byte(1, a + 3);
    switch (code) {
        // x is a left edge, so 8 pixels must remain to the right of it: a level of 12 columns is
        // 384 pixels wide and allows x up to 376. Code 0 below needs 16.
        case 2: case 3: case 12: return x <= w - 8 && b2 >= 8 && b2 <= 184;
        case 5: return x <= w - 8 && b3 - b2 >= 10 && b3 <= 192;
        case 0: return x <= w - 16 && b3 - b2 >= 10 && b3 <= 176;
        case 6: {
            const int x2 = int(r.Word(1, a + 2));
            return x2 <= w && x2 - x >= 20 && r.Byte(1, a + 4) <= 184;
        }
        case 8: {
            const int x2 = int(r.Word(1, a + 2)), y1 = r.Byte(1, a + 4), y2 = r.Byte(1, a + 5);
            return x2 <= w && x2 - x >= 20 && y2 <= 192 && y2 - y1 >= 10;
        }
    }
    // A kind without a rule above counts as outside, so adding one to the demo fails the test
    // until its limits are written here.
    return false;
}

}  // namespace

TEST(DemoCartridgeTest, EveryLevelIsItsOwnWithObjectsOfEveryKindInside) {
    const CartridgeBuilder demo = DemoCartridge();
    ASSERT_TRUE(demo.error.empty()) << demo.error;
    const DemoReader r(demo);

    std::map<int, std::vector<DemoEntry>> runs;
    int previous = -1;
    for (const DemoEntry& e : r.Entries()) {
        // Equal levels are fine, as a run has several entries; a smaller number after a larger one
        // is not.
        EXPECT_GE(e.level, previous) << "runs out of level order";
        previous = e.level;
        runs[e.level].push_back(e);
    }
    std::set<int> widths, kinds, crowded;
    std::set<std::vector<int>> palettes, names;
    for (int n = 0; n < kCartridgeLevels; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const unsigned h = r.Header(n);
        ASSERT_GE(h, 0x9400u);
        const int width = r.Byte(1, h);
        widths.insert(width);

        // Name: letters and spaces only, lines within the loader's limits, each level its own.
        std::vector<int> name;
        int lines = 1, length = 0;
        // 0xFE starts a new line and 0xFF ends the name. The end mark is stored too before the
        // loop stops, and the whole sequence is later compared between levels.
        for (unsigned a = r.Word(1, h + 16) + 2;; ++a) {
            const int b = r.Byte(1, a);
            name.push_back(b);
            if (b == 0xFF) break;
            if (b == 0xFE) {
                ++lines, length = 0;
                continue;
            }
            EXPECT_TRUE(b == 0x20 || (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A)) << b;
            EXPECT_TRUE(b != 0x64 && b != 0x6D && b != 0x77) << "letter the editor does not show: " << char(b);
            // Counts the characters since the last line break, so 51 is the longest line accepted.
            // An assertion is used so that a name without its end mark stops the test early.
            ASSERT_LT(++length, 52);
        }
        EXPECT_LE(lines, 9);
        names.insert(name);
        std::vector<int> palette;
        // Bytes 3 to 15 of the level's colour data. Collected in a set, they show at the end that
        // no two levels have the same colours.
        for (unsigned a = r.Word(1, h + 12) + 3; a < r.Word(1, h + 12) + 16; ++a) palette.push_back(r.Byte(1, a));
        palettes.insert(palette);

        // The squares the picker offers draw only loaded tiles, and the map uses only those squares.
        std::set<int> loaded;
        // Collects the tile numbers that this level's list fills: `count` numbers in a row from
        // the entry's first one, entry after entry until bank 0.
        for (unsigned t = r.Word(1, h + 14); r.Byte(1, t) != 0; t += 5)
            for (int i = 0; i < r.Byte(1, t + 1); ++i) loaded.insert(r.Byte(1, t + 2) + i);
        // Taken from the editor, not from the cartridge bytes, so the demo is held to the squares
        // the editor will really offer for this level.
        const int last = SquaresList::MaxSquareIndex(n);
        const int squaresBank = r.Byte(1, h + 9);
        for (int s = 0; s <= last; ++s)
            for (int i = 0; i < 16; ++i)
                ASSERT_TRUE(loaded.count(r.Byte(squaresBank, r.Word(1, h + 3) + 17 * unsigned(s) + unsigned(i)))) << s;
        for (int c = 0; c < width * 6; ++c) ASSERT_LE(r.Byte(2, r.Word(1, h + 20) + unsigned(c)), last) << c;

        // Objects: a vertical, a horizontal and a rectangular range on every level, all inside it.
        const std::vector<DemoEntry>& run = runs[n];
        // Looking up a level that has no entries creates an empty run, which this line then
        // catches.
        ASSERT_FALSE(run.empty());
        EXPECT_LE(run.size(), 34u);
        if (run.size() == 34) crowded.insert(n);
        std::set<int> codes;
        for (const DemoEntry& e : run) {
            codes.insert(e.code);
            if (KindTableFor(e.code)) {
                kinds.insert(e.code);
                // A map column is 32 pixels wide, hence width * 32. Codes without a kind table
                // have no record to check.
                EXPECT_TRUE(InsideLevel(r, e.code, e.index, width * 32)) << "code " << e.code << " index " << e.index;
            }
        }
        EXPECT_TRUE(codes.count(0) || codes.count(5));
        EXPECT_TRUE(codes.count(6));
        EXPECT_TRUE(codes.count(8));
    }
    // Every kind that InsideLevel knows must turn up somewhere in the demo; the two levels with
    // exactly 34 entries cover the upper limit.
    EXPECT_EQ(kinds, (std::set<int>{0, 2, 3, 5, 6, 8, 12}));
    EXPECT_EQ(crowded.size(), 2u);
    EXPECT_EQ(names.size(), size_t(kCartridgeLevels));
    EXPECT_EQ(palettes.size(), size_t(kCartridgeLevels));
    EXPECT_LE(*widths.begin(), 11);
    EXPECT_TRUE(widths.count(12));
    EXPECT_TRUE(widths.count(40));
    EXPECT_GE(*widths.rbegin(), 250);
    int mixed = 0;
    for (const auto& [level, run] : runs) {
        bool kindless = false, kind = false;
        // The conditional picks which of the two flags is set, so a level counts as mixed once it
        // has an entry of each sort.
        for (const DemoEntry& e : run) (KindTableFor(e.code) ? kind : kindless) = true;
        mixed += kindless && kind;
    }
    EXPECT_GE(mixed, 2) << "levels mixing codes without kind";
}

TEST_F(FixtureCartridgeTest, EveryDemoLevelLoadsAndDrawsWithoutAReport) {
    DemoCartridge().LoadInto(Doc().cart);
    for (int n = 0; n < kCartridgeLevels; ++n) {
        S().ShowLevel(n);
        // The entry's first byte is its level number. If the search had ended on the closing key
        // or on another level's run, it would not be n.
        EXPECT_EQ(Rom().ReadByte(1, unsigned(St().level.header.objectEntry)), n) << "level " << n << " found no run of its own";
        S().DrawFrame();
        ASSERT_TRUE(recordedMessages.empty()) << "level " << n;
        ASSERT_TRUE(Doc().cart.usable);
    }
}
