// Undo and redo: the journal of the editor's byte writes, its steps, and the unsaved-edits mark.
#include <algorithm>
#include <string>
#include <vector>

#include "editor/EditJournal.h"
#include "editor/Editor.h"
#include "level/LevelState.h"
#include "objects/KindTable.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "tests/support/TestSupport.h"
#include "tools/CartridgeBuilder.h"
#include "widgets/WidgetSet.h"

namespace {

using Banks = std::vector<std::vector<uint8_t>>;

struct ObjectAt {
    int code = -1;
    unsigned record = 0;  // CPU address of its parameter record in bank 1
};

class JournalTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        const CartridgeBuilder demo = DemoCartridge();
        ASSERT_TRUE(demo.error.empty()) << demo.error;
        ASSERT_TRUE(demo.Write(dir_.Path("demo.nes")));
        OpenCartridgeCommand(dir_.Path("demo.nes"));
        ASSERT_TRUE(IsCartridgeUsable());
        loaded_ = romImage.banks;
    }

    static Widget& Map() { return *widgetSet.Find("Level"); }
    static Widget& Picker() { return *widgetSet.Find("SquaresList"); }

    // Level pixel (x, y) on the screen, the map scrolled so that it is in view.
    static void Reveal(int x) {
        Widget& map = Map();
        map.scrollX = std::clamp(x - 100, 0, std::max(0, map.contentWidth - map.viewWidth));
    }
    static int ScreenX(int x) { return x + Map().x - Map().scrollX; }
    static int ScreenY(int y) { return y + Map().y - Map().scrollY; }

    // Selects map cell (column, row) and clicks picker square `square` (in the picker's first rows).
    static void PutSquare(int column, int row, int square) {
        Reveal(column * 32);
        PointerPress(ScreenX(column * 32 + 5), ScreenY(row * 32 + 5));
        PointerRelease(ScreenX(column * 32 + 5), ScreenY(row * 32 + 5));
        const int pitch = 34;
        PointerPress(Picker().x + pitch * (square % 10) + 3, Picker().y + pitch * (square / 10) + 3);
        PointerRelease(Picker().x + pitch * (square % 10) + 3, Picker().y + pitch * (square / 10) + 3);
    }

    // The first object of this kind on the level shown.
    static ObjectAt Find(int code) {
        romImage.SelectBank(1);
        for (unsigned e = unsigned(levelState.header.objectEntry);; e += 3) {
            if (romImage.ReadByte(e) != levelState.header.levelKey) return {};
            if (romImage.ReadByte(e + 1) == code) {
                const KindRow* row = KindRowForCode(code);
                return {code, row->base + unsigned(romImage.ReadByte(e + 2)) * unsigned(row->recordSize)};
            }
        }
    }
    // Shows the first level, from level 0 on, that has an object of this kind, and returns it.
    static ObjectAt ShowLevelWith(int code) {
        for (int n = 0; n < 50; n = NextLevel(n, +1)) {
            if (levelState.level != n) ShowLevel(n);
            if (ObjectAt object = Find(code); object.code >= 0) return object;
            if (n == 49) break;
        }
        return {};
    }
    static int Word(unsigned address) { return romImage.banks[1][address - 0x8000] | romImage.banks[1][address - 0x7FFF] << 8; }
    static int Byte(unsigned address) { return romImage.banks[1][address - 0x8000]; }

    // Presses at level pixel (x, y), moves by (dx, dy) over several cycles, then lets go.
    static void Drag(int x, int y, int dx, int dy, int steps = 20) {
        Reveal(x);
        PointerPress(ScreenX(x), ScreenY(y));
        for (int i = 1; i <= steps; ++i) {
            PointerMove(ScreenX(x) + dx * i / steps, ScreenY(y) + dy * i / steps);
            DrawFrame();
        }
        PointerRelease(ScreenX(x) + dx, ScreenY(y) + dy);
        DrawFrame();
    }

    TempDir dir_;
    Banks loaded_;
};

TEST_F(JournalTest, SquarePutIsOneStepThatUndoAndRedoPutBackAndRepaint) {
    const Banks before = romImage.banks;
    SDL_Surface* base = Map().baseSurface.get();
    const std::vector<uint8_t> pictureBefore = SurfaceBytes(base);
    Map().scrollX = 0;
    PutSquare(2, 3, 7);
    ASSERT_EQ(editJournal.StepCount(), 1u);
    ASSERT_NE(romImage.banks, before);
    const Banks edited = romImage.banks;
    const std::vector<uint8_t> pictureEdited = SurfaceBytes(base);
    ASSERT_NE(pictureEdited, pictureBefore);
    Map().scrollX = 37;

    EXPECT_TRUE(UndoCommand());
    EXPECT_EQ(romImage.banks, before);
    EXPECT_EQ(SurfaceBytes(base), pictureBefore) << "the cell is repainted at once";
    EXPECT_EQ(Map().scrollX, 37) << "the map keeps its scroll position";
    EXPECT_EQ(levelState.selectedX, 2);
    EXPECT_EQ(levelState.selectedY, 3);
    EXPECT_FALSE(UndoCommand());

    EXPECT_TRUE(RedoCommand());
    EXPECT_EQ(romImage.banks, edited);
    EXPECT_EQ(SurfaceBytes(base), pictureEdited);
    EXPECT_FALSE(RedoCommand());
}

// Each ranged kind's ends and the items, dragged a long way: one step of a few bytes, undone exactly.
TEST_F(JournalTest, LongDragsAreOneStepAndUndoExactly) {
    struct Grab {
        int x, y;
    };
    struct Case {
        const char* what;
        int code;
        Grab (*grab)(unsigned record);  // the press, in level pixels
        bool selectFirst;               // ends of ants and birds grab only once selected
        int dx, dy;
    };
    const Case cases[] = {
        {"crystal whole", 12, [](unsigned r) { return Grab{Word(r) + 4, Byte(r + 2)}; }, false, 40, 0},
        {"spider top end", 0, [](unsigned r) { return Grab{Word(r) + 8, Byte(r + 2) + 1}; }, false, 0, -9},
        {"drop whole", 5, [](unsigned r) { return Grab{Word(r) + 4, (Byte(r + 2) + Byte(r + 3)) / 2 + 1}; }, false, 30, -7},
        {"drop bottom end", 5, [](unsigned r) { return Grab{Word(r) + 4, Byte(r + 3) + 6}; }, false, 0, 9},
        {"ant left end", 6, [](unsigned r) { return Grab{Word(r) + 1, Byte(r + 4) + 2}; }, true, -15, 0},
        {"ant right end", 6, [](unsigned r) { return Grab{Word(r + 2) + 14, Byte(r + 4) + 2}; }, true, 25, 0},
        {"bird right edge", 8, [](unsigned r) { return Grab{Word(r + 2) - 1, Byte(r + 4) + 20}; }, true, 30, 0},
        {"bird bottom edge", 8, [](unsigned r) { return Grab{Word(r) + 20, Byte(r + 5) - 1}; }, true, 0, -30},
    };
    for (const Case& c : cases) {
        const ObjectAt object = ShowLevelWith(c.code);
        ASSERT_NE(object.code, -1) << c.what;
        if (c.selectFirst) {
            // A press on the sprite selects the object and writes nothing.
            const Grab sprite = c.code == 6 ? Grab{Word(object.record + 2) - 10, Byte(object.record + 4) + 2}
                                            : Grab{Word(object.record) + 2, Byte(object.record + 4) + 2};
            Reveal(sprite.x);
            const size_t steps = editJournal.StepCount();
            PointerPress(ScreenX(sprite.x), ScreenY(sprite.y));
            PointerRelease(ScreenX(sprite.x), ScreenY(sprite.y));
            DrawFrame();
            ASSERT_EQ(editJournal.StepCount(), steps) << c.what;
        }
        const Banks before = romImage.banks;
        const size_t steps = editJournal.StepCount();
        const Grab at = c.grab(object.record);
        Drag(at.x, at.y, c.dx, c.dy, 60);
        ASSERT_EQ(editJournal.StepCount(), steps + 1) << c.what;
        const JournalStep step = editJournal.UndoStep();
        const unsigned size = unsigned(KindRowForCode(c.code)->recordSize);
        EXPECT_LE(step.changes.size(), size) << c.what;
        for (const ByteChange& change : step.changes) {
            EXPECT_EQ(change.bank, 1) << c.what;
            EXPECT_GE(change.offset + 0x8000u, object.record) << c.what;
            EXPECT_LT(change.offset + 0x8000u, object.record + size) << c.what;
        }
        ASSERT_TRUE(UndoCommand());
        EXPECT_EQ(romImage.banks, before) << c.what;
        ASSERT_TRUE(RedoCommand());
        EXPECT_NE(romImage.banks, before) << c.what;
    }
}

TEST_F(JournalTest, DragBackToWhereItBeganLeavesNoStep) {
    const ObjectAt crystal = Find(12);
    ASSERT_NE(crystal.code, -1);
    const int x = Word(crystal.record) + 4, y = Byte(crystal.record + 2);
    Reveal(x);
    PointerPress(ScreenX(x), ScreenY(y));
    for (int dx : {10, 30, 50, 20, 0}) {
        PointerMove(ScreenX(x) + dx, ScreenY(y));
        DrawFrame();
    }
    PointerRelease(ScreenX(x), ScreenY(y));
    DrawFrame();
    EXPECT_EQ(editJournal.StepCount(), 0u);
    EXPECT_FALSE(CanUndo());
    EXPECT_FALSE(HasUnsavedEdits());
    EXPECT_EQ(romImage.banks, loaded_);
}

TEST_F(JournalTest, UndoOfAnotherLevelsStepShowsThatLevelFirst) {
    PutSquare(1, 1, 3);
    StepLevel(+1);
    StepLevel(+1);
    ASSERT_EQ(levelState.level, 2);
    ASSERT_TRUE(UndoCommand());
    EXPECT_EQ(levelState.level, 0);
    EXPECT_EQ(romImage.banks, loaded_);
    StepLevel(+1);
    ASSERT_TRUE(RedoCommand());
    EXPECT_EQ(levelState.level, 0);
    EXPECT_NE(romImage.banks, loaded_);
}

TEST_F(JournalTest, NewEditAfterUndoDropsTheRedoSteps) {
    PutSquare(0, 0, 1);
    PutSquare(1, 0, 2);
    ASSERT_TRUE(UndoCommand());
    ASSERT_TRUE(CanRedo());
    PutSquare(2, 0, 3);
    EXPECT_FALSE(CanRedo());
    EXPECT_EQ(editJournal.StepCount(), 2u);
    ASSERT_TRUE(UndoCommand());
    ASSERT_TRUE(UndoCommand());
    EXPECT_FALSE(UndoCommand());
    EXPECT_EQ(romImage.banks, loaded_);
}

TEST_F(JournalTest, UnsavedMarkFollowsTheSavedPosition) {
    EXPECT_FALSE(HasUnsavedEdits());
    PutSquare(0, 0, 1);
    EXPECT_TRUE(HasUnsavedEdits());
    ASSERT_TRUE(UndoCommand());
    EXPECT_FALSE(HasUnsavedEdits()) << "undone back to what was opened";
    ASSERT_TRUE(RedoCommand());
    ASSERT_TRUE(SaveAsCartridgeCommand(dir_.Path("saved.nes")));
    EXPECT_FALSE(HasUnsavedEdits());
    ASSERT_TRUE(UndoCommand());
    EXPECT_TRUE(HasUnsavedEdits());
    ASSERT_TRUE(RedoCommand());
    EXPECT_FALSE(HasUnsavedEdits());
    // Once a new edit drops the saved step, no undo or redo reaches the saved bytes again.
    ASSERT_TRUE(UndoCommand());
    PutSquare(3, 0, 2);
    ASSERT_TRUE(UndoCommand());
    EXPECT_TRUE(HasUnsavedEdits());
    // A failed save keeps the mark.
    PutSquare(3, 0, 2);
    EXPECT_FALSE(SaveAsCartridgeCommand(dir_.Path("no-such-folder/x.nes")));
    EXPECT_TRUE(HasUnsavedEdits());
}

TEST_F(JournalTest, OpenStartsAnEmptyJournal) {
    PutSquare(0, 0, 1);
    ASSERT_TRUE(CanUndo());
    OpenCartridgeCommand(dir_.Path("demo.nes"));
    EXPECT_FALSE(CanUndo());
    EXPECT_FALSE(CanRedo());
    EXPECT_FALSE(HasUnsavedEdits());
    EXPECT_EQ(romImage.banks, loaded_);
}

TEST_F(JournalTest, NothingIsUndoneDuringADragOrWithoutAUsableCartridge) {
    PutSquare(0, 0, 1);
    const ObjectAt crystal = Find(12);
    const int x = Word(crystal.record) + 4, y = Byte(crystal.record + 2);
    Reveal(x);
    PointerPress(ScreenX(x), ScreenY(y));
    EXPECT_FALSE(UndoCommand()) << "the button still holds an object";
    PointerRelease(ScreenX(x), ScreenY(y));
    ReportBadRom();
    EXPECT_FALSE(CanUndo());
    EXPECT_FALSE(UndoCommand());
}

TEST_F(JournalTest, AWriteOutsideACommandIsAStepOfItsOwn) {
    romImage.SelectBank(2);
    romImage.WriteByte(0x8123, uint8_t(romImage.ReadByte(0x8123) + 1));
    EXPECT_EQ(editJournal.StepCount(), 1u);
    ASSERT_TRUE(UndoCommand());
    EXPECT_EQ(romImage.banks, loaded_);
}

// 10,000 square puts and 1,000 long drags of a bird (six bytes, 500 writes each).
TEST(JournalSize, ALongSessionStaysUnderTwoMegabytes) {
    EditJournal journal;
    for (int i = 0; i < 10000; ++i) {
        journal.BeginStep(i % 50);
        journal.Record(2, size_t(i % 0x4000), 0, uint8_t(1 + i % 200));
        journal.EndStep();
    }
    for (int d = 0; d < 1000; ++d) {
        journal.BeginStep(d % 50);
        for (int cycle = 0; cycle < 500; ++cycle) {
            for (size_t b = 0; b < 6; ++b) journal.Record(1, 0x0D66 + b, uint8_t(b), uint8_t(cycle + b + 1));
        }
        journal.EndStep();
    }
    EXPECT_EQ(journal.StepCount(), 11000u);
    EXPECT_LT(journal.MemoryBytes(), 2u * 1024 * 1024);
}

}  // namespace
