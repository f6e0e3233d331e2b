// Scroll bars: their pixels, the thumb, arrow presses and releases, and scrolling by held arrows.
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestSupport.h"
#include "widgets/ScrollBar.h"
#include "widgets/WidgetSet.h"

namespace {

std::vector<std::pair<int, int>> presses;
int RecordPress(int x, int y, int) {
    presses.push_back({x, y});
    return 1;
}

uint32_t Rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }
uint32_t Grey(int level) { return Rgb(level, level, level); }

class ScrollBarTest : public CoreTest {
protected:
    // "Level" as the editor builds it: a 380x192 view at (16, 16) with both bars.
    static constexpr int kX = 16, kY = 16, kW = 380, kH = 192;

    void SetUp() override {
        ResetCore(false);
        presses.clear();
        Widgets().CreateWidget("Level", 15, kW, kH, RecordPress);
        Widgets().SetWidgetX("Level", kX);
        Widgets().SetWidgetY("Level", kY);
    }

    Widget& Level() { return *Widgets().Find("Level"); }

    // Which arrows of the widget are held, as "LRUD" with '-' for released ones.
    static std::string Held(const Widget& w) {
        std::string s;
        s += w.leftArrowDown ? 'L' : '-';
        s += w.rightArrowDown ? 'R' : '-';
        s += w.upArrowDown ? 'U' : '-';
        s += w.downArrowDown ? 'D' : '-';
        return s;
    }
};

TEST_F(ScrollBarTest, HeldRightArrowScrollsToTheEndAndTheThumbFollows) {
    Widgets().ResizeContent("Level", 640, kH);
    const int bottom = kY + kH;
    Widgets().DispatchMouseDown(kX + kW - 5, bottom + 5, 0);
    ASSERT_EQ(Held(Level()), "-R--");
    std::vector<int> offsets;
    for (int i = 0; i < 60; ++i) {
        Widgets().Compose(St().pointer);
        offsets.push_back(Level().scrollX);
    }
    for (int i = 0; i < 52; ++i) EXPECT_EQ(offsets[size_t(i)], 5 * (i + 1)) << i;
    for (int i = 52; i < 60; ++i) EXPECT_EQ(offsets[size_t(i)], 260) << i;
    EXPECT_TRUE(presses.empty());

    // 380 - 2*260 - 20 is below 16, so the thumb is 16 long and ends the track at the limit.
    for (int row = 0; row < 10; ++row) {
        EXPECT_EQ(ScreenRGB(kX + 353, bottom + row), Grey(180)) << row;
        EXPECT_EQ(ScreenRGB(kX + 354, bottom + row), Grey(250 - 20 * row)) << row;
        EXPECT_EQ(ScreenRGB(kX + 369, bottom + row), Grey(250 - 20 * row)) << row;
    }
    // The view shows content x 260 onwards.
    EXPECT_EQ(Level().scrollX, 260);
}

TEST_F(ScrollBarTest, ThumbPositionAndLength) {
    struct Case {
        int contentWidth, scrollX;
        int thumbX, length;  // thumbX relative to the widget's x
    };
    const Case cases[] = {
        {380, 0, 10, 360},   // no spare content: the thumb fills the track
        {400, 0, 10, 320},   // 380 - 40 - 20
        {400, 10, 30, 320},  // 10 / 20 * (380 - 320 - 20) + 10
        {400, 20, 50, 320},  // the end: 380 - 320 - 10
        {640, 0, 10, 16},
        {640, 130, 10 + 172, 16},  // 130 / 260 * 344 + 10
        {641, 1, 11, 16},    // 1 / 261 * 344 + 10 = 11.3, truncated
    };
    const int bottom = kY + kH;
    for (const Case& c : cases) {
        Widgets().ClearScreen();
        Widgets().ResizeContent("Level", c.contentWidth, kH);
        Widgets().SetScrollX("Level", c.scrollX);
        Widgets().Compose(St().pointer);
        EXPECT_EQ(ScreenRGB(kX + c.thumbX, bottom), Grey(250)) << c.contentWidth << " " << c.scrollX;
        EXPECT_EQ(ScreenRGB(kX + c.thumbX + c.length - 1, bottom + 9), Grey(70)) << c.contentWidth << " " << c.scrollX;
        if (c.thumbX > 10) {
            EXPECT_EQ(ScreenRGB(kX + c.thumbX - 1, bottom), Grey(180)) << c.contentWidth << " " << c.scrollX;
        }
        if (c.thumbX + c.length < kW - 10) {
            EXPECT_EQ(ScreenRGB(kX + c.thumbX + c.length, bottom), Grey(180)) << c.contentWidth << " " << c.scrollX;
        }
    }
}

TEST_F(ScrollBarTest, ContentAsWideAsTheViewDoesNotScroll) {
    for (int press : {kX + 3, kX + kW - 3}) {
        Widgets().DispatchMouseDown(press, kY + kH + 3, 0);
        Widgets().Compose(St().pointer);
        Widgets().Compose(St().pointer);
        EXPECT_EQ(Level().scrollX, 0);
        Widgets().ReleaseScrollArrows();
    }
    for (int x = kX + 10; x < kX + kW - 10; ++x) EXPECT_EQ(ScreenRGB(x, kY + kH), Grey(250)) << x;
}

// Content smaller than its view (before the caller resizes it) must not be pushed away from the
// view by the right or down arrow.
TEST_F(ScrollBarTest, ArrowsNeverScrollContentSmallerThanTheView) {
    Widgets().CreateWidget("SquaresList", 15, 338, 1, RecordPress);
    Widgets().SetWidgetY("SquaresList", 232);
    Widgets().SetViewHeight("SquaresList", 200);
    Widget& list = *Widgets().Find("SquaresList");
    list.downArrowDown = 1;
    list.rightArrowDown = 1;
    for (int i = 0; i < 3; ++i) Widgets().Compose(St().pointer);
    EXPECT_EQ(list.scrollX, 0);
    EXPECT_EQ(list.scrollY, 0);
}

TEST_F(ScrollBarTest, BarsArePlacedWhereTheContentLanded) {
    // The content is one row high, so the blit covers one row and the bars hang under it.
    Widgets().CreateWidget("SquaresList", 8, 338, 1, RecordPress);
    Widgets().SetWidgetX("SquaresList", 16);
    Widgets().SetWidgetY("SquaresList", 232);
    Widgets().SetViewHeight("SquaresList", 200);
    Widgets().Compose(St().pointer);
    EXPECT_EQ(ScreenRGB(16, 233), Rgb(200, 200, 255));  // left arrow right under the one row
    EXPECT_EQ(ScreenRGB(16 + 10, 233), Grey(250));        // the thumb over the whole track
    EXPECT_EQ(ScreenRGB(16, 232 + 200), 0u);
}

TEST_F(ScrollBarTest, ArrowColours) {
    const int bottom = kY + kH;
    const int right = kX + kW;
    struct Probe {
        int x, y;
        uint32_t rgb;
    };
    const Probe released[] = {
        {kX, bottom, Rgb(200, 200, 255)},             // left arrow, row 0 cell 0
        {kX + 9, bottom + 9, Rgb(30, 30, 165)},       // row 9 cell 4
        {kX + 3, bottom + 2, Rgb(160, 160, 235)},     // row 2 cell 1
        {right - 10, bottom, Rgb(120, 120, 255)},     // right arrow, cell 0 is the inner one
        {right - 1, bottom + 4, Rgb(160, 160, 215)},  // cell 4, row 4
        {right, kY, Rgb(200, 200, 255)},              // up arrow, column 0 cell 0
        {right + 9, kY + 9, Rgb(30, 30, 165)},        // column 9 cell 4
        {right + 2, kY + 5, Rgb(140, 140, 235)},      // column 2 cell 2
        {right, bottom - 10, Rgb(120, 120, 255)},     // down arrow, cell 0 is the inner one
        {right + 3, bottom - 1, Rgb(170, 170, 225)},  // column 3 cell 4
        {kX + 200, bottom + 5, Grey(250 - 20 * 5)},   // the thumb fills the track
        {right + 4, kY + 100, Grey(250 - 20 * 4)},    // vertical bar column 4
    };
    Widgets().Compose(St().pointer);
    for (const Probe& p : released) EXPECT_EQ(ScreenRGB(p.x, p.y), p.rgb) << p.x << "," << p.y;

    // A held arrow loses its blue until it is released.
    Level().leftArrowDown = 1;
    Level().downArrowDown = 1;
    Widgets().Compose(St().pointer);
    EXPECT_EQ(ScreenRGB(kX + 9, bottom + 9), Rgb(30, 30, 0));
    EXPECT_EQ(ScreenRGB(right + 3, bottom - 1), Rgb(170, 170, 0));
    EXPECT_EQ(ScreenRGB(right - 1, bottom + 4), Rgb(160, 160, 215));
    Widgets().ReleaseScrollArrows();
    Widgets().ReleaseScrollArrows();
    Widgets().Compose(St().pointer);
    EXPECT_EQ(ScreenRGB(kX + 9, bottom + 9), Rgb(30, 30, 165));
    EXPECT_EQ(ScreenRGB(right + 3, bottom - 1), Rgb(170, 170, 225));
}

TEST_F(ScrollBarTest, TheCornerIsNeverPainted) {
    FillSurfaceRect(Screen(), MapRGB(1, 2, 3), 0, 0, kScreenWidth, kScreenHeight, &Widgets().screen);
    Widgets().ResizeContent("Level", 700, 300);
    Widgets().Compose(St().pointer);
    for (int y = kY + kH; y < kY + kH + 10; ++y) {
        for (int x = kX + kW; x < kX + kW + 10; ++x) EXPECT_EQ(ScreenRGB(x, y), Rgb(1, 2, 3)) << x << "," << y;
    }
    EXPECT_EQ(ScreenRGB(kX + kW + 10, kY), Rgb(1, 2, 3));
    EXPECT_EQ(ScreenRGB(kX, kY + kH + 10), Rgb(1, 2, 3));
}

TEST_F(ScrollBarTest, ArrowSquaresAreElevenPixelsAndTheViewComesFirst) {
    const int B = kY + kH;
    const int R = kX + kW;
    struct Case {
        int x, y;
        const char* held;
        bool view;
    };
    const Case cases[] = {
        {kX, B + 1, "L---", false},       {kX + 10, B + 10, "L---", false},  {kX + 11, B + 5, "----", false},
        {kX, B + 11, "----", false},      {kX - 1, B + 5, "----", false},    {R - 10, B + 1, "-R--", false},
        {R, B + 10, "-R--", false},       {R - 11, B + 5, "----", false},    {R + 1, kY, "--U-", false},
        {R + 10, kY + 10, "--U-", false}, {R + 11, kY, "----", false},       {R + 5, kY + 11, "----", false},
        {R + 1, B - 10, "---D", false},   {R + 10, B, "---D", false},        {R + 5, B + 5, "----", false},
        {R, kY, "----", true},            {kX, B, "----", true},             {R, B, "----", true},
    };
    for (const Case& c : cases) {
        Level().leftArrowDown = Level().rightArrowDown = Level().upArrowDown = Level().downArrowDown = 0;
        presses.clear();
        Widgets().DispatchMouseDown(c.x, c.y, 0);
        EXPECT_EQ(Held(Level()), c.held) << c.x << "," << c.y;
        EXPECT_EQ(presses.size(), c.view ? 1u : 0u) << c.x << "," << c.y;
    }
    presses.clear();
    Widgets().SetScrollX("Level", 7);
    Widgets().DispatchMouseDown(R, kY, 0);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0], std::make_pair(kW + 7, 0));
}

TEST_F(ScrollBarTest, ArrowsOfAMissingBarTakeNoPress) {
    Widgets().CreateWidget("Horizontal", HorizontalScrollBar, 50, 50, RecordPress);
    Widgets().SetWidgetX("Horizontal", 500);
    Widgets().SetWidgetY("Horizontal", 300);
    Widgets().DispatchMouseDown(555, 305, 0);  // where its up arrow would be
    Widgets().DispatchMouseDown(505, 355, 0);  // its left arrow
    EXPECT_EQ(Held(*Widgets().Find("Horizontal")), "L---");
}

TEST_F(ScrollBarTest, HeldUpArrowScrollsBackToZero) {
    Widgets().ResizeContent("Level", kW, 300);
    Widgets().SetScrollY("Level", 23);
    Widgets().DispatchMouseDown(kX + kW + 10, kY + 10, 0);
    ASSERT_EQ(Held(Level()), "--U-");
    std::vector<int> offsets;
    for (int i = 0; i < 7; ++i) {
        Widgets().Compose(St().pointer);
        offsets.push_back(Level().scrollY);
    }
    EXPECT_EQ(offsets, (std::vector<int>{18, 13, 8, 3, 0, 0, 0}));
    // Down runs to the content's end.
    Widgets().ReleaseScrollArrows();
    Level().downArrowDown = 1;
    for (int i = 0; i < 30; ++i) Widgets().Compose(St().pointer);
    EXPECT_EQ(Level().scrollY, 300 - kH);
}

TEST_F(ScrollBarTest, ReleaseLetsGoOfTheFirstHeldArrowOnly) {
    Widgets().CreateWidget("SquaresList", 15, 338, 200, RecordPress);
    Widget& list = *Widgets().Find("SquaresList");
    Widgets().ReleaseScrollArrows();  // nothing held: nothing changes
    EXPECT_EQ(Held(Level()), "----");
    EXPECT_EQ(Held(list), "----");

    Level().leftArrowDown = Level().upArrowDown = Level().downArrowDown = 1;
    list.rightArrowDown = 1;
    const char* const expected[][2] = {
        {"--UD", "-R--"}, {"---D", "-R--"}, {"----", "-R--"}, {"----", "----"}, {"----", "----"}};
    for (const auto& e : expected) {
        Widgets().ReleaseScrollArrows();
        EXPECT_EQ(Held(Level()), e[0]);
        EXPECT_EQ(Held(list), e[1]);
    }
    Level().leftArrowDown = Level().rightArrowDown = 1;
    Widgets().ReleaseScrollArrows();
    EXPECT_EQ(Held(Level()), "L---");  // right is let go of before left
}

// A held thumb follows the pointer that the composition is given: its left edge 172 pixels into
// the 344-pixel track is 130 of the 260 spare pixels.
TEST_F(ScrollBarTest, AHeldThumbFollowsThePointerGivenToCompose) {
    Widgets().ResizeContent("Level", 640, kH);
    Level().thumbHeld = 1;
    Level().thumbGrabX = 3;
    Widgets().Compose(PointerState{1, kX + 10 + 3 + 172, 0});
    EXPECT_EQ(Level().scrollX, 130);
    EXPECT_EQ(ScreenRGB(kX + 10 + 172, kY + kH), Grey(250));
    Widgets().Compose(PointerState{1, kX + 10000, 0});
    EXPECT_EQ(Level().scrollX, 260);
    Widgets().Compose(PointerState{1, -10000, 0});
    EXPECT_EQ(Level().scrollX, 0);
}

TEST_F(ScrollBarTest, ExtremeOffsetsKeepTheBarsSane) {
    Widgets().ResizeContent("Level", 640, kH);
    for (int scroll : {INT_MAX, INT_MIN, -1000}) {
        Widgets().ClearScreen();
        Widgets().SetScrollX("Level", scroll);
        Level().rightArrowDown = 1;
        Widgets().Compose(St().pointer);  // the content blit is empty; the bars still stand by the view
        EXPECT_LE(Level().scrollX, 260);
        Level().rightArrowDown = 0;
        Level().leftArrowDown = 1;
        Widgets().SetScrollX("Level", scroll);
        Widgets().Compose(St().pointer);
        EXPECT_GE(Level().scrollX, 0);
        Level().leftArrowDown = 0;
    }
    // Left at INT_MIN clamps to 0 and right at INT_MAX clamps to the end, without overflow.
    Widgets().SetScrollX("Level", INT_MAX);
    Level().rightArrowDown = 1;
    Widgets().Compose(St().pointer);
    EXPECT_EQ(Level().scrollX, 260);
}

TEST(ScrollBarPieces, DrawScrollBarsIgnoresUnsetFlags) {
    Widget w;
    w.viewWidth = w.viewHeight = 10;
    w.contentWidth = w.contentHeight = 100;
    w.rightArrowDown = w.downArrowDown = 1;
    ScreenWrites noScreen;
    DrawScrollBars(noScreen, 0, w, 0, 0, 10, 10);  // no flags, no screen
    EXPECT_EQ(w.scrollX, 0);
    EXPECT_EQ(w.scrollY, 0);
    w.flags = 0xFFFFFFFFu & ~(HorizontalScrollBar | VerticalScrollBar);
    EXPECT_FALSE(PressScrollBar(w, 0, 10));
    w.flags = VerticalScrollBar;
    DrawScrollBars(noScreen, 0, w, 0, 0, 10, 10);
    EXPECT_EQ(w.scrollX, 0);
    EXPECT_EQ(w.scrollY, 5);
}

}  // namespace
