// The level's object list: kinds, the walk over the level's entries, presses, the per-cycle
// drag and draw, and the damaged-run report.
#include <algorithm>
#include <array>
#include <vector>

#include "level/LevelState.h"
#include "level/PatternTables.h"
#include "level/ViewCanvas.h"
#include "objects/Enemy.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "tests/support/ObjectFixture.h"
#include "tools/CartridgeBuilder.h"
#include "widgets/WidgetSet.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kApple = 2, kCrystal = 12, kAnt = 6;

class ObjectsTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        // Sprite tiles 0-22 solid in colour 1; sprite palettes 0 and 1 tell crystals from apples.
        for (auto& tile : St().tables.sprites) {
            tile.fill(0);
            for (int r = 0; r < 8; ++r) tile[size_t(r)] = 0xFF;
        }
        St().tables.SetPaletteEntry(17, 0x21);  // palette 0, colour 1: crystal
        St().tables.SetPaletteEntry(21, 0x27);  // palette 1, colour 1: apple, cherry
    }

    static unsigned RecordAt(uint8_t code, uint8_t index) {
        const KindTable* table = KindTableFor(code);
        return table->base + unsigned(table->recordSize) * index;
    }
    void AddItem(uint8_t code, uint8_t index, int x, int y) {
        AddEntry(code, index);
        const unsigned record = RecordAt(code, index);
        Byte(record) = uint8_t(x);
        Byte(record + 1) = uint8_t(x >> 8);
        Byte(record + 2) = uint8_t(y);
    }
    std::array<int, 2> ItemAt(uint8_t code, uint8_t index) {
        const unsigned record = RecordAt(code, index);
        return {Byte(record) | Byte(record + 1) << 8, Byte(record + 2)};
    }

    static uint32_t AppleColour() { return RGB(NesColor(0x27)); }
    static uint32_t CrystalColour() { return RGB(NesColor(0x21)); }
    bool AnyPixel(uint32_t colour) {
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < kWidth * 32; ++x)
                if (Pixel(x, y) == colour) return true;
        return false;
    }
};

TEST_F(ObjectsTest, KindCodesSelectOneInstancePerKind) {
    const int kinds[] = {0, 2, 3, 5, 6, 8, 12};
    std::vector<const Enemy*> seen;
    for (int code = 0; code < 256; ++code) {
        const Enemy* kind = KindForCode(code);
        const bool hasKind = std::find(std::begin(kinds), std::end(kinds), code) != std::end(kinds);
        EXPECT_EQ(kind != nullptr, hasKind) << "code " << code;
        if (kind) {
            EXPECT_EQ(std::find(seen.begin(), seen.end(), kind), seen.end()) << "code " << code << " shares an instance";
            seen.push_back(kind);
            EXPECT_EQ(KindForCode(code), kind);
        }
    }
}

TEST_F(ObjectsTest, LevelWithoutEntriesDrawsNothingAndTakesNoPress) {
    AddEntry(kApple, 0, kKey + 1);  // the first entry already belongs to another level
    Byte(RecordAt(kApple, 0) + 2) = 50;
    Objects().selectedOffset = 3;
    EXPECT_EQ(Press(4, 50), 0);
    EXPECT_EQ(Objects().selectedOffset, -1);
    UpdateAndDraw();
    EXPECT_TRUE(Widgets().Find("Level")->transientRects.empty());
    EXPECT_TRUE(recordedMessages.empty());
}

TEST_F(ObjectsTest, RunOf34EntriesIsDrawnAndOf35IsReportedAfterDrawing) {
    for (int count : {34, 35}) {
        SCOPED_TRACE(count);
        SetUp();
        auto place = [](int i) { return std::array<int, 2>{(i % 20) * 18, 20 + (i / 20) * 40}; };
        for (int i = 0; i < count; ++i) AddItem(kApple, uint8_t(i), place(i)[0], place(i)[1]);
        ASSERT_EQ(Press(place(0)[0], place(0)[1]), 1);  // the first entry is hit before any report
        St().pointer.buttonDown = 0;
        Widgets().dashPhase = 8;

        UpdateAndDraw();
        for (int i = 0; i < count; ++i) EXPECT_EQ(Pixel(place(i)[0] + 1, place(i)[1]), AppleColour()) << "object " << i;
        if (count == 34) {
            EXPECT_TRUE(recordedMessages.empty());
            EXPECT_TRUE(AnyPixel(0x00FF00));  // the selection frame
        } else {
            ASSERT_EQ(recordedMessages.size(), 1u);
            EXPECT_EQ(recordedMessages[0].first, "Error");
            EXPECT_FALSE(Doc().cart.usable);
        }
    }
}

TEST_F(ObjectsTest, ReportAfter35EntriesStopsTheWalkBeforeTheSelectionFrame) {
    // The frame would be painted onto the blackened screen's widget after the report.
    for (int i = 0; i < 36; ++i) AddItem(kApple, uint8_t(i), 100, 50);
    Objects().selectedOffset = 0;
    Widgets().dashPhase = 8;
    UpdateAndDraw();
    EXPECT_EQ(recordedMessages.size(), 1u);
    EXPECT_FALSE(AnyPixel(0x00FF00));
}

TEST_F(ObjectsTest, EntriesWithoutKindAreInvisibleButCountToward35) {
    for (int i = 0; i < 34; ++i) AddEntry(uint8_t(i % 2 ? 1 : 13), 0);  // codes without kind
    AddItem(kApple, 0, 100, 50);                                      // the 35th entry, offset 102

    // The entry at offset 102 can still be hit.
    EXPECT_EQ(Press(104, 50), 1);
    EXPECT_EQ(Objects().selectedOffset, 102);
    EXPECT_TRUE(recordedMessages.empty());

    // A press elsewhere walks past it: the press is taken, reported, the selection kept.
    EXPECT_EQ(Press(300, 150), 1);
    EXPECT_EQ(Objects().selectedOffset, 102);
    EXPECT_EQ(recordedMessages.size(), 1u);
}

TEST_F(ObjectsTest, WalkEndsAtTheFirstEntryOfAnotherLevel) {
    AddEntry(1, 0);  // without kind: skipped, not the end
    AddItem(kApple, 0, 100, 50);
    AddEntry(kApple, 1, kKey + 1);
    AddItem(kApple, 2, 200, 50);  // after the end of the run
    Byte(RecordAt(kApple, 1) + 2) = 50;
    UpdateAndDraw();
    EXPECT_EQ(Pixel(101, 50), AppleColour());
    EXPECT_EQ(Pixel(201, 50), 0u);
    EXPECT_EQ(Press(204, 50), 0);
    EXPECT_EQ(Press(104, 50), 1);
    EXPECT_EQ(Objects().selectedOffset, 3);
}

TEST_F(ObjectsTest, LaterEntriesAreDrawnOverEarlierOnesAndEarlierOnesWinThePress) {
    AddItem(kCrystal, 0, 100, 50);
    AddItem(kApple, 0, 104, 50);
    EXPECT_EQ(Press(110, 50), 1);
    EXPECT_EQ(Objects().selectedOffset, 0);  // the crystal, drawn underneath
    St().pointer.buttonDown = 0;
    Widgets().dashPhase = 8;
    UpdateAndDraw();
    EXPECT_EQ(Pixel(101, 50), CrystalColour());
    EXPECT_EQ(Pixel(110, 50), AppleColour());
    // The crystal's frame lies on top of the apple drawn after it.
    int greenOverApple = 0;
    for (int y = 42; y <= 57; ++y) greenOverApple += Pixel(115, y) == 0x00FF00;
    EXPECT_GT(greenOverApple, 0);
}

TEST_F(ObjectsTest, PressOnEmptyMapClearsTheSelection) {
    AddItem(kApple, 0, 100, 50);
    ASSERT_EQ(Press(100, 50), 1);
    EXPECT_EQ(Press(300, 150), 0);
    EXPECT_EQ(Objects().selectedOffset, -1);
    EXPECT_TRUE(recordedMessages.empty());
}

TEST_F(ObjectsTest, SelectedFlagGoesOnlyToTheSelectedEntry) {
    // Two ants: while the second is selected, the first grabs only on its sprite.
    const Bytes first = {50, 0, 150, 0, 100, 0, 0, 0}, second = {50, 0, 150, 0, 140, 0, 0, 0};
    AddEntry(kAnt, 0);
    AddEntry(kAnt, 1);
    for (size_t i = 0; i < first.size(); ++i) {
        Byte(RecordAt(kAnt, 0) + unsigned(i)) = first[i];
        Byte(RecordAt(kAnt, 1) + unsigned(i)) = second[i];
    }
    ASSERT_EQ(Press(140, 140), 1);
    ASSERT_EQ(Objects().selectedOffset, 3);
    EXPECT_EQ(Press(80, 100), 0);  // in the first ant's range strip
    ASSERT_EQ(Press(140, 140), 1);
    EXPECT_EQ(Press(80, 140), 1);  // the selected ant's strip grabs
    EXPECT_EQ(Objects().selectedOffset, 3);
}

TEST_F(ObjectsTest, DragWritesTheRecordEveryCycleWhileTheButtonIsHeld) {
    AddItem(kApple, 0, 100, 50);
    AddItem(kApple, 1, 200, 50);
    ASSERT_EQ(Press(205, 52), 1);
    PointAt(155, 92);
    UpdateAndDraw();
    EXPECT_EQ(ItemAt(kApple, 1), (std::array<int, 2>{150, 90}));
    EXPECT_EQ(ItemAt(kApple, 0), (std::array<int, 2>{100, 50}));  // only the selected object moves

    // Holding still: the bytes are written again from the pointer, whatever they hold now.
    const unsigned record = RecordAt(kApple, 1);
    Byte(record) = 7;
    Byte(record + 1) = 1;
    Byte(record + 2) = 9;
    UpdateAndDraw();
    EXPECT_EQ(ItemAt(kApple, 1), (std::array<int, 2>{150, 90}));

    // Released: nothing is written any more.
    St().pointer.buttonDown = 0;
    Byte(record + 2) = 9;
    UpdateAndDraw();
    EXPECT_EQ(ItemAt(kApple, 1), (std::array<int, 2>{150, 9}));
    EXPECT_EQ(Objects().grab.dragging, 0);
}

TEST_F(ObjectsTest, AGrabEndsWithTheButtonEvenWhenItsObjectIsNoLongerSelected) {
    // Another level shown between the release and the next cycle drops the selection; the grab
    // must still end, or every later press would keep its edit step open until its release.
    AddItem(kApple, 0, 100, 50);
    ASSERT_EQ(Press(105, 52), 1);
    ASSERT_EQ(Objects().grab.dragging, 1);
    St().pointer.buttonDown = 0;
    Objects().ClearSelection();
    UpdateAndDraw();
    EXPECT_EQ(Objects().grab.dragging, 0);
    EXPECT_EQ(ItemAt(kApple, 0), (std::array<int, 2>{100, 50}));
}

TEST_F(ObjectsTest, PressWithoutUsableCartridgeIsNotTaken) {
    AddItem(kApple, 0, 100, 50);
    ASSERT_EQ(Press(300, 150), 0);
    Objects().selectedOffset = 0;
    Objects().grab.dragging = 0;

    Doc().cart.usable = false;
    EXPECT_EQ(Press(104, 50), 0);  // on the apple
    EXPECT_EQ(Objects().selectedOffset, 0);
    EXPECT_EQ(Objects().grab.dragging, 0);
    // Before any level: the header's zero entry address would read as an endless run.
    St().level.header = LevelHeader{};
    EXPECT_EQ(Press(300, 150), 0);
    EXPECT_EQ(Objects().selectedOffset, 0);
    EXPECT_TRUE(recordedMessages.empty());
}

TEST_F(ObjectsTest, EntryAddressPastTheMapReadsAsZeros) {
    struct Case {
        const char* what;
        int levelKey;
        size_t reports;
    };
    // LoadLevel leaves 0x10000 when no entry has the level's key.
    const Case cases[] = {
        {"key 0: every entry reads as a spider of level 0", 0, 1},
        {"another key: no objects", 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        St().level.header.objectEntry = 0x10000;
        St().level.header.levelKey = c.levelKey;
        UpdateAndDraw();
        EXPECT_EQ(recordedMessages.size(), c.reports);
    }
    // An entry straddling the end of the address space: key 7, then code and index read 0,
    // a spider at the top-left corner; the next entry ends the run.
    SetUp();
    St().level.header.objectEntry = 0xFFFF;
    Rom().banks[15][0x3FFF] = kKey;
    UpdateAndDraw();
    EXPECT_EQ(Press(10, 10), 1);
    EXPECT_EQ(Press(200, 150), 0);
    EXPECT_TRUE(recordedMessages.empty());
}

TEST_F(ObjectsTest, DragThatOverwritesItsOwnEntryEndsQuietly) {
    // A damaged header puts the level's run on top of the apple table: the apple's x word is
    // its own entry's key and code.
    St().level.header.width = 20;
    St().level.header.objectEntry = int32_t(RecordAt(kApple, 0));
    St().level.header.levelKey = 100;
    Widgets().ResizeContent("Level", 640, 192);
    const unsigned record = RecordAt(kApple, 0);
    Byte(record) = 100;       // key, and x low byte
    Byte(record + 1) = kApple; // code, and x high byte: x = 612
    Byte(record + 2) = 0;     // index, and y
    ASSERT_EQ(Press(615, 0), 1);
    PointAt(303, 60);
    UpdateAndDraw();  // writes x = 300: key 44, code 1
    EXPECT_EQ(ItemAt(kApple, 0), (std::array<int, 2>{300, 60}));
    UpdateAndDraw();  // the selected entry has no kind now
    EXPECT_TRUE(recordedMessages.empty());
}

TEST_F(ObjectsTest, ObjectsOfALoadedLevelTakePressesBeforeTheMap) {
    CartridgeBuilder builder = SmallCartridge(12, {ObjectSpec{kApple, 5, {100, 0, 50}}});
    ASSERT_TRUE(builder.error.empty()) << builder.error;
    builder.LoadInto(Doc().cart);
    S().ShowLevel(0);
    ASSERT_TRUE(Doc().cart.usable);
    const Widget* level = Widgets().Find("Level");
    auto pressScreen = [&](int x, int y) {
        St().pointer.buttonDown = 1;
        PointAt(x, y);
        Widgets().DispatchMouseDown(x + level->x, y + level->y, 0);
    };

    UpdateAndDraw();
    EXPECT_NE(Pixel(104, 50), RGBAt(level->baseSurface.get(), 104, 50));  // the apple over the map

    St().level.selectedX = 0;
    St().level.selectedY = 0;
    pressScreen(104, 50);
    EXPECT_EQ(Objects().selectedOffset, 0);
    EXPECT_EQ(St().level.selectedX, 0);  // the map cell under the apple is not selected
    EXPECT_EQ(St().level.selectedY, 0);
    PointAt(204, 100);
    UpdateAndDraw();
    EXPECT_EQ(Rom().ReadWord(1, RecordAt(kApple, 5)), 200);
    EXPECT_EQ(Rom().ReadByte(1, RecordAt(kApple, 5) + 2), 100);

    St().pointer.buttonDown = 0;
    UpdateAndDraw();
    pressScreen(300, 150);
    EXPECT_EQ(Objects().selectedOffset, -1);
    EXPECT_EQ(St().level.selectedX, 9);
    EXPECT_EQ(St().level.selectedY, 4);

    pressScreen(204, 100);
    ASSERT_EQ(Objects().selectedOffset, 0);
    S().ShowLevel(0);
    EXPECT_EQ(Objects().selectedOffset, -1);
}

}  // namespace
