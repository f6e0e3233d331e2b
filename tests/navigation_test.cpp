// Finding one's way: the jump keys, the wheel, the scroll bars' troughs and thumb, the status line.
#include <map>
#include <string>

#include "editor/Editor.h"
#include "editor/Translate.h"
#include "level/LevelState.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "tests/support/TestSupport.h"
#include "tools/CartridgeBuilder.h"
#include "widgets/WidgetSet.h"

namespace {

TEST(JumpTarget, KeysStayWithinTheLevelsAndStepOverSixteen) {
    struct Case {
        int from, delta, to;
    };
    const Case cases[] = {
        {0, -50, 0},   {7, -50, 0},   {49, 50, 49},  {0, 50, 49},   // Home, End
        {0, -10, 0},   {5, -10, 0},   {49, 10, 49},  {45, 10, 49},  // clamped Page Up / Down
        {26, -10, 15}, {6, 10, 17},   {15, 10, 25},  {17, -10, 7},  // landing on 16 goes one further
        {20, -10, 10}, {39, 10, 49},  {49, -10, 39},
    };
    for (const Case& c : cases) EXPECT_EQ(JumpTarget(c.from, c.delta), c.to) << c.from << " " << c.delta;
    for (int n : {0, 15, 17, 49}) EXPECT_TRUE(IsReachableLevel(n)) << n;
    for (int n : {-1, 16, 50}) EXPECT_FALSE(IsReachableLevel(n)) << n;
}

class NavigationTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        CartridgeBuilder demo = DemoCartridge();
        ASSERT_TRUE(demo.error.empty()) << demo.error;
        demo.LoadInto(Doc().cart);
        S().ShowLevel(0);
    }
    Widget& Map() { return *Widgets().Find("Level"); }
    Widget& Picker() { return *Widgets().Find("SquaresList"); }
};

TEST_F(NavigationTest, JumpKeysShowTheLevelAsTheCursorKeysDo) {
    St().objects.selectedOffset = 3;
    S().JumpLevel(50);
    EXPECT_EQ(St().level.level, 49);
    EXPECT_EQ(St().objects.selectedOffset, -1);
    S().JumpLevel(-10);
    EXPECT_EQ(St().level.level, 39);
    Map().scrollX = 64;
    S().JumpLevel(10);  // already as far as the jump leads after the next one
    S().JumpLevel(10);
    EXPECT_EQ(St().level.level, 49);
    EXPECT_EQ(Map().scrollX, 0);
}

// A picker scrolled down a level with many squares came back past the end of a level with few
// and looked empty; now showing a level brings it within the squares, to the selected one.
TEST_F(NavigationTest, ShowingALevelBringsThePickerBackToItsSquares) {
    const auto squareRow = [&](int square) { return (square / St().picker.columns) * St().picker.Pitch(); };
    const auto showsSquare = [&](int square) {
        const int y = squareRow(square);
        return y >= Picker().scrollY && y + 16 <= Picker().scrollY + Picker().viewHeight;
    };
    ASSERT_GT(SquaresList::MaxSquareIndex(8), 200);
    ASSERT_LT(SquaresList::MaxSquareIndex(37), 40);
    S().ShowLevel(8);
    S().PointerWheel(100, 300, -1000, false);
    const int deepEnd = Picker().scrollY;
    ASSERT_GT(deepEnd, 0);

    St().picker.SetSelected(10);  // offered by both levels
    S().ShowLevel(37);
    EXPECT_LE(Picker().scrollY, std::max(Picker().contentHeight - Picker().viewHeight, 0));
    EXPECT_TRUE(showsSquare(10)) << Picker().scrollY;

    S().ShowLevel(8);
    St().picker.SetSelected(200);
    S().PointerWheel(100, 300, 1000, false);
    S().ShowLevel(9);  // many squares too: the picker goes down to the selected one
    EXPECT_TRUE(showsSquare(200)) << Picker().scrollY;
    S().PointerWheel(100, 300, -1000, false);
    S().ShowLevel(37);  // the selected square is not offered: within the content is all it can do
    EXPECT_LE(Picker().scrollY, std::max(Picker().contentHeight - Picker().viewHeight, 0));
}

// Wheel notches scroll by one square (the picker's squares keep a 2-pixel gap), clamped at both ends.
TEST_F(NavigationTest, WheelScrollsTheWidgetUnderThePointerBySquares) {
    const int mapEnd = Map().contentWidth - Map().viewWidth;
    const int pickerEnd = Picker().contentHeight - Picker().viewHeight;
    ASSERT_GT(mapEnd, 64);
    ASSERT_GT(pickerEnd, 68);
    S().PointerWheel(100, 100, -2, true);
    EXPECT_EQ(Map().scrollX, 64);
    S().PointerWheel(100, 100, 1, true);
    EXPECT_EQ(Map().scrollX, 32);
    S().PointerWheel(100, 100, 5, true);
    EXPECT_EQ(Map().scrollX, 0);
    S().PointerWheel(100, 100, -100, true);
    EXPECT_EQ(Map().scrollX, mapEnd);
    // The map is exactly as high as its view: the plain wheel scrolls it sideways.
    S().PointerWheel(100, 100, 3, false);
    EXPECT_EQ(Map().scrollX, mapEnd - 96);
    S().PointerWheel(100, 100, -3, false);
    EXPECT_EQ(Map().scrollX, mapEnd);
    EXPECT_EQ(Map().scrollY, 0);

    S().PointerWheel(100, 300, -2, false);
    EXPECT_EQ(Picker().scrollY, 68);
    S().PointerWheel(100, 300, -100, false);
    EXPECT_EQ(Picker().scrollY, pickerEnd);
    S().PointerWheel(100, 300, 100, false);
    EXPECT_EQ(Picker().scrollY, 0);

    S().PointerWheel(500, 100, -2, false);  // over neither widget
    S().PointerWheel(8, 8, -2, true);
    EXPECT_EQ(Map().scrollX, mapEnd);
    EXPECT_EQ(Picker().scrollY, 0);
}

TEST_F(NavigationTest, TroughPressesPageTheView) {
    Widgets().Compose(St().pointer);
    const int bottom = Map().y + Map().viewHeight + 5;
    const int mapEnd = Map().contentWidth - Map().viewWidth;
    S().PointerPress(Map().x + 300, bottom);  // right of the thumb
    S().PointerRelease(Map().x + 300, bottom);
    EXPECT_EQ(Map().scrollX, std::min(Map().viewWidth, mapEnd));
    S().PointerPress(Map().x + 15, bottom);   // left of it
    S().PointerRelease(Map().x + 15, bottom);
    EXPECT_EQ(Map().scrollX, 0);

    const int right = Picker().x + Picker().viewWidth + 5;
    S().PointerPress(right, Picker().y + 150);  // below the shown part
    S().PointerRelease(right, Picker().y + 150);
    EXPECT_EQ(Picker().scrollY, std::min(Picker().viewHeight, Picker().contentHeight - Picker().viewHeight));
    S().PointerPress(right, Picker().y + 12);   // above it
    S().PointerRelease(right, Picker().y + 12);
    EXPECT_EQ(Picker().scrollY, 0);
    // The arrows still step by 5 per composition.
    S().PointerPress(right, Picker().y + Picker().viewHeight - 3);
    Widgets().Compose(St().pointer);
    S().PointerRelease(right, Picker().y + Picker().viewHeight - 3);
    EXPECT_EQ(Picker().scrollY, 5);
}

TEST_F(NavigationTest, DraggedThumbMovesTheViewWithIt) {
    const int bottom = Map().y + Map().viewHeight + 5;
    const int mapEnd = Map().contentWidth - Map().viewWidth;
    // The thumb starts right after the left arrow.
    S().PointerPress(Map().x + 12, bottom);
    ASSERT_EQ(Map().thumbHeld, 1);
    for (int x : {60, 120, 200}) {
        S().PointerMove(Map().x + x, bottom);
        Widgets().Compose(St().pointer);
    }
    const int middle = Map().scrollX;
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, mapEnd);
    S().PointerMove(Map().x + 2000, bottom);
    Widgets().Compose(St().pointer);
    EXPECT_EQ(Map().scrollX, mapEnd);
    S().PointerMove(Map().x - 500, bottom);
    Widgets().Compose(St().pointer);
    EXPECT_EQ(Map().scrollX, 0);
    S().PointerRelease(Map().x - 500, bottom);
    S().PointerMove(Map().x + 200, bottom);
    Widgets().Compose(St().pointer);
    EXPECT_EQ(Map().scrollX, 0) << "a released thumb stays";
}

TEST_F(NavigationTest, StatusLineSaysWhereTheUserIs) {
    // Cell (2, 1) of level 0 under the pointer, nothing selected yet.
    S().PointerMove(Map().x + 2 * 32 + 5, Map().y + 32 + 5);
    const LevelHeader& header = St().level.header;
    const int square = Rom().ReadByte(header.mapBank, unsigned(header.mapAddress) + 2 + unsigned(header.width));
    EXPECT_EQ(S().StatusText(), "Plansza 0 (0-49) | Zaznaczanie | pole 2, 1: kwadrat " + std::to_string(square) + " | zaznaczone pole 0, 0");

    S().PointerMove(500, 300);  // off the map
    EXPECT_EQ(S().StatusText(), "Plansza 0 (0-49) | Zaznaczanie | zaznaczone pole 0, 0");

    // Select the level's spider, put a square: the object and the unsaved mark show.
    St().objects.selectedOffset = 6;  // the third entry of level 0's run
    St().level.selectedX = 3;
    St().picker.SetSelected(1);
    S().PickerClick(-1, -1);  // outside the offered squares: the selected square is written
    const std::string text = S().StatusText();
    EXPECT_NE(text.find("zaznaczone pole 3, 0"), std::string::npos) << text;
    EXPECT_NE(text.find("pająk: x "), std::string::npos) << text;
    EXPECT_NE(text.find("niezapisane zmiany"), std::string::npos) << text;

    Doc().cart.ReportBadRom();
    EXPECT_EQ(S().StatusText(), "Brak otwartego pliku");
}

// A brush stroke, a rectangle or an object dragged past the map view's side scrolls the view, a
// square a move at most; the stroke paints on into what comes into view.
TEST_F(NavigationTest, DragsPastTheMapViewsSideScrollIt) {
    const int right = Map().x + Map().viewWidth, y = Map().y + 40;
    S().SetTool(Tool::Brush);
    St().picker.SetSelected(1);
    S().PointerPress(right - 10, y);
    for (int k = 0; k < 4; ++k) S().PointerMove(right + 50, y);
    EXPECT_EQ(Map().scrollX, 4 * 32);
    S().PointerRelease(right + 50, y);
    EXPECT_EQ(Map().scrollX, 4 * 32) << "the release scrolled";
    const LevelHeader& h = St().level.header;
    const int lastColumn = (Map().scrollX + Map().viewWidth - 1) / 32;
    EXPECT_EQ(Rom().ReadByte(h.mapBank, unsigned(h.mapAddress + lastColumn + h.width)), 1)
        << "the stroke did not reach the column scrolled into view";
    // Back to the left, and moves without a button scroll nothing.
    S().SetTool(Tool::Rectangle);
    S().PointerPress(Map().x + 10, y);
    S().PointerMove(Map().x - 5, y);
    EXPECT_EQ(Map().scrollX, 4 * 32 - 5);
    S().PointerRelease(Map().x - 5, y);
    S().PointerMove(Map().x - 100, y);
    EXPECT_EQ(Map().scrollX, 4 * 32 - 5);
}

// The window's translator reaches every fixed word of the status line and the undo notice; the
// numbers and the separators stay, and without a translator the texts are as written.
TEST_F(NavigationTest, StatusLineAndUndoNoticeGoThroughTheTranslator) {
    const std::map<std::string, std::string> english = {
        {"Plansza", "Level"}, {"Zaznaczanie", "Select"}, {"zaznaczone pole", "selected cell"}, {"pole", "cell"},
        {"kwadrat", "square"}, {"niezapisane zmiany", "unsaved edits"}, {"Cofnięto:", "Undone:"},
        {"Brak otwartego pliku", "No file open"}};
    SetTranslator([&english](const char* text) {
        const auto found = english.find(text);
        return found == english.end() ? std::string(text) : found->second;
    });
    struct Reset {
        ~Reset() { SetTranslator(nullptr); }
    } reset;
    S().PointerMove(500, 300);  // off the map
    EXPECT_EQ(S().StatusText(), "Level 0 (0-49) | Select | selected cell 0, 0");
    St().picker.SetSelected(1);
    S().PickerClick(-1, -1);  // the selected square is written into the selected cell
    EXPECT_EQ(S().Status().unsaved, "unsaved edits");
    ASSERT_TRUE(S().Undo());
    EXPECT_EQ(S().Status().notice.rfind("Undone: ", 0), 0u) << S().Status().notice;
    Doc().cart.ReportBadRom();
    EXPECT_EQ(S().StatusText(), "No file open");

    SetTranslator(nullptr);
    EXPECT_EQ(S().StatusText(), "Brak otwartego pliku");
}

}  // namespace
