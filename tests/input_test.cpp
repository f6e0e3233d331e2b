// The editor screen: its widgets, one redraw cycle's drawing, press routing and level stepping.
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
#include "widgets/WidgetSet.h"

namespace {

class EditorTest : public CoreTest {
protected:
    // A 12-square level 0 (with these objects) loaded as after opening the file.
    void OpenSmall(const std::vector<ObjectSpec>& objects = {}) {
        CartridgeBuilder builder = SmallCartridge(12, objects);
        builder.LoadIntoRom();
        LoadLevel(levelState, 0);
        ASSERT_TRUE(IsCartridgeUsable());
    }
    static bool ScreenIsBlack() {
        const auto bytes = SurfaceBytes(screenSurface);
        return bytes == std::vector<uint8_t>(bytes.size(), 0);
    }
};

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
    ASSERT_EQ(widgetSet.widgets.size(), 2u);
    const Widget& level = widgetSet.widgets[0];
    const Widget& picker = widgetSet.widgets[1];
    EXPECT_EQ(level.name, "Level");
    EXPECT_EQ(level.flags, 15u);
    EXPECT_EQ((std::vector<int>{level.x, level.y, level.viewWidth, level.viewHeight, level.contentWidth,
                                level.contentHeight}),
              (std::vector<int>{16, 16, 380, 192, 380, 192}));
    EXPECT_EQ(level.callback, &LevelClick);
    EXPECT_EQ(picker.name, "SquaresList");
    EXPECT_EQ(picker.flags, 15u);
    EXPECT_EQ((std::vector<int>{picker.x, picker.y, picker.viewWidth, picker.viewHeight, picker.contentWidth,
                                picker.contentHeight}),
              (std::vector<int>{16, 232, 338, 200, 338, 1}));
    EXPECT_EQ(picker.callback, &SquaresListClick);
    EXPECT_EQ(levelState.widgetName, "Level");
    EXPECT_EQ(objectList.widgetName, "Level");
    ASSERT_EQ(romImage.banks.size(), 16u);
    EXPECT_EQ(romImage.banks[15].size(), 0x4000u);
    EXPECT_EQ(patternTables.background.size(), 256u);
    EXPECT_EQ(patternTables.palette.size(), 32u);
}

TEST_F(EditorTest, PressesOnTheScreenEditTheMap) {
    OpenSmall();
    widgetSet.DispatchMouseDown(16 + 95, 16 + 40, 0);  // content (95, 40): cell (2, 1)
    EXPECT_EQ(levelState.selectedX, 2);
    EXPECT_EQ(levelState.selectedY, 1);

    widgetSet.DispatchMouseDown(16 + 34, 232 + 2, 0);  // the picker's square 1
    EXPECT_EQ(squaresList.selected, 1);
    romImage.SelectBank(2);
    EXPECT_EQ(romImage.ReadByte(unsigned(levelState.header.mapAddress) + 2 + 12), 1);
}

TEST_F(EditorTest, ObjectsTakeAPressBeforeTheMap) {
    OpenSmall({ObjectSpec{12, 0, {100, 0, 50}}});  // a crystal covering (100..116, 42..58)
    levelState.selectedX = 1;
    levelState.selectedY = 1;

    EXPECT_NE(LevelClick(105, 45, 0), 0);
    EXPECT_EQ(objectList.selectedOffset, 0);
    EXPECT_EQ(levelState.selectedX, 1);
    EXPECT_EQ(levelState.selectedY, 1);

    EXPECT_EQ(LevelClick(200, 100, 0), 0);
    EXPECT_EQ(objectList.selectedOffset, -1);
    EXPECT_EQ(levelState.selectedX, 6);
    EXPECT_EQ(levelState.selectedY, 3);
}

TEST_F(EditorTest, PressOnAScrollArrowReachesNoCallback) {
    OpenSmall();
    levelState.selectedX = 4;
    widgetSet.DispatchMouseDown(20, 16 + 192 + 2, 0);  // under the view's last row: the left arrow
    EXPECT_EQ(widgetSet.Find("Level")->leftArrowDown, 1);
    EXPECT_EQ(levelState.selectedX, 4);
    widgetSet.DispatchMouseDown(600, 450, 0);  // outside every widget
    EXPECT_EQ(levelState.selectedX, 4);
}

TEST_F(EditorTest, FrameDrawsNothingWithoutAUsableCartridge) {
    DrawFrame();
    EXPECT_EQ(widgetSet.dashPhase, 0);
    EXPECT_TRUE(ScreenIsBlack());
}

TEST_F(EditorTest, FrameShowsBothCursorsForOneComposition) {
    OpenSmall();
    levelState.selectedX = 1;
    squaresList.selected = 12;
    widgetSet.dashPhase = 8;  // frames start with a dash at their top-left corner
    ClearScreen();
    DrawFrame();
    EXPECT_EQ(widgetSet.dashPhase, 7);
    EXPECT_EQ(ScreenRGB(16 + 32, 16), 0xFFFF00u);
    EXPECT_EQ(ScreenRGB(16 + 2 * 34, 232 + 34), 0x00C800u);
    EXPECT_NE(ScreenRGB(16 + 100, 16 + 100), 0u) << "map not composed";
    // Composition restores the content under the transient cursors.
    const Widget* level = widgetSet.Find("Level");
    EXPECT_EQ(DisplayBytes(*level), SurfaceBytes(level->baseSurface.get()));
}

TEST_F(EditorTest, DamagedObjectTableStopsTheFrameAtOnce) {
    OpenSmall(std::vector<ObjectSpec>(35, ObjectSpec{1, 0, {}}));  // 35 entries without a kind
    ClearScreen();
    DrawFrame();
    ASSERT_EQ(recordedMessages.size(), 1u);
    EXPECT_FALSE(IsCartridgeUsable());
    EXPECT_EQ(widgetSet.dashPhase, 0) << "composed after the report";
    EXPECT_TRUE(ScreenIsBlack());
}

}  // namespace
