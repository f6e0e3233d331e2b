// The map tools of a session, driven as the window drives them: the brush, the picker and the
// eyedropper in each tool, the rectangle with copy and paste across levels, the fill, the replace
// and the grid. Each edit is one undo step that touches nothing but map bytes of the level shown.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "editor/MapTools.h"
#include "editor/Translate.h"
#include "level/LevelView.h"
#include "tests/support/Catalog.h"
#include "tests/support/TestSupport.h"
#include "tools/CartridgeBuilder.h"

namespace {

constexpr int kWidth = 40;  // SmallCartridge's levels: sky 0, stones 3 in row 2, bricks 1 in row 4, ground 2

class MapEditingTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        const CartridgeBuilder cart = SmallCartridge(kWidth);
        ASSERT_TRUE(cart.error.empty()) << cart.error;
        S().OpenBytes(cart.FileBytes());
        opened_ = Banks();
    }

    std::vector<uint8_t> Banks() {
        std::vector<uint8_t> bytes;
        for (const auto& bank : Rom().banks) bytes.insert(bytes.end(), bank.begin(), bank.end());
        return bytes;
    }
    int CellAt(int x, int y) {
        const LevelHeader& h = St().level.header;
        return Rom().ReadByte(h.mapBank, unsigned(h.mapAddress + x + y * h.width));
    }
    // The screen pixel at the middle of map cell (x, y) as the view is scrolled now.
    int ScreenX(int x) { return 16 + 32 * x + 16 - Widgets().Find(kMapWidget)->scrollX; }
    int ScreenY(int y) { return 16 + 32 * y + 16; }
    void Click(int x, int y) {
        S().PointerPress(ScreenX(x), ScreenY(y));
        S().PointerRelease(ScreenX(x), ScreenY(y));
    }
    void Drag(Cell from, Cell to) {
        S().PointerPress(ScreenX(from.x), ScreenY(from.y));
        S().PointerMove(ScreenX(to.x), ScreenY(to.y));
        S().PointerRelease(ScreenX(to.x), ScreenY(to.y));
    }
    // Every byte but the map cells of level 0 is as opened.
    void ExpectOnlyMapChanged() {
        const LevelHeader& h = St().level.header;
        std::vector<uint8_t> now = Banks(), before = opened_;
        size_t bank, offset;
        for (int i = 0; i < h.width * h.height; ++i) {
            ASSERT_TRUE(Rom().Locate(h.mapBank, unsigned(h.mapAddress + i), bank, offset));
            now[bank * 0x4000 + offset] = before[bank * 0x4000 + offset] = 0;
        }
        EXPECT_TRUE(now == before) << "a byte outside the map changed";
    }
    // Undo takes back exactly one step, after which the cartridge is as opened.
    void ExpectOneStep() {
        ExpectOnlyMapChanged();
        ASSERT_TRUE(S().Undo());
        EXPECT_FALSE(S().CanUndo());
        EXPECT_TRUE(Banks() == opened_);
        EXPECT_FALSE(S().HasUnsavedEdits());
    }

    std::vector<uint8_t> opened_;
};

TEST_F(MapEditingTest, ABrushStrokeLeavesNoGapAndIsOneStep) {
    S().SetTool(Tool::Brush);
    St().picker.SetSelected(3);
    // One move across many cells, as a fast pointer gives between two events.
    S().PointerPress(ScreenX(0), ScreenY(0));
    S().PointerMove(ScreenX(7), ScreenY(3));
    S().PointerMove(ScreenX(9), ScreenY(3));
    S().PointerRelease(ScreenX(9), ScreenY(3));
    std::vector<Cell> painted = CellsOnLine({0, 0}, {7, 3});
    for (const Cell c : CellsOnLine({7, 3}, {9, 3})) painted.push_back(c);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool inStroke = std::find(painted.begin(), painted.end(), Cell{x, y}) != painted.end();
            EXPECT_EQ(CellAt(x, y), inStroke ? 3 : SmallCartridgeCell(x, y)) << x << ", " << y;
        }
    }
    EXPECT_EQ(St().level.selectedX, 0) << "the brush selects no cell";
    ExpectOneStep();
}

TEST_F(MapEditingTest, ABrushPaintsOnlyWhatTheViewShows) {
    S().SetTool(Tool::Brush);
    St().picker.SetSelected(3);
    const Widget& map = *Widgets().Find(kMapWidget);
    S().PointerPress(ScreenX(8), ScreenY(0));
    S().PointerMove(map.x + map.viewWidth + 300, ScreenY(0));  // far right of the view
    S().PointerRelease(map.x + map.viewWidth + 300, ScreenY(0));
    // The move scrolled the view by one square; nothing beyond what it then showed is painted.
    EXPECT_EQ(map.scrollX, 32);
    const int lastShown = (map.scrollX + map.viewWidth - 1) / 32;
    for (int x = 0; x < kWidth; ++x) EXPECT_EQ(CellAt(x, 0), x >= 8 && x <= lastShown ? 3 : 0) << x;
}

TEST_F(MapEditingTest, ThePickerOnlyChoosesAndTheEyedropperOnlyPicks) {
    const Widget& picker = *Widgets().Find(kPickerWidget);
    St().level.selectedX = 5;
    for (Tool tool : {Tool::Brush, Tool::Rectangle, Tool::Fill}) {
        SCOPED_TRACE(ToolName(tool));
        S().SetTool(tool);
        S().PointerPress(picker.x + 34 * 2 + 5, picker.y + 5);
        S().PointerRelease(picker.x + 34 * 2 + 5, picker.y + 5);
        EXPECT_EQ(St().picker.selected, 2);
        S().PointerRightPress(ScreenX(3), ScreenY(2));  // a stone
        EXPECT_EQ(St().picker.selected, 3);
        EXPECT_EQ(St().level.selectedX, 5);
        EXPECT_FALSE(S().HasUnsavedEdits());
    }
    // A square far down the picker: it scrolls to show it.
    const LevelHeader& h = St().level.header;
    Rom().WriteByte(h.mapBank, unsigned(h.mapAddress + 1), 95);
    S().PointerRightPress(ScreenX(1), ScreenY(0));
    EXPECT_EQ(St().picker.selected, 95);
    EXPECT_GE(picker.scrollY + picker.viewHeight, 9 * 34 + 32);
    EXPECT_LE(picker.scrollY, 9 * 34);
}

TEST_F(MapEditingTest, ABlockCopiedIsPastedOnAnotherLevelAsOneStepEachClick) {
    S().SetTool(Tool::Rectangle);
    Drag({4, 2}, {2, 1});  // dragged up and left: the same rectangle
    ASSERT_TRUE(St().tools.rect.has_value());
    EXPECT_NE(S().Status().place.find("prostokąt 3 × 2"), std::string::npos) << S().Status().place;
    const std::string text = S().Copy();
    EXPECT_EQ(text, "TamloEdit block 3x2\n0 0 0\n0 3 0\n");
    EXPECT_FALSE(S().HasUnsavedEdits());

    S().StepLevel(1);
    EXPECT_FALSE(St().tools.rect.has_value()) << "a rectangle belongs to its level";
    opened_ = Banks();
    ASSERT_TRUE(S().Paste(text));
    Click(6, 3);
    EXPECT_EQ(CellAt(7, 4), 3);
    Click(10, 0);  // the stamp stays for more clicks
    EXPECT_EQ(CellAt(11, 1), 3);
    EXPECT_EQ(S().Status().notice, "Położono blok 3 × 2 w polu 10, 0");
    ASSERT_TRUE(S().Undo());
    EXPECT_EQ(CellAt(11, 1), 0);
    EXPECT_EQ(CellAt(7, 4), 3) << "each click is a step of its own";

    // Past the map's end only the part inside is written, and the status bar says so.
    Widgets().Find(kMapWidget)->scrollX = 32 * kWidth - Widgets().Find(kMapWidget)->viewWidth;
    S().PointerMove(ScreenX(kWidth - 2), ScreenY(4));
    EXPECT_NE(S().Status().place.find("blok wystaje poza mapę"), std::string::npos) << S().Status().place;
    Click(kWidth - 2, 4);
    EXPECT_EQ(S().Status().notice, "Położono blok 3 × 2 w polu 38, 4; część poza mapą pominięto");
    EXPECT_EQ(CellAt(kWidth - 1, 5), 3);

    // Escape drops the stamp: the next press marks a rectangle again.
    S().Escape();
    Widgets().Find(kMapWidget)->scrollX = 0;
    const std::vector<uint8_t> before = Banks();
    Click(1, 1);
    EXPECT_TRUE(Banks() == before);
    EXPECT_TRUE(St().tools.rect.has_value());
    S().Escape();
    EXPECT_FALSE(St().tools.rect.has_value());
}

TEST_F(MapEditingTest, WithoutARectangleCopyTakesTheSelectedCellAndTheRightButtonDropsAStamp) {
    Click(3, 2);  // Select: the stone cell
    EXPECT_EQ(S().Copy(), "TamloEdit block 1x1\n3\n");
    ASSERT_TRUE(S().Paste("TamloEdit block 1x1\n3\n"));
    S().PointerRightPress(ScreenX(0), ScreenY(0));
    EXPECT_FALSE(St().tools.stamp.has_value());
    EXPECT_EQ(St().picker.selected, 3) << "the right press that drops a stamp picks nothing";
    Click(0, 0);  // Select again: selects the cell, writes nothing
    EXPECT_TRUE(Banks() == opened_);
}

TEST_F(MapEditingTest, AClipboardThatIsNoUsableBlockChangesNothing) {
    const struct {
        std::string text, notice;
    } cases[] = {
        {"hello", std::string(kClipboardNoBlockText)},
        {"TamloEdit block 1x1\n300\n", std::string(kClipboardSquareRangeText) + "300"},
        {"TamloEdit block 256x1\n", std::string(kClipboardBlockSizeText)},
        {"TamloEdit block 2x1\n1\n", std::string(kClipboardDamagedText)},
        // Level 0 offers squares 0-99.
        {"TamloEdit block 3x1\n150 1 100\n", "Ta plansza nie ma kwadratów z bloku: 100, 150"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(S().Paste(c.text));
        EXPECT_EQ(S().Status().notice, c.notice);
        EXPECT_FALSE(St().tools.stamp.has_value());
    }
    Click(0, 0);
    EXPECT_TRUE(Banks() == opened_);
}

TEST_F(MapEditingTest, FillTakesTheConnectedAreaOrTheRectangle) {
    S().SetTool(Tool::Fill);
    St().picker.SetSelected(1);
    Click(0, 0);  // the sky, one area around the stones and bricks
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int was = SmallCartridgeCell(x, y);
            EXPECT_EQ(CellAt(x, y), was == 0 ? 1 : was) << x << ", " << y;
        }
    }
    ExpectOneStep();

    S().SetTool(Tool::Rectangle);
    Drag({0, 5}, {3, 5});
    S().SetTool(Tool::Fill);
    Click(1, 5);  // inside: the rectangle alone
    for (int x = 0; x < kWidth; ++x) EXPECT_EQ(CellAt(x, 5), x <= 3 ? 1 : 2) << x;
    EXPECT_EQ(S().Status().notice, "Wypełniono 4 pola kwadratem 1");
    // The cells written together are painted together: as the whole map painted afresh.
    const Widget& map = *Widgets().Find(kMapWidget);
    const std::vector<uint8_t> painted = SurfaceBytes(map.baseSurface.get());
    View().DrawMap();
    EXPECT_TRUE(SurfaceBytes(map.baseSurface.get()) == painted);
    ExpectOneStep();
}

TEST_F(MapEditingTest, ReplaceChangesEveryCellOfTheSquareAndSaysHowMany) {
    Click(0, 5);  // the ground
    St().picker.SetSelected(3);
    EXPECT_EQ(S().ReplaceSquare(), kWidth);
    for (int x = 0; x < kWidth; ++x) EXPECT_EQ(CellAt(x, 5), 3);
    EXPECT_EQ(S().Status().notice, "Zamieniono kwadrat 2 na 3 w 40 polach");
    ExpectOneStep();
}

TEST_F(MapEditingTest, TheGridAndTheMarksAreOnlyDrawn) {
    S().SetGrid(true);
    S().SetTool(Tool::Rectangle);
    Drag({1, 1}, {2, 2});
    S().DrawFrame();
    EXPECT_EQ(ScreenRGB(16 + 32, 16 + 100), 0x303030u) << "a grid line between cells 0 and 1";
    EXPECT_TRUE(Banks() == opened_);
    EXPECT_FALSE(S().HasUnsavedEdits());
    S().SetGrid(false);
    S().Escape();
    S().DrawFrame();
    EXPECT_NE(ScreenRGB(16 + 32, 16 + 100), 0x303030u);
}

TEST_F(MapEditingTest, TheStatusBarNamesTheTool) {
    for (Tool tool : {Tool::Select, Tool::Brush, Tool::Rectangle, Tool::Fill}) {
        S().SetTool(tool);
        EXPECT_EQ(S().Status().tool, ToolName(tool));
    }
    EXPECT_EQ(std::string(ToolName(Tool::Select)), "Zaznaczanie");
}

// A square chosen on a level with more squares stays chosen, but no way of writing puts it
// into a level that does not offer it: each says why and writes nothing.
TEST_F(MapEditingTest, ASquareTheLevelDoesNotOfferIsNeverWritten) {
    constexpr int kLevel = 39;
    const int last = SquaresList::MaxSquareIndex(kLevel);
    ASSERT_LT(last, 41);
    ASSERT_GE(SquaresList::MaxSquareIndex(0), 41);
    struct Case {
        const char* name;
        Tool tool;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"picker click in the empty part", Tool::Select, [this] { S().PickerClick(-1, -1); }},
        {"brush", Tool::Brush, [this] { Drag({0, 0}, {3, 0}); }},
        {"fill", Tool::Fill, [this] { Click(0, 0); }},
        {"replace", Tool::Select, [this] { S().ReplaceSquare(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S().ShowLevel(0);
        St().picker.SetSelected(41);
        S().ShowLevel(kLevel);
        S().SetTool(c.tool);
        const std::vector<uint8_t> before = Banks();
        c.act();
        EXPECT_TRUE(Banks() == before) << "a byte changed";
        EXPECT_EQ(S().Status().notice, "Ta plansza nie ma kwadratu 41");
        EXPECT_EQ(St().picker.selected, 41) << "the choice stays for levels that offer it";
        // The level's own last square is still written.
        St().picker.SetSelected(last);
        c.act();
        EXPECT_FALSE(Banks() == before) << "the level's last square was not written";
        while (S().Undo()) {
        }
        S().SetTool(Tool::Select);
    }
}

// The Edit menu names the step undo or redo would apply, and afterwards the notice says what was
// taken back or made again, never the edit that was taken back; in English (the catalog po/en.po
// as the translator) each name is translated whole, its numbers put in.
TEST_F(MapEditingTest, UndoAndRedoNameTheirStep) {
    struct Case {
        const char* name;
        std::function<void()> act;
        std::string step, english;
    };
    const Case cases[] = {
        {"brush", [this] { S().SetTool(Tool::Brush); St().picker.SetSelected(3); Drag({0, 0}, {9, 0}); }, "pędzel (10 pól)",
         "brush (10 cells)"},
        {"fill", [this] { S().SetTool(Tool::Fill); St().picker.SetSelected(1); Click(0, 5); }, "wypełnienie (40 pól)",
         "fill (40 cells)"},
        {"replace", [this] { Click(0, 5); St().picker.SetSelected(3); S().ReplaceSquare(); }, "zamiana kwadratu 2 na 3 (40 pól)",
         "square 2 replaced with 3 (40 cells)"},
        {"block", [this] { ASSERT_TRUE(S().Paste("TamloEdit block 2x1\n3 3\n")); Click(4, 0); }, "blok 2 × 1", "block 2 × 1"},
        {"square into the cell", [this] {
             Click(2, 1);
             const Widget& picker = *Widgets().Find(kPickerWidget);
             const int x = picker.x + St().picker.Pitch() * (3 % St().picker.columns) + 8 - picker.scrollX;
             const int y = picker.y + St().picker.Pitch() * (3 / St().picker.columns) + 8 - picker.scrollY;
             S().PointerPress(x, y);  // square 3 chosen and written into the cell
             S().PointerRelease(x, y);
         }, "kwadrat 3 w polu 2, 1", "square 3 in cell 2, 1"},
    };
    const std::map<std::string, std::string> english = ReadCatalog(TAMLO_SOURCE_DIR "/po/en.po");
    ASSERT_FALSE(english.empty());
    struct Reset {
        ~Reset() { SetTranslator(nullptr); }
    } reset;
    for (const bool inEnglish : {false, true}) {
        if (inEnglish) {
            SetTranslator([&english](const char* text) {
                const auto found = english.find(text);
                return found == english.end() ? std::string(text) : found->second;
            });
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (inEnglish ? " in English" : ""));
            const std::string step = inEnglish ? c.english : c.step;
            EXPECT_EQ(S().UndoName(), "");
            c.act();
            ASSERT_TRUE(S().CanUndo());
            EXPECT_EQ(S().UndoName(), step);
            EXPECT_EQ(S().RedoName(), "");
            ASSERT_TRUE(S().Undo());
            EXPECT_EQ(S().Status().notice, (inEnglish ? "Undone: " : "Cofnięto: ") + step);
            EXPECT_EQ(S().RedoName(), step);
            ASSERT_TRUE(S().Redo());
            EXPECT_EQ(S().Status().notice, (inEnglish ? "Redone: " : "Przywrócono: ") + step);
            ASSERT_TRUE(S().Undo());
            EXPECT_TRUE(Banks() == opened_);
            S().SetTool(Tool::Select);
            S().Escape();
        }
    }
    SetTranslator(nullptr);
    // Every step of a row is named, the latest first.
    Click(2, 1);
    St().picker.SetSelected(3);
    S().SetTool(Tool::Fill);
    Click(0, 5);
    S().SetTool(Tool::Brush);
    Drag({0, 0}, {1, 0});
    EXPECT_EQ(S().UndoName(), "pędzel (2 pola)");
    S().Undo();
    EXPECT_EQ(S().UndoName(), "wypełnienie (40 pól)");
    EXPECT_EQ(S().RedoName(), "pędzel (2 pola)");
}

}  // namespace
