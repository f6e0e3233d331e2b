// The editor screen: its widgets, one redraw cycle's drawing, press routing and level stepping.
#include <utility>
#include <vector>

#include "editor/Editor.h"
#include "level/LevelState.h"
#include "level/PatternTables.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "tests/support/TestSupport.h"
#include "tools/CartridgeBuilder.h"
#include "widgets/WidgetSet.h"

namespace {

// Adds to CoreTest a way to open a small level and a check for an undrawn screen. Tests send
// presses through the widgets or straight to the map's handler, then read the outcome from the
// editor's state, the cartridge bytes or the screen's pixels.
class EditorTest : public CoreTest {
protected:
    // A 12-square level 0 (with these objects) loaded as after opening the file.
    void OpenSmall(const std::vector<ObjectSpec>& objects = {}) {
        CartridgeBuilder builder = SmallCartridge(12, objects);
        builder.LoadInto(Doc().cart);
        // Needs the cartridge loaded just before. The check for a usable cartridge follows it, so
        // that damage found while showing the level counts too.
        S().ShowLevel(0);
        ASSERT_TRUE(Doc().cart.usable);
    }
    bool ScreenIsBlack() {
        const auto bytes = SurfaceBytes(Screen());
        return bytes == std::vector<uint8_t>(bytes.size(), 0);
    }
};

// Levels run from 0 to 49, and -1 means there is no level that way. Level 16 is stepped over, so
// 15 leads to 17 and back; starting from 16 itself still reaches either neighbour.
TEST(NextLevelTest, StepsThroughZeroToFortyNineSkippingSixteen) {
    const struct {
        int level, direction, next;
    } cases[] = {
        {0, -1, -1}, {49, +1, -1}, {1, -1, 0},   {48, +1, 49}, {5, +1, 6},   {5, -1, 4},
        {15, +1, 17}, {17, -1, 15}, {16, +1, 17}, {16, -1, 15}, {14, +1, 15}, {18, -1, 17},
    };
    for (const auto& c : cases) EXPECT_EQ(NextLevel(c.level, c.direction), c.next) << c.level << " " << c.direction;
}

TEST_F(EditorTest, BuildWidgetsMakesTheEditorScreen) {
    ASSERT_EQ(Widgets().widgets.size(), 2u);
    const Widget& level = Widgets().widgets[0];
    const Widget& picker = Widgets().widgets[1];
    EXPECT_EQ(level.name, "Level");
    EXPECT_EQ(level.flags, 15u);
    EXPECT_EQ((std::vector<int>{level.x, level.y, level.viewWidth, level.viewHeight, level.contentWidth,
                                level.contentHeight}),
              (std::vector<int>{16, 16, 380, 192, 380, 192}));
    // The press routing itself: PressesOnTheScreenEditTheMap.
    EXPECT_TRUE(level.callback);
    EXPECT_EQ(picker.name, "SquaresList");
    EXPECT_EQ(picker.flags, 15u);
    EXPECT_EQ((std::vector<int>{picker.x, picker.y, picker.viewWidth, picker.viewHeight, picker.contentWidth,
                                picker.contentHeight}),
              (std::vector<int>{16, 232, 338, 200, 338, 1}));
    EXPECT_TRUE(picker.callback);
    ASSERT_EQ(Rom().banks.size(), 16u);
    EXPECT_EQ(Rom().banks[15].size(), 0x4000u);
    EXPECT_EQ(St().tables.background.size(), 256u);
    EXPECT_EQ(St().tables.palette.size(), 32u);
}

TEST_F(EditorTest, PressesOnTheScreenEditTheMap) {
    OpenSmall();
    // Cells are 32 pixels wide, so x 95 is the last pixel of column 2 (64 to 95), and y 40 falls
    // in row 1.
    Widgets().DispatchMouseDown(16 + 95, 16 + 40, 0);  // content (95, 40): cell (2, 1)
    EXPECT_EQ(St().level.selectedX, 2);
    EXPECT_EQ(St().level.selectedY, 1);

    Widgets().DispatchMouseDown(16 + 34, 232 + 2, 0);  // the picker's square 1
    EXPECT_EQ(St().picker.selected, 1);
    // Picking a square writes it at once into the cell selected above. Its offset in the map is
    // one row of 12 squares plus column 2.
    EXPECT_EQ(Rom().ReadByte(2, unsigned(St().level.header.mapAddress) + 2 + 12), 1);
}

TEST_F(EditorTest, ObjectsTakeAPressBeforeTheMap) {
    OpenSmall({ObjectSpec{12, 0, {100, 0, 50}}});  // a crystal covering (100..116, 42..58)
    // The press at (105, 45) lies over cell (3, 1), so a selection still at (1, 1) shows that the
    // map never saw it.
    St().level.selectedX = 1;
    St().level.selectedY = 1;

    EXPECT_NE(S().MapClick(105, 45), 0);
    EXPECT_EQ(St().objects.selectedOffset, 0);
    EXPECT_EQ(St().level.selectedX, 1);
    EXPECT_EQ(St().level.selectedY, 1);

    // Zero means no object took the press. The object is deselected, and the map selects 200 / 32
    // = 6 and 100 / 32 = 3.
    EXPECT_EQ(S().MapClick(200, 100), 0);
    EXPECT_EQ(St().objects.selectedOffset, -1);
    EXPECT_EQ(St().level.selectedX, 6);
    EXPECT_EQ(St().level.selectedY, 3);
}

TEST_F(EditorTest, PressOnAScrollArrowReachesNoCallback) {
    OpenSmall();
    // The arrow press is 4 pixels from the view's left edge; had it reached the map, the selection
    // would have moved to column 0.
    St().level.selectedX = 4;
    Widgets().DispatchMouseDown(20, 16 + 192 + 2, 0);  // under the view's last row: the left arrow
    EXPECT_EQ(Widgets().Find("Level")->leftArrowDown, 1);
    EXPECT_EQ(St().level.selectedX, 4);
    Widgets().DispatchMouseDown(600, 450, 0);  // outside every widget
    EXPECT_EQ(St().level.selectedX, 4);
}

TEST_F(EditorTest, FrameDrawsNothingWithoutAUsableCartridge) {
    S().DrawFrame();
    // A composed frame moves the dash phase on, so an unchanged 0 shows that no composition ran.
    EXPECT_EQ(Widgets().dashPhase, 0);
    EXPECT_TRUE(ScreenIsBlack());
}

TEST_F(EditorTest, FrameShowsBothCursorsForOneComposition) {
    OpenSmall();
    St().level.selectedX = 1;
    St().picker.selected = 12;
    Widgets().dashPhase = 8;  // frames start with a dash at their top-left corner
    // Cleared first, so the pixels checked below come from this frame.
    Widgets().ClearScreen();
    S().DrawFrame();
    EXPECT_EQ(Widgets().dashPhase, 7);
    EXPECT_EQ(ScreenRGB(16 + 32, 16), 0xFFFF00u);
    // Squares are 34 pixels apart, ten to a row, so square 12 sits in column 2 of row 1.
    EXPECT_EQ(ScreenRGB(16 + 2 * 34, 232 + 34), 0x00C800u);
    EXPECT_NE(ScreenRGB(16 + 100, 16 + 100), 0u) << "map not composed";
    // Composition restores the content under the transient cursors.
    const Widget* level = Widgets().Find("Level");
    EXPECT_EQ(DisplayBytes(*level), SurfaceBytes(level->baseSurface.get()));
}

TEST_F(EditorTest, DamagedObjectTableStopsTheFrameAtOnce) {
    OpenSmall(std::vector<ObjectSpec>(35, ObjectSpec{1, 0, {}}));  // 35 entries without a kind
    Widgets().ClearScreen();
    S().DrawFrame();
    // One message for 35 bad entries: the frame ends at the first report. Opening the level had
    // still left the cartridge usable, so it is drawing that finds the damage.
    ASSERT_EQ(recordedMessages.size(), 1u);
    EXPECT_FALSE(Doc().cart.usable);
    EXPECT_EQ(Widgets().dashPhase, 0) << "composed after the report";
    EXPECT_TRUE(ScreenIsBlack());
}

}  // namespace
