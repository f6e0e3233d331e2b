// Undo and redo: the journal of the editor's byte writes, its steps, and the unsaved-edits mark.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editor/EditJournal.h"
#include "editor/Translate.h"
#include "editor/Editor.h"
#include "level/LevelState.h"
#include "objects/KindTable.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "tests/support/Catalog.h"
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
        S().Open(dir_.Path("demo.nes"));
        ASSERT_TRUE(Doc().cart.usable);
        loaded_ = Rom().banks;
    }

    Widget& Map() { return *Widgets().Find("Level"); }
    Widget& Picker() { return *Widgets().Find("SquaresList"); }

    // Level pixel (x, y) on the screen, the map scrolled so that it is in view.
    void Reveal(int x) {
        Widget& map = Map();
        map.scrollX = std::clamp(x - 100, 0, std::max(0, map.contentWidth - map.viewWidth));
    }
    int ScreenX(int x) { return x + Map().x - Map().scrollX; }
    int ScreenY(int y) { return y + Map().y - Map().scrollY; }

    // Selects map cell (column, row) and clicks picker square `square` (in the picker's first rows).
    void PutSquare(int column, int row, int square) {
        Reveal(column * 32);
        S().PointerPress(ScreenX(column * 32 + 5), ScreenY(row * 32 + 5));
        S().PointerRelease(ScreenX(column * 32 + 5), ScreenY(row * 32 + 5));
        const int pitch = 34;
        S().PointerPress(Picker().x + pitch * (square % 10) + 3, Picker().y + pitch * (square / 10) + 3);
        S().PointerRelease(Picker().x + pitch * (square % 10) + 3, Picker().y + pitch * (square / 10) + 3);
    }

    // The first object of this kind on the level shown.
    ObjectAt Find(int code) {
        const LevelHeader& header = St().level.header;
        for (unsigned e = unsigned(header.objectEntry);; e += 3) {
            if (Rom().ReadByte(1, e) != header.levelKey) return {};
            if (Rom().ReadByte(1, e + 1) == code) {
                const KindRow* row = KindRowForCode(code);
                return {code, row->base + unsigned(Rom().ReadByte(1, e + 2)) * unsigned(row->recordSize)};
            }
        }
    }
    // Shows the first level, from level 0 on, that has an object of this kind, and returns it.
    ObjectAt ShowLevelWith(int code) {
        for (int n = 0; n < 50; n = NextLevel(n, +1)) {
            if (S().Level() != n) S().ShowLevel(n);
            if (ObjectAt object = Find(code); object.code >= 0) return object;
            if (n == 49) break;
        }
        return {};
    }
    int Word(unsigned address) { return Rom().banks[1][address - 0x8000] | Rom().banks[1][address - 0x7FFF] << 8; }
    int Byte(unsigned address) { return Rom().banks[1][address - 0x8000]; }

    // Presses at level pixel (x, y), moves by (dx, dy) over several cycles, then lets go.
    void Drag(int x, int y, int dx, int dy, int steps = 20) {
        Reveal(x);
        S().PointerPress(ScreenX(x), ScreenY(y));
        for (int i = 1; i <= steps; ++i) {
            S().PointerMove(ScreenX(x) + dx * i / steps, ScreenY(y) + dy * i / steps);
            S().DrawFrame();
        }
        S().PointerRelease(ScreenX(x) + dx, ScreenY(y) + dy);
        S().DrawFrame();
    }

    TempDir dir_;
    Banks loaded_;
};

TEST_F(JournalTest, SquarePutIsOneStepThatUndoAndRedoPutBackAndRepaint) {
    const Banks before = Rom().banks;
    SDL_Surface* base = Map().baseSurface.get();
    const std::vector<uint8_t> pictureBefore = SurfaceBytes(base);
    Map().scrollX = 0;
    PutSquare(2, 3, 7);
    ASSERT_EQ(Doc().journal.StepCount(), 1u);
    ASSERT_NE(Rom().banks, before);
    const Banks edited = Rom().banks;
    const std::vector<uint8_t> pictureEdited = SurfaceBytes(base);
    ASSERT_NE(pictureEdited, pictureBefore);
    Map().scrollX = 37;

    EXPECT_TRUE(S().Undo());
    EXPECT_EQ(Rom().banks, before);
    EXPECT_EQ(SurfaceBytes(base), pictureBefore) << "the cell is repainted at once";
    EXPECT_EQ(Map().scrollX, 37) << "the map keeps its scroll position";
    EXPECT_EQ(St().level.selectedX, 2);
    EXPECT_EQ(St().level.selectedY, 3);
    EXPECT_FALSE(S().Undo());

    EXPECT_TRUE(S().Redo());
    EXPECT_EQ(Rom().banks, edited);
    EXPECT_EQ(SurfaceBytes(base), pictureEdited);
    EXPECT_FALSE(S().Redo());
}

// Undo shows the bytes it puts back wherever they show: a square's definition in its map cells
// and its picker square, the shared colour (reloaded into the palette) in both widgets.
TEST_F(JournalTest, UndoOfADefinitionOrPaletteWriteRepaintsBothWidgets) {
    const LevelHeader& header = St().level.header;
    // Cell (0, 5) is plain ground on every demo level but 16.
    const int ground = Rom().ReadByte(header.mapBank, unsigned(header.mapAddress + 5 * header.width));
    struct Case {
        const char* what;
        int bank;
        unsigned address;
    };
    const Case cases[] = {
        {"first tile of the ground square", header.squaresBank,
         unsigned(header.squaresAddress) + kSquareBytes * unsigned(ground)},
        {"shared background colour", header.paletteBank, unsigned(header.paletteAddress) + kPaletteFirstByte},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_Surface* map = Map().baseSurface.get();
        SDL_Surface* picker = Picker().baseSurface.get();
        const std::vector<uint8_t> mapBefore = SurfaceBytes(map), pickerBefore = SurfaceBytes(picker);
        Rom().WriteByte(c.bank, c.address, uint8_t(Rom().ReadByte(c.bank, c.address) + 1));
        const std::vector<uint8_t> mapEdited = SurfaceBytes(map), pickerEdited = SurfaceBytes(picker);
        ASSERT_NE(mapEdited, mapBefore);
        ASSERT_NE(pickerEdited, pickerBefore);

        ASSERT_TRUE(S().Undo());
        EXPECT_EQ(SurfaceBytes(map), mapBefore);
        EXPECT_EQ(SurfaceBytes(picker), pickerBefore);
        ASSERT_TRUE(S().Redo());
        EXPECT_EQ(SurfaceBytes(map), mapEdited);
        EXPECT_EQ(SurfaceBytes(picker), pickerEdited);
    }
}

// Each ranged kind's ends and the items, dragged a long way: one step of a few bytes, undone exactly.
TEST_F(JournalTest, LongDragsAreOneStepAndUndoExactly) {
    struct PressAt {
        int x, y;
    };
    struct Case {
        const char* what;
        int code;
        std::function<PressAt(unsigned record)> grab;  // the press, in level pixels
        bool selectFirst;               // ends of ants and birds grab only once selected
        int dx, dy;
    };
    const Case cases[] = {
        {"crystal whole", 12, [this](unsigned r) { return PressAt{Word(r) + 4, Byte(r + 2)}; }, false, 40, 0},
        {"spider top end", 0, [this](unsigned r) { return PressAt{Word(r) + 8, Byte(r + 2) + 1}; }, false, 0, -9},
        {"drop whole", 5, [this](unsigned r) { return PressAt{Word(r) + 4, (Byte(r + 2) + Byte(r + 3)) / 2 + 1}; }, false, 30, -7},
        {"drop bottom end", 5, [this](unsigned r) { return PressAt{Word(r) + 4, Byte(r + 3) + 6}; }, false, 0, 9},
        {"ant left end", 6, [this](unsigned r) { return PressAt{Word(r) + 1, Byte(r + 4) + 2}; }, true, -15, 0},
        {"ant right end", 6, [this](unsigned r) { return PressAt{Word(r + 2) + 14, Byte(r + 4) + 2}; }, true, 25, 0},
        {"bird right edge", 8, [this](unsigned r) { return PressAt{Word(r + 2) - 1, Byte(r + 4) + 20}; }, true, 30, 0},
        {"bird bottom edge", 8, [this](unsigned r) { return PressAt{Word(r) + 20, Byte(r + 5) - 1}; }, true, 0, -30},
    };
    for (const Case& c : cases) {
        const ObjectAt object = ShowLevelWith(c.code);
        ASSERT_NE(object.code, -1) << c.what;
        if (c.selectFirst) {
            // A press on the sprite selects the object and writes nothing.
            const PressAt sprite = c.code == 6 ? PressAt{Word(object.record + 2) - 10, Byte(object.record + 4) + 2}
                                               : PressAt{Word(object.record) + 2, Byte(object.record + 4) + 2};
            Reveal(sprite.x);
            const size_t steps = Doc().journal.StepCount();
            S().PointerPress(ScreenX(sprite.x), ScreenY(sprite.y));
            S().PointerRelease(ScreenX(sprite.x), ScreenY(sprite.y));
            S().DrawFrame();
            ASSERT_EQ(Doc().journal.StepCount(), steps) << c.what;
        }
        const Banks before = Rom().banks;
        const size_t steps = Doc().journal.StepCount();
        const PressAt at = c.grab(object.record);
        Drag(at.x, at.y, c.dx, c.dy, 60);
        ASSERT_EQ(Doc().journal.StepCount(), steps + 1) << c.what;
        // Named by what the drag did to which kind: "przesunięcie obiektu (kryształ)".
        const bool whole = std::string(c.what).find("whole") != std::string::npos;
        EXPECT_EQ(S().UndoName().rfind(whole ? "przesunięcie obiektu (" : "zakres obiektu (", 0), 0u)
            << c.what << ": " << S().UndoName();
        const JournalStep step = Doc().journal.UndoStep();
        const unsigned size = unsigned(KindRowForCode(c.code)->recordSize);
        EXPECT_LE(step.changes.size(), size) << c.what;
        for (const ByteChange& change : step.changes) {
            EXPECT_EQ(change.bank, 1) << c.what;
            EXPECT_GE(change.offset + 0x8000u, object.record) << c.what;
            EXPECT_LT(change.offset + 0x8000u, object.record + size) << c.what;
        }
        ASSERT_TRUE(S().Undo());
        EXPECT_EQ(Rom().banks, before) << c.what;
        ASSERT_TRUE(S().Redo());
        EXPECT_NE(Rom().banks, before) << c.what;
    }
}

// In English the step and the status bar name the kind in English too.
TEST_F(JournalTest, ADragsStepNamesTheKindInTheUsersLanguage) {
    const std::map<std::string, std::string> english = ReadCatalog(TAMLO_SOURCE_DIR "/po/en.po");
    ASSERT_FALSE(english.empty());
    struct Reset {
        ~Reset() { SetTranslator(nullptr); }
    } reset;
    SetTranslator([&english](const char* text) {
        const auto found = english.find(text);
        return found == english.end() ? std::string(text) : found->second;
    });
    const ObjectAt crystal = Find(12);
    ASSERT_NE(crystal.code, -1);
    const int x = Word(crystal.record) + 4, y = Byte(crystal.record + 2);
    Reveal(x);
    S().PointerPress(ScreenX(x), ScreenY(y));
    S().PointerMove(ScreenX(x) + 20, ScreenY(y));
    S().DrawFrame();
    S().PointerRelease(ScreenX(x) + 20, ScreenY(y));
    S().DrawFrame();
    EXPECT_EQ(S().UndoName(), "object moved (crystal)");
    EXPECT_NE(S().StatusText().find(" | crystal: x "), std::string::npos) << S().StatusText();
}

TEST_F(JournalTest, DragBackToWhereItBeganLeavesNoStep) {
    const ObjectAt crystal = Find(12);
    ASSERT_NE(crystal.code, -1);
    const int x = Word(crystal.record) + 4, y = Byte(crystal.record + 2);
    Reveal(x);
    S().PointerPress(ScreenX(x), ScreenY(y));
    for (int dx : {10, 30, 50, 20, 0}) {
        S().PointerMove(ScreenX(x) + dx, ScreenY(y));
        S().DrawFrame();
    }
    S().PointerRelease(ScreenX(x), ScreenY(y));
    S().DrawFrame();
    EXPECT_EQ(Doc().journal.StepCount(), 0u);
    EXPECT_FALSE(S().CanUndo());
    EXPECT_FALSE(S().HasUnsavedEdits());
    EXPECT_EQ(Rom().banks, loaded_);
}

// Escape while dragging puts the object back where the press found it and leaves no step; the
// rest of the drag moves nothing.
TEST_F(JournalTest, EscapeDuringADragPutsTheObjectBack) {
    const ObjectAt crystal = ShowLevelWith(12);
    ASSERT_NE(crystal.code, -1);
    const Banks before = Rom().banks;
    const int x = Word(crystal.record) + 4, y = Byte(crystal.record + 2);
    Reveal(x);
    S().PointerPress(ScreenX(x), ScreenY(y));
    for (int dx : {10, 30, 50}) {
        S().PointerMove(ScreenX(x) + dx, ScreenY(y));
        S().DrawFrame();
    }
    ASSERT_NE(Rom().banks, before) << "the drag moved nothing";
    S().Escape();
    EXPECT_EQ(Rom().banks, before);
    S().PointerMove(ScreenX(x) + 70, ScreenY(y));
    S().DrawFrame();
    S().PointerRelease(ScreenX(x) + 70, ScreenY(y));
    S().DrawFrame();
    EXPECT_EQ(Rom().banks, before);
    EXPECT_FALSE(S().CanUndo());
    EXPECT_FALSE(S().HasUnsavedEdits());
    EXPECT_EQ(S().Status().notice, "Przeciąganie przerwane");
    // The next drag is an ordinary one again.
    Drag(x, y, 40, 0);
    EXPECT_TRUE(S().CanUndo());
}

TEST_F(JournalTest, UndoOfAnotherLevelsStepShowsThatLevelFirst) {
    PutSquare(1, 1, 3);
    S().StepLevel(+1);
    S().StepLevel(+1);
    ASSERT_EQ(St().level.level, 2);
    ASSERT_TRUE(S().Undo());
    EXPECT_EQ(St().level.level, 0);
    EXPECT_EQ(Rom().banks, loaded_);
    S().StepLevel(+1);
    ASSERT_TRUE(S().Redo());
    EXPECT_EQ(St().level.level, 0);
    EXPECT_NE(Rom().banks, loaded_);
}

TEST_F(JournalTest, NewEditAfterUndoDropsTheRedoSteps) {
    PutSquare(0, 0, 1);
    PutSquare(1, 0, 2);
    ASSERT_TRUE(S().Undo());
    ASSERT_TRUE(S().CanRedo());
    PutSquare(2, 0, 3);
    EXPECT_FALSE(S().CanRedo());
    EXPECT_EQ(Doc().journal.StepCount(), 2u);
    ASSERT_TRUE(S().Undo());
    ASSERT_TRUE(S().Undo());
    EXPECT_FALSE(S().Undo());
    EXPECT_EQ(Rom().banks, loaded_);
}

TEST_F(JournalTest, UnsavedMarkFollowsTheSavedPosition) {
    EXPECT_FALSE(S().HasUnsavedEdits());
    PutSquare(0, 0, 1);
    EXPECT_TRUE(S().HasUnsavedEdits());
    ASSERT_TRUE(S().Undo());
    EXPECT_FALSE(S().HasUnsavedEdits()) << "undone back to what was opened";
    ASSERT_TRUE(S().Redo());
    ASSERT_TRUE(S().SaveAs(dir_.Path("saved.nes")));
    EXPECT_FALSE(S().HasUnsavedEdits());
    ASSERT_TRUE(S().Undo());
    EXPECT_TRUE(S().HasUnsavedEdits());
    ASSERT_TRUE(S().Redo());
    EXPECT_FALSE(S().HasUnsavedEdits());
    // Once a new edit drops the saved step, no undo or redo reaches the saved bytes again.
    ASSERT_TRUE(S().Undo());
    PutSquare(3, 0, 2);
    ASSERT_TRUE(S().Undo());
    EXPECT_TRUE(S().HasUnsavedEdits());
    // A failed save keeps the mark.
    PutSquare(3, 0, 2);
    EXPECT_FALSE(S().SaveAs(dir_.Path("no-such-folder/x.nes")));
    EXPECT_TRUE(S().HasUnsavedEdits());
}

TEST_F(JournalTest, OpenStartsAnEmptyJournal) {
    PutSquare(0, 0, 1);
    ASSERT_TRUE(S().CanUndo());
    S().Open(dir_.Path("demo.nes"));
    EXPECT_FALSE(S().CanUndo());
    EXPECT_FALSE(S().CanRedo());
    EXPECT_FALSE(S().HasUnsavedEdits());
    EXPECT_EQ(Rom().banks, loaded_);
}

TEST_F(JournalTest, NothingIsUndoneDuringADragOrWithoutAUsableCartridge) {
    PutSquare(0, 0, 1);
    const ObjectAt crystal = Find(12);
    const int x = Word(crystal.record) + 4, y = Byte(crystal.record + 2);
    Reveal(x);
    S().PointerPress(ScreenX(x), ScreenY(y));
    EXPECT_FALSE(S().Undo()) << "the button still holds an object";
    S().PointerRelease(ScreenX(x), ScreenY(y));
    Doc().cart.ReportBadRom();
    EXPECT_FALSE(S().CanUndo());
    EXPECT_FALSE(S().Undo());
}

TEST_F(JournalTest, AWriteOutsideACommandIsAStepOfItsOwn) {
    Rom().WriteByte(2, 0x8123, uint8_t(Rom().ReadByte(2, 0x8123) + 1));
    EXPECT_EQ(Doc().journal.StepCount(), 1u);
    ASSERT_TRUE(S().Undo());
    EXPECT_EQ(Rom().banks, loaded_);
}

// Runs of bytes written together (a fill, a block) go into a step as one record each; within the
// step they merge with single bytes and other runs over the same bytes, as single bytes merge:
// each byte keeps the value before its first write and after its last.
TEST_F(JournalTest, RunsMergeWithTheStepsOtherWritesAndUndoExactly) {
    struct Write {
        unsigned address;          // in bank 2's window, or on into the fixed bank
        std::vector<uint8_t> xors;  // each byte gets its loaded value xor this (0: as loaded); one: WriteByte
    };
    auto run = [](unsigned address, size_t count, uint8_t x) { return Write{address, std::vector<uint8_t>(count, x)}; };
    struct Case {
        const char* name;
        std::vector<Write> writes;
    };
    const Case cases[] = {
        {"a run alone", {run(0x8100, 40, 0x5A)}},
        {"single bytes before and after the run, inside it",
         {run(0x8105, 1, 0x11), run(0x8100, 40, 0x5A), run(0x8110, 1, 0x22), run(0x8100, 1, 0)}},
        {"a run over a long step's single bytes, then single bytes in it",
         [&] {
             std::vector<Write> w;
             for (unsigned i = 0; i < 40; ++i) w.push_back(run(0x8200 + i, 1, uint8_t(i + 1)));
             w.push_back(run(0x8210, 64, 0x77));
             w.push_back(run(0x8220, 1, 0));
             w.push_back(run(0x8240, 1, 0x33));
             return w;
         }()},
        {"runs over runs, one putting bytes back", {run(0x8300, 20, 0x01), run(0x8310, 20, 0x02), run(0x8305, 3, 0)}},
        {"a run from the switched window on into the fixed bank", {run(0xBFF0, 32, 0x0F), run(0xBFFF, 1, 0)}},
        {"bytes of a run with their own values", {Write{0x8500, {0, 3, 0, 0, 4, 0}}}},
        {"a step that puts every byte back", {run(0x8400, 10, 0x3C), run(0x8402, 1, 0), run(0x8400, 10, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RomImage expected = Rom();  // a copy without the journal's hooks, written the same way
        Doc().BeginStep(S().Level());
        for (const Write& w : c.writes) {
            std::vector<uint8_t> values;
            for (size_t i = 0; i < w.xors.size(); ++i) {
                size_t bank, offset;
                ASSERT_TRUE(Rom().Locate(2, w.address + unsigned(i), bank, offset));
                values.push_back(uint8_t(loaded_[bank][offset] ^ w.xors[i]));
            }
            if (values.size() == 1) {
                Rom().WriteByte(2, w.address, values[0]);
            } else {
                Rom().WriteBytes(2, w.address, values.data(), values.size());
            }
            expected.WriteBytes(2, w.address, values.data(), values.size());
        }
        size_t changed = 0;
        for (size_t b = 0; b < loaded_.size(); ++b) {
            for (size_t o = 0; o < loaded_[b].size(); ++o) changed += loaded_[b][o] != expected.banks[b][o];
        }
        EXPECT_EQ(Doc().journal.OpenStepChanges(), changed);
        Doc().EndStep();
        ASSERT_EQ(Rom().banks, expected.banks);
        if (changed == 0) {
            EXPECT_FALSE(S().CanUndo()) << "a step that changed nothing was kept";
            continue;
        }
        ASSERT_TRUE(S().CanUndo());
        const JournalStep step = Doc().journal.UndoStep();
        EXPECT_EQ(step.changes.size(), changed);
        for (const ByteChange& ch : step.changes) {
            EXPECT_EQ(ch.before, loaded_[ch.bank][ch.offset]);
            EXPECT_EQ(ch.after, expected.banks[ch.bank][ch.offset]);
        }
        ASSERT_TRUE(S().Undo());
        EXPECT_EQ(Rom().banks, loaded_);
        ASSERT_TRUE(S().Redo());
        EXPECT_EQ(Rom().banks, expected.banks);
        ASSERT_TRUE(S().Undo());
        EXPECT_EQ(Rom().banks, loaded_);
    }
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
