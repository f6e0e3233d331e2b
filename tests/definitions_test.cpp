// Squares and palettes: where their bytes are also used (levels sharing them whole, in part, or
// not at all), and the dialogs' commands that change them live and keep or put back the change.
#include <string>
#include <vector>

#include "rom/CartridgeLayout.h"
#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "editor/MapTools.h"
#include "editor/SharedUse.h"
#include "level/LevelLoader.h"
#include "level/LevelView.h"
#include "tests/support/TestSupport.h"
#include "tools/CartridgeBuilder.h"

namespace {

// SmallCartridge: every level shares one block of square definitions and one palette block.
class DefinitionsTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        const CartridgeBuilder cart = SmallCartridge(12);
        ASSERT_TRUE(cart.error.empty()) << cart.error;
        S().OpenBytes(cart.FileBytes());
        squares_ = ReadLevelHeader(Rom(), 0).squaresAddress;
        palette_ = ReadLevelHeader(Rom(), 0).paletteAddress;
    }

    // Header word or byte of level n, written straight into bank 1 (no edit, no notice).
    void PatchHeader(int n, int at, int value, bool word) {
        const unsigned h = unsigned(Rom().ReadWord(1, layout::kLevelPointers + 2 * unsigned(n)));
        Rom().PutBankByte(1, h + unsigned(at) - 0x8000, uint8_t(value));
        if (word) Rom().PutBankByte(1, h + unsigned(at) + 1 - 0x8000, uint8_t(value >> 8));
    }
    void MoveSquares(int n, int address) { PatchHeader(n, 3, address, true); }
    void MovePalette(int n, int address) { PatchHeader(n, 12, address, true); }
    std::vector<uint8_t> Banks() {
        std::vector<uint8_t> bytes;
        for (const auto& bank : Rom().banks) bytes.insert(bytes.end(), bank.begin(), bank.end());
        return bytes;
    }

    int squares_ = 0, palette_ = 0;
};

TEST_F(DefinitionsTest, SquareUsesFindWholeAndPartialOverlapsAndCountCells) {
    // Level 3's squares start one square later, level 5's half a square later, level 7's far away.
    MoveSquares(3, squares_ + 17);
    MoveSquares(5, squares_ + 8);
    MoveSquares(7, squares_ + 17 * 150);
    const std::vector<SquareUse> uses = SquareUses(Rom(), 0, 2);
    const auto find = [&](int level) {
        std::vector<int> squares;
        for (const SquareUse& u : uses) {
            if (u.level == level) squares.push_back(u.square);
        }
        return squares;
    };
    ASSERT_FALSE(uses.empty());
    EXPECT_EQ(uses.front(), (SquareUse{0, 2, CellsHolding(Rom(), ReadLevelHeader(Rom(), 0), 2)}));
    EXPECT_EQ(uses.front().cells, 12) << "the ground row of a 12-wide level";
    EXPECT_EQ(find(1), std::vector<int>{2});
    EXPECT_EQ(find(3), std::vector<int>{1});
    EXPECT_EQ(find(5), (std::vector<int>{1, 2}));
    EXPECT_TRUE(find(7).empty());
    EXPECT_EQ(find(16), std::vector<int>{}) << "level 16 offers squares 0-1 only";
    EXPECT_EQ(find(1), find(49));

    const std::string note = DescribeSquareUses(uses, 0, 2);
    EXPECT_EQ(note.substr(0, note.find('\n')), "Na tej planszy: 12 pól.");
    EXPECT_NE(note.find(", 5 (kwadrat 1, "), std::string::npos) << note;
}

// Find square uses lists level 16 as the keys treat it: not in the game, and a click on its line
// shows nothing; a click on another level's line shows that level, on the level shown nothing.
TEST_F(DefinitionsTest, FindSquareUsesListsLevel16AsNotInTheGame) {
    std::vector<SquareUse> uses;
    for (int square = 0; square < 2 && uses.empty(); ++square) {
        uses = SquareUses(Rom(), 0, square);
        std::erase_if(uses, [](const SquareUse& use) { return use.level != 16; });
    }
    ASSERT_FALSE(uses.empty()) << "level 16 shares no square with level 0";
    struct Case {
        SquareUse use;
        int shown;
        std::string line;
        int click;
    };
    const Case cases[] = {
        {{16, uses[0].square, uses[0].cells}, 0,
         "Plansza 16 (poza grą): kwadrat " + std::to_string(uses[0].square) + ", " + CellCount(uses[0].cells), -1},
        {{16, 1, 3}, 15, "Plansza 16 (poza grą): kwadrat 1, 3 pola", -1},
        {{17, 1, 1}, 16, "Plansza 17: kwadrat 1, 1 pole", 17},
        {{3, 5, 12}, 0, "Plansza 3: kwadrat 5, 12 pól", 3},
        {{0, 5, 22}, 0, "Plansza 0: kwadrat 5, 22 pola", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SquareUseLine(c.use), c.line);
        EXPECT_EQ(LevelShownOnClick(c.use, c.shown), c.click);
    }
}

TEST_F(DefinitionsTest, ASquareOrPaletteOfNoOtherLevelIsUsedOnlyHere) {
    for (int n = 1; n < kLevelCount; ++n) {
        MoveSquares(n, squares_ + 17 * 200);
        MovePalette(n, palette_ + 16);
    }
    const std::vector<SquareUse> uses = SquareUses(Rom(), 0, 3);
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(DescribeSquareUses(uses, 0, 3), "Na tej planszy: " + std::to_string(uses[0].cells) + " pola.\nUżywany tylko tutaj.");
    EXPECT_EQ(DescribePaletteUsers(PaletteUsers(Rom(), 0)), "Używana tylko tutaj.");

    // Bytes P+15 of level 0 are P'+2 of a block 13 bytes on: below the palette bytes read (P'+3 on).
    MovePalette(9, palette_ + 13);
    EXPECT_TRUE(PaletteUsers(Rom(), 0).empty());
    MovePalette(9, palette_ + 12);
    EXPECT_EQ(PaletteUsers(Rom(), 0), std::vector<int>{9});
    EXPECT_EQ(DescribePaletteUsers({9, 12}), "Tę samą paletę czytają też plansze: 9, 12.");
}

TEST_F(DefinitionsTest, ASquareChangeShowsLiveAndIsKeptAsOneStepOrPutBack) {
    ASSERT_TRUE(S().BeginSquareChange(1));
    EXPECT_FALSE(S().BeginPaletteChange()) << "one change at a time";
    S().SetSquareByte(0, 3);   // the top-left tile
    S().SetSquareByte(16, 0xFF);  // every quarter through sub-palette 3
    EXPECT_EQ(S().SquareByte(1, 0), 3);
    EXPECT_TRUE(S().HasUnsavedEdits());
    S().EndChange(false);
    EXPECT_EQ(S().SquareByte(1, 0), 1);
    EXPECT_FALSE(S().HasUnsavedEdits());
    EXPECT_FALSE(S().CanUndo()) << "a cancelled change leaves no step";

    const std::vector<uint8_t> opened = Banks();
    ASSERT_TRUE(S().BeginSquareChange(1));
    for (int i = 0; i < 16; ++i) S().SetSquareByte(i, uint8_t(i % 4));
    S().EndChange(true);
    ASSERT_TRUE(S().CanUndo());
    EXPECT_EQ(S().SquareByte(1, 5), 1);
    EXPECT_EQ(S().Status().notice, "Zmieniono kwadrat 1");
    EXPECT_EQ(S().UndoName(), "kwadrat 1");
    ASSERT_TRUE(S().Undo());
    EXPECT_FALSE(S().CanUndo());
    EXPECT_TRUE(Banks() == opened);
}

// A dialog writes a square or the palette byte by byte; the next cycle shows every byte written,
// kept or put back, exactly as the picker and the map painted afresh from those bytes show them.
TEST_F(DefinitionsTest, AChangeWrittenByteByByteShowsAtTheNextCycleAsAFreshPaint) {
    struct Case {
        const char* what;
        bool palette, keep;
    };
    const Case cases[] = {
        {"a square kept", false, true},
        {"a square put back", false, false},
        {"the palette kept", true, true},
        {"the palette put back", true, false},
    };
    const auto pictures = [&] {
        return std::make_pair(SurfaceBytes(Widgets().Find(kMapWidget)->baseSurface.get()),
                              SurfaceBytes(Widgets().Find(kPickerWidget)->baseSurface.get()));
    };
    const auto painted = [&] {
        View().DrawList();
        View().DrawMap();
        return pictures();
    };
    S().DrawFrame();
    const auto opened = pictures();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.palette ? S().BeginPaletteChange() : S().BeginSquareChange(1));
        for (int i = 0; i < 6; ++i) {
            if (c.palette) {
                S().SetPaletteByte(i, uint8_t(0x11 + 3 * i));
            } else {
                S().SetSquareByte(i, uint8_t(5 + i));
                S().SetSquareByte(16, uint8_t(0x1B * i));
            }
        }
        S().DrawFrame();
        const auto open = pictures();
        EXPECT_NE(open, opened) << "the bytes written show while the dialog is open";
        EXPECT_EQ(open, painted());
        S().EndChange(c.keep);
        S().DrawFrame();
        const auto ended = pictures();
        EXPECT_EQ(ended, painted());
        EXPECT_EQ(ended == opened, !c.keep);
        if (c.keep) {
            ASSERT_TRUE(S().Undo());
        }
        S().DrawFrame();
        EXPECT_EQ(pictures(), opened);
    }
}

// The square dialog's drag fills every tile place between two pointer positions, as the brush
// does between two cells; places outside the square are skipped, and nothing is written without
// a square change open.
TEST_F(DefinitionsTest, ADragInTheSquareDialogFillsEveryTilePlaceBetweenTwoPositions) {
    struct Case {
        const char* what;
        Cell from, to;
        std::vector<Cell> painted;
    };
    const Case cases[] = {
        {"one place", {2, 2}, {2, 2}, {{2, 2}}},
        {"along a row", {0, 1}, {3, 1}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {"backwards up a column", {3, 3}, {3, 0}, {{3, 0}, {3, 1}, {3, 2}, {3, 3}}},
        {"a diagonal leaves no gap", {0, 0}, {3, 3}, {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 3}, {3, 3}}},
        {"from outside the square to outside it", {-2, 0}, {5, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"a pointer far away", {-100000, 2}, {100000, 2}, {{0, 2}, {1, 2}, {2, 2}, {3, 2}}},
        {"wholly outside", {-3, -1}, {5, -1}, {}},
    };
    constexpr uint8_t kTile = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> before(16);
        for (int i = 0; i < 16; ++i) before[size_t(i)] = S().SquareByte(1, i);
        const uint8_t palettes = S().SquareByte(1, 16);
        S().PaintSquareTiles(c.from, c.to, kTile);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(S().SquareByte(1, i), before[size_t(i)]) << "no change open";
        ASSERT_TRUE(S().BeginSquareChange(1));
        S().PaintSquareTiles(c.from, c.to, kTile);
        std::vector<uint8_t> expected = before;
        for (const Cell place : c.painted) expected[size_t(4 * place.y + place.x)] = kTile;
        for (int i = 0; i < 16; ++i) EXPECT_EQ(S().SquareByte(1, i), expected[size_t(i)]) << "place " << i % 4 << ", " << i / 4;
        EXPECT_EQ(S().SquareByte(1, 16), palettes) << "the sub-palettes stay";
        S().EndChange(true);
        EXPECT_EQ(S().CanUndo(), !c.painted.empty()) << "the drag is one step";
        if (S().CanUndo()) {
            ASSERT_TRUE(S().Undo());
        }
    }
}

// A square or palette kept says so, or that nothing changed; each is named for undo.
TEST_F(DefinitionsTest, KeptChangesLeaveANotice) {
    ASSERT_TRUE(S().BeginSquareChange(2));
    S().EndChange(true);
    EXPECT_EQ(S().Status().notice, "Kwadrat 2 bez zmian");
    EXPECT_FALSE(S().CanUndo());
    ASSERT_TRUE(S().BeginPaletteChange());
    S().EndChange(true);
    EXPECT_EQ(S().Status().notice, "Paleta planszy bez zmian");
    ASSERT_TRUE(S().BeginPaletteChange());
    S().SetPaletteByte(1, uint8_t(S().PaletteByte(1) ^ 1));
    S().EndChange(true);
    EXPECT_EQ(S().Status().notice, "Zmieniono paletę planszy");
    EXPECT_EQ(S().UndoName(), "paleta planszy");
    ASSERT_TRUE(S().Undo());
    EXPECT_EQ(S().Status().notice, "Cofnięto: paleta planszy");
}

TEST_F(DefinitionsTest, APaletteChangeReachesTheDrawingAndIsPutBackOnCancel) {
    const uint8_t before = S().PaletteByte(1);  // sub-palette 0, colour 1
    ASSERT_TRUE(S().BeginPaletteChange());
    S().SetPaletteByte(1, 0x16);
    EXPECT_EQ(St().tables.palette[1], 0x16) << "the tables follow at once";
    S().SetPaletteByte(0, 0x5A);  // kept as it is, even outside 0x00-0x3F
    EXPECT_EQ(S().PaletteByte(0), 0x5A);
    S().EndChange(false);
    EXPECT_EQ(S().PaletteByte(1), before);
    EXPECT_EQ(St().tables.palette[1], before);
    EXPECT_FALSE(S().HasUnsavedEdits());
}

TEST_F(DefinitionsTest, BytesOutsideTheLevelsBankAreRefusedAndNothingIsWritten) {
    const std::vector<uint8_t> opened = Banks();
    const struct {
        const char* what;
        int squares, palette;
    } cases[] = {
        {"a square running past the bank's window", 0xBFF8, -1},
        {"squares in the fixed bank", 0xC000, -1},
        {"a palette past the end of the address space", -1, 0xFFF8},
        {"a palette below the banks", -1, 0x7000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        S().OpenBytes(SmallCartridge(12).FileBytes(), -1);
        if (c.squares >= 0) MoveSquares(0, c.squares);
        if (c.palette >= 0) MovePalette(0, c.palette);
        S().ShowLevel(0);
        recordedMessages.clear();
        EXPECT_FALSE(c.squares >= 0 ? S().BeginSquareChange(0) : S().BeginPaletteChange());
        ASSERT_EQ(recordedMessages.size(), 1u);
        EXPECT_NE(recordedMessages[0].second.find("nie leży w całości w banku planszy"), std::string::npos);
        S().SetSquareByte(0, 9);
        S().SetPaletteByte(0, 9);
        EXPECT_FALSE(S().HasUnsavedEdits());
    }
}

TEST_F(DefinitionsTest, ASquareTheLevelDoesNotOfferIsRefusedWithAWordWhy) {
    S().ShowLevel(16);  // squares 0-1 only
    EXPECT_FALSE(S().BeginSquareChange(2));
    ASSERT_EQ(recordedMessages.size(), 1u);
    EXPECT_EQ(recordedMessages[0].second, "Ta plansza nie ma kwadratu 2.");
    EXPECT_FALSE(S().ChangeOpen());
}

TEST_F(DefinitionsTest, TheStatusBarCountsTheCellsOfTheSquareUnderThePointer) {
    const Widget& picker = *Widgets().Find(kPickerWidget);
    S().PointerMove(picker.x + 34 * 2 + 5, picker.y + 5);
    EXPECT_NE(S().Status().place.find("kwadrat 2: 12 pól na tej planszy"), std::string::npos) << S().Status().place;
}

}  // namespace
