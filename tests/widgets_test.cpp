// The widget set: creation and lookup, content resizing, drawing modes, composition, the dash
// phase, mouse dispatch, and painting with coordinates that do not fit SDL's 16-bit rectangles.
#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "tests/support/TestSupport.h"
#include "widgets/WidgetSet.h"

namespace {

// Colours in these tests are written 0xRRGGBB, the form the read-back helpers (RGBAt,
// DisplayRGBAt, ScreenRGB) are compared with. Drawing calls take the surface's own pixel value
// instead, so a colour goes through Pixel before it is painted and is compared unconverted
// afterwards.
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;

// The casts to Uint8 keep the low byte of each shift, which leaves one channel apiece. The
// surfaces have red in the lowest byte, so 0x010203 becomes MapRGB(1, 2, 3), which is 0x030201.
Uint32 Pixel(uint32_t rgb) { return MapRGB(Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb)); }

struct Press {
    int x, y, code;
};
// Shared by all tests through the two callbacks below. SetUp empties it; FreshWidgets does not, so
// presses from before a fresh set stay in it.
std::vector<Press> presses;
int RecordPress(int x, int y, int code) {
    presses.push_back({x, y, code});
    return 1;
}
// The added 100000 marks which callback ran: a press at content x 117 is logged as 100117, far
// beyond the x values the plain callback logs in these tests.
int RecordPressElsewhere(int x, int y, int code) { return RecordPress(x + 100000, y, code); }

// A test with an empty widget set: the editor's own widgets are not built.
class WidgetTest : public CoreTest {
protected:
    void SetUp() override {
        ResetCore(false);
        presses.clear();
    }

    // An empty widget set on the same screen, as at start-up.
    void FreshWidgets() {
        // The screen has to be moved out before the assignment, since the new set would replace it
        // along with the widgets. References to widgets of the old set are invalid after this
        // call, so a test takes its Widget& from Make again.
        ScreenWrites screen = std::move(Widgets().screen);
        Widgets() = WidgetSet{};
        Widgets().screen = std::move(screen);
    }

    // CreateWidget takes no position, so it is set by name afterwards. The callback is
    // RecordPress; tests that need another one, or none, call CreateWidget themselves. The
    // reference points into the set and must not be used after FreshWidgets.
    Widget& Make(const std::string& name, int width, int height, int x = 0, int y = 0, uint32_t flags = 0) {
        int index = Widgets().CreateWidget(name, flags, width, height, RecordPress);
        Widgets().SetWidgetX(name, x);
        Widgets().SetWidgetY(name, y);
        return Widgets().widgets[size_t(index)];
    }

    static bool AllBlack(SDL_Surface* s) {
        // Zero in all three channels is black in this format, so one nonzero byte anywhere is
        // enough to answer no.
        for (uint8_t b : SurfaceBytes(s)) {
            if (b) return false;
        }
        return true;
    }

    // The painted pixels of a surface as (x, y) pairs.
    static std::set<std::pair<int, int>> Painted(SDL_Surface* s) {
        std::set<std::pair<int, int>> painted;
        for (int y = 0; y < s->h; ++y) {
            for (int x = 0; x < s->w; ++x) {
                // Any colour but black counts as painted, so black drawing cannot be seen this
                // way. The callers paint in red or green on a black picture.
                if (RGBAt(s, x, y)) painted.insert({x, y});
            }
        }
        return painted;
    }
};

TEST_F(WidgetTest, NewWidgetStartsBlackInTransientModeWithTheScreenFormat) {
    Widget& w = Make("Level", 380, 192);
    // Indices follow the order of creation: the first widget is 0 and the second, made at the end
    // of the test, is 1.
    EXPECT_EQ(Widgets().FindWidget("Level"), 0);
    EXPECT_EQ(w.contentWidth, 380);
    EXPECT_EQ(w.viewWidth, 380);
    EXPECT_EQ(w.contentHeight, 192);
    EXPECT_EQ(w.viewHeight, 192);
    EXPECT_EQ(w.transientMode, 1);
    // The active surface goes with the mode: the display while drawing is transient, the base once
    // it is persistent, as the resizing tests check.
    EXPECT_EQ(w.activeSurface, w.displaySurface.get());
    for (SDL_Surface* s : {w.baseSurface.get(), w.displaySurface.get()}) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, 380);
        EXPECT_EQ(s->h, 192);
        EXPECT_EQ(s->format->BitsPerPixel, 24);
        // Red is the lowest byte and blue the highest. The fixed byte offsets and the raw colour
        // values in later tests rest on this layout.
        EXPECT_EQ(s->format->Rmask, 0xFFu);
        EXPECT_EQ(s->format->Bmask, 0xFF0000u);
        EXPECT_TRUE(AllBlack(s));
    }
    EXPECT_EQ(Make("SquaresList", 338, 1).viewHeight, 1);
    EXPECT_EQ(Widgets().FindWidget("SquaresList"), 1);
}

TEST_F(WidgetTest, LookupIsExactAndUnknownNamesChangeNothing) {
    Make("Level", 20, 20, 5, 6);
    // A different case, a trailing space and a mere prefix must all miss. FindWidget reports a
    // miss as -1, Find as a null pointer.
    EXPECT_EQ(Widgets().FindWidget("level"), -1);
    EXPECT_EQ(Widgets().FindWidget("Level "), -1);
    EXPECT_EQ(Widgets().Find("Lev"), nullptr);
    const std::vector<uint8_t> before = DisplayBytes(Widgets().widgets[0]);
    for (const char* name : {"level", "", "SquaresList"}) {
        Widgets().SetWidgetX(name, 99);
        Widgets().SetViewWidth(name, 99);
        Widgets().SetScrollY(name, 99);
        Widgets().ResizeContent(name, 99, 99);
        Widgets().SetPersistentDrawing(name);
        Widgets().FillWidgetRect(name, Pixel(kRed), 0, 0, 20, 20);
        Widgets().DrawDashedFrame(name, Pixel(kRed), 0, 0, 20, 20);
        Widgets().ClearWidget(name);
        EXPECT_EQ(Widgets().GetContentWidth(name), 0);
        EXPECT_EQ(Widgets().GetContentHeight(name), 0);
        // Starting from -1 shows that the call really writes 0, 0 for an unknown name instead of
        // leaving its outputs alone. Had it wrongly used "Level" at (5, 6), the pointer at (50,
        // 60) would have given 45, 54.
        int x = -1, y = -1;
        St().pointer = PointerState{0, 50, 60};
        Widgets().GetPointerInWidget(name, St().pointer, x, y);
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));
    }
    const Widget& w = Widgets().widgets[0];
    EXPECT_EQ(w.x, 5);
    EXPECT_EQ(w.viewWidth, 20);
    EXPECT_EQ(w.scrollY, 0);
    EXPECT_EQ(w.contentWidth, 20);
    EXPECT_EQ(w.transientMode, 1);
    EXPECT_TRUE(w.transientRects.empty());
    EXPECT_EQ(DisplayBytes(w), before);
}

TEST_F(WidgetTest, PointerInWidgetCountsPositionAndScroll) {
    Make("Level", 100, 50, 16, 20);
    Widgets().SetScrollX("Level", 30);
    Widgets().SetScrollY("Level", 7);
    // The pointer given counts, not the document's.
    const PointerState pointer{1, 40, 25};
    int x = 0, y = 0;
    Widgets().GetPointerInWidget("Level", pointer, x, y);
    // Screen to content: take off the widget's position, then add its scroll. Here x is 40 - 16 +
    // 30 = 54 and y is 25 - 20 + 7 = 12.
    EXPECT_EQ(x, 40 - 16 + 30);
    EXPECT_EQ(y, 25 - 20 + 7);
}

TEST_F(WidgetTest, CreatingUnderAnExistingNameResizesAndRebindsTheSameWidget) {
    // With "First" at index 0, "Level" gets index 1. The second CreateWidget below must return 1
    // again and leave two widgets, which tells reuse apart from appending.
    Make("First", 10, 10);
    Widget& w = Make("Level", 40, 30, 16, 16, 15);
    Widgets().SetScrollX("Level", 3);
    Widgets().SetPersistentDrawing("Level");
    Widgets().FillWidgetRect("Level", Pixel(kRed), 38, 28, 2, 2);  // the bottom-right corner

    EXPECT_EQ(Widgets().CreateWidget("Level", 0, 60, 50, RecordPressElsewhere), 1);
    ASSERT_EQ(Widgets().widgets.size(), 2u);
    EXPECT_EQ(w.contentWidth, 60);
    EXPECT_EQ(w.contentHeight, 50);
    EXPECT_EQ(w.baseSurface->w, 60);
    EXPECT_EQ(w.baseSurface->h, 50);
    // The display is a window onto the view: 40x30 from content (3, 0).
    EXPECT_EQ(std::make_pair(w.displaySurface->w, w.displaySurface->h), std::make_pair(40, 30));
    EXPECT_EQ(std::make_pair(w.windowX, w.windowY), std::make_pair(int64_t(3), int64_t(0)));
    // The second call passed flags 0, yet 15 stays: for a name that exists only the content size
    // and the callback are taken over, while flags, position, view, scroll and drawing mode
    // remain.
    EXPECT_EQ(w.flags, 15u);
    EXPECT_EQ(std::make_pair(w.x, w.y), std::make_pair(16, 16));
    EXPECT_EQ(std::make_pair(w.viewWidth, w.viewHeight), std::make_pair(40, 30));
    EXPECT_EQ(w.scrollX, 3);
    EXPECT_EQ(w.transientMode, 0);
    EXPECT_EQ(w.activeSurface, w.baseSurface.get());
    // std::function::target gives a pointer to the stored function only if the type matches
    // exactly, and null otherwise, hence the assertion before it is dereferenced.
    const auto* callback = w.callback.target<int (*)(int, int, int)>();
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(*callback, &RecordPressElsewhere);
    // (39, 29) is the corner of the old 40x30 content. Its neighbours to the right and below, and
    // the new corner (59, 49), lie in the part that was added and must be black.
    EXPECT_EQ(RGBAt(w.baseSurface.get(), 39, 29), kRed);
    EXPECT_EQ(RGBAt(w.baseSurface.get(), 40, 29), 0u);
    EXPECT_EQ(RGBAt(w.baseSurface.get(), 39, 30), 0u);
    EXPECT_EQ(RGBAt(w.baseSurface.get(), 59, 49), 0u);
    // The display surface is 40x30 and the base 60x50, yet the two compare equal: DisplayBytes
    // yields a picture of the whole content, not just of the window.
    EXPECT_EQ(DisplayBytes(w), SurfaceBytes(w.baseSurface.get()));

    // Shrinking stops at the view's size and cuts the content there.
    Widgets().CreateWidget("Level", 0, 5, 5, RecordPress);
    // The request was 5x5, but the view is 40x30, so the content ends at 40x30 and the red corner
    // at (39, 29) survives.
    EXPECT_EQ(w.contentWidth, 40);
    EXPECT_EQ(w.contentHeight, 30);
    EXPECT_EQ(w.baseSurface->w, 40);
    EXPECT_EQ(RGBAt(w.baseSurface.get(), 39, 29), kRed);
}

TEST_F(WidgetTest, ResizeKeepsBothPicturesAndTheTransientList) {
    Widget& w = Make("Level", 20, 20);
    // The order sets up the difference the test needs: the red pixel is painted persistently and
    // lands in both pictures, the green one transiently and lands in the display alone.
    Widgets().SetPersistentDrawing("Level");
    Widgets().FillWidgetRect("Level", Pixel(kRed), 2, 2, 1, 1);
    Widgets().SetTransientDrawing("Level");
    Widgets().FillWidgetRect("Level", Pixel(kGreen), 4, 4, 1, 1);
    // The view moves down with the green pixel still in it: the window keeps it.
    Widgets().SetScrollY("Level", 3);
    // With 25 rows of content, the 20-row view from row 3 fits whole (rows 3 to 22), so the window
    // keeps its 20x20 size and only moves. Row 4 is in the old window (0 to 19) and in the new
    // one, which is why the green pixel stays.
    Widgets().ResizeContent("Level", 300, 25);
    EXPECT_EQ(w.activeSurface, w.displaySurface.get());
    EXPECT_EQ(RGBAt(w.baseSurface.get(), 2, 2), kRed);
    EXPECT_EQ(RGBAt(w.baseSurface.get(), 4, 4), 0u);
    EXPECT_EQ(DisplayRGBAt(w, 4, 4), kGreen);
    EXPECT_EQ(w.transientRects, (std::vector<WidgetRect>{{4, 4, 1, 1}}));
    EXPECT_EQ(w.scrollY, 3);
    EXPECT_EQ(w.windowY, 3);
}

// The display is a window onto the view. When the view moves, the window keeps what it held
// where old and new views meet (transient drawing included) and takes the rest from the base;
// transient drawing outside the view is not kept. The screen then shows exactly that.
TEST_F(WidgetTest, WindowFollowsTheViewKeepingWhatBothViewsShow) {
    // Scroll and view size after the move. Before it, every case has the same 30x20 view at
    // content (20, 5), that is columns 20 to 49 and rows 5 to 24.
    struct Case {
        int scrollX, scrollY, viewWidth, viewHeight;
    };
    // The green block in the old view covers columns 22 to 25 and rows 8 to 11, so the cases
    // differ in how much of it survives. Scrolling to (20, 10) keeps rows 10 and 11, (12, 2) keeps
    // all of it, and (27, 9) none, since column 25 is left of the new view.
    const Case cases[] = {
        {30, 5, 30, 20},   // right, overlapping
        {10, 5, 30, 20},   // left
        {20, 0, 30, 20},   // up
        {20, 10, 30, 20},  // down
        {12, 2, 30, 20},   // diagonally up and left
        {27, 9, 30, 20},   // diagonally down and right
        {70, 5, 30, 20},   // past the old view: nothing kept
        {0, 0, 50, 25},    // a wider, taller view: a new window
        {-5, -3, 30, 20},  // partly before the content
        {95, 5, 30, 20},   // partly past its end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scrollX << "," << c.scrollY << " " << c.viewWidth << "x" << c.viewHeight);
        FreshWidgets();
        Widget& w = Make("Level", 100, 30, 4, 6);
        Widgets().SetViewWidth("Level", 30);
        Widgets().SetViewHeight("Level", 20);
        Widgets().SetScrollX("Level", 20);
        Widgets().SetScrollY("Level", 5);
        Widgets().ResizeContent("Level", 100, 30);
        Widgets().SetPersistentDrawing("Level");
        // Every pixel of the base its own colour, so any misplaced copy shows.
        for (int y = 0; y < 30; ++y) {
            // The column goes into red, the row into green, and blue is 1 so that no pixel is
            // black: (2, 3) gets 0x020301. Columns up to 99 and rows up to 29 each fit in their
            // byte.
            for (int x = 0; x < 100; ++x) Widgets().FillWidgetRect("Level", Pixel(0x010000u * x + 0x100u * y + 1), x, y, 1, 1);
        }
        Widgets().SetTransientDrawing("Level");
        Widgets().FillWidgetRect("Level", Pixel(kGreen), 22, 8, 4, 4);  // in the old view
        Widgets().FillWidgetRect("Level", Pixel(kGreen), 60, 8, 4, 4);  // outside it: not kept
        // The expected picture starts as the base alone; the loop below adds the green pixels that
        // should survive the move.
        std::vector<uint8_t> expected = SurfaceBytes(w.baseSurface.get());
        Widgets().SetScrollX("Level", c.scrollX);
        Widgets().SetScrollY("Level", c.scrollY);
        Widgets().SetViewWidth("Level", c.viewWidth);
        Widgets().SetViewHeight("Level", c.viewHeight);
        // The window covers only the part of the view that lies on the content. A 30x20 view at
        // (-5, -3) becomes 25x17 at (0, 0), and one at column 95 is 5 columns wide.
        const ClipRect view = ClipToSurface(ClipRect{c.scrollX, c.scrollY, c.viewWidth, c.viewHeight}, 100, 30);
        const bool sameSize = view.width == 30 && view.height == 20;
        for (int y = 8; y < 12; ++y) {
            for (int x = 22; x < 26; ++x) {
                // Kept only where both views show it and the window did not change size.
                if (sameSize && x >= c.scrollX && x < c.scrollX + 30 && y >= c.scrollY && y < c.scrollY + 20) {
                    // Rows are 100 pixels of 3 bytes, so (22, 8) starts at byte 822 * 3 = 2466.
                    // The three bytes are green in the picture's red, green, blue order.
                    std::memcpy(&expected[size_t(y * 100 + x) * 3], "\x00\xFF\x00", 3);
                }
            }
        }
        // The setters above come first and the window is brought up to date here in one step, so
        // its place and contents can be checked before Compose takes the transient drawing back.
        ASSERT_TRUE(w.SyncWindow());
        EXPECT_EQ(w.windowX, view.x);
        EXPECT_EQ(w.windowY, view.y);
        EXPECT_EQ(std::make_pair(int64_t(w.displaySurface->w), int64_t(w.displaySurface->h)),
                  std::make_pair(view.width, view.height));
        EXPECT_EQ(DisplayBytes(w), expected);

        Widgets().ClearScreen();
        Widgets().Compose(St().pointer);
        for (int y = 0; y < view.height; ++y) {
            for (int x = 0; x < view.width; ++x) {
                const uint8_t* p = &expected[size_t((view.y + y) * 100 + view.x + x) * 3];
                const uint32_t rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                // Content column X appears at screen column 4 + X - scrollX. For the view at (-5,
                // -3), content (0, 0) therefore lands on screen (9, 9), five columns and three
                // rows inside the widget's corner.
                ASSERT_EQ(ScreenRGB(int(4 + view.x - c.scrollX + x), int(6 + view.y - c.scrollY + y)), rgb)
                    << x << "," << y;
            }
        }
        EXPECT_EQ(DisplayBytes(w), SurfaceBytes(w.baseSurface.get())) << "transient drawing outlived its composition";
    }
}

// Sizes growing, shrinking and coming back reuse the base's memory; whatever the order, it keeps
// exactly the top-left part both sizes share and is black elsewhere. The empty view's one-pixel
// window at the top-left keeps its pixel, transient drawing included.
TEST_F(WidgetTest, ResizeSequencesKeepTheSharedPartAndBlackenTheRest) {
    // The list mixes steps that grow one side while the other shrinks, such as 30x20 to 29x23 and
    // 300x20 to 30x20, so the row length changes with rows still to be kept.
    const std::pair<int, int> sizes[] = {{30, 20}, {300, 20}, {30, 20}, {29, 23}, {200, 7}, {201, 40},
                                         {3, 3},   {300, 20}, {8160, 2}, {5, 60}, {1, 1},  {64, 64}};
    Widget& w = Make("Level", 17, 11);
    Widgets().SetViewWidth("Level", 0);
    Widgets().SetViewHeight("Level", 0);
    // What each picture should hold: row-major 0xRRGGBB values.
    int width = 17, height = 11;
    // The model starts at zero, which is black, just as a new widget does. From here on paint
    // changes the model and the widget side by side.
    std::vector<uint32_t> base(size_t(width * height)), display = base;
    // A fixed seed gives the same sequence of paints in each run, so a failure can be repeated.
    std::mt19937 random(11);
    // A persistent fill goes into both model pictures, a transient one only into the display. The
    // start point is always inside the content, so clipping matters only at the right and bottom
    // edges. Width and height are captured by reference, so later paints follow the new size.
    auto paint = [&](bool persistent) {
        const uint32_t rgb = random() & 0xFFFFFF;
        const int x = int(random() % unsigned(width)), y = int(random() % unsigned(height));
        const int rw = 1 + int(random() % 40), rh = 1 + int(random() % 9);
        if (persistent) Widgets().SetPersistentDrawing("Level");
        else Widgets().SetTransientDrawing("Level");
        Widgets().FillWidgetRect("Level", Pixel(rgb), x, y, rw, rh);
        for (int j = y; j < std::min(y + rh, height); ++j) {
            for (int i = x; i < std::min(x + rw, width); ++i) {
                if (persistent) base[size_t(j * width + i)] = rgb;
                display[size_t(j * width + i)] = rgb;
            }
        }
    };
    // The sizes are asserted first because the pixel loop reads the surface by the model's
    // dimensions. A failed ASSERT here leaves the lambda, not the whole test.
    auto expect = [&](SDL_Surface* s, const std::vector<uint32_t>& picture, const char* which) {
        ASSERT_EQ(s->w, width);
        ASSERT_EQ(s->h, height);
        for (int j = 0; j < height; ++j) {
            for (int i = 0; i < width; ++i) {
                ASSERT_EQ(RGBAt(s, i, j), picture[size_t(j * width + i)]) << which << " " << i << "," << j;
            }
        }
    };
    for (auto [newWidth, newHeight] : sizes) {
        SCOPED_TRACE(testing::Message() << newWidth << "x" << newHeight);
        // Persistent and transient fills alternate and the last one is transient, so at the resize
        // the display can hold drawing that the base lacks.
        for (int n = 0; n < 6; ++n) paint(n % 2 == 0);
        Widgets().ResizeContent("Level", newWidth, newHeight);
        std::vector<uint32_t> newBase(size_t(newWidth * newHeight)), newDisplay = newBase;
        for (int j = 0; j < std::min(height, newHeight); ++j) {
            for (int i = 0; i < std::min(width, newWidth); ++i) {
                // The same pixel has another index once the row length changes: going from 17 to
                // 30 columns, (2, 1) moves from 19 to 32. The old width must stay in force until
                // these loops are done.
                newBase[size_t(j * newWidth + i)] = base[size_t(j * width + i)];
                newDisplay[size_t(j * newWidth + i)] = display[size_t(j * width + i)];
            }
        }
        width = newWidth, height = newHeight;
        base = std::move(newBase), display = std::move(newDisplay);
        expect(w.baseSurface.get(), base, "base");
        ASSERT_EQ(std::make_pair(w.displaySurface->w, w.displaySurface->h), std::make_pair(1, 1));
        // The one pixel the window holds is content (0, 0). Nothing is composed in this test, so a
        // transient colour there is still expected after the resize.
        EXPECT_EQ(DisplayRGBAt(w, 0, 0), display[0]);
    }
}

TEST_F(WidgetTest, FillsFollowTheDrawingMode) {
    // One fill and what should come of it: whether the base changes, and which rectangles are
    // noted as transient.
    struct Case {
        bool persistent;
        WidgetRect rect;
        bool baseChanges;
        std::vector<WidgetRect> recorded;
    };
    const Case cases[] = {
        {true, {1, 2, 3, 4}, true, {}},
        {false, {1, 2, 3, 4}, false, {{1, 2, 3, 4}}},
        // Outside the content nothing changes, but a transient fill is still recorded as given.
        {false, {-50, 5, 10, 10}, false, {{-50, 5, 10, 10}}},
        {false, {5, 5, -3, 4}, false, {{5, 5, -3, 4}}},
        {true, {-50, 5, 10, 10}, false, {}},
    };
    for (const Case& c : cases) {
        FreshWidgets();
        Widget& w = Make("Level", 16, 16);
        if (c.persistent) Widgets().SetPersistentDrawing("Level");
        Widgets().FillWidgetRect("Level", Pixel(kRed), c.rect.x, c.rect.y, c.rect.width, c.rect.height);
        const auto base = Painted(w.baseSurface.get());
        const auto display = Painted(w.displaySurface.get());
        // The test for x and width is enough because each rectangle here lies either wholly inside
        // the 16x16 content or wholly off it. The inside one, 3x4, must paint 12 pixels; the one
        // at -50 ends before column -40.
        const bool inside = c.rect.x >= 0 && c.rect.width > 0;
        EXPECT_EQ(display.size(), inside ? size_t(c.rect.width * c.rect.height) : 0u) << c.rect.x;
        EXPECT_EQ(!base.empty(), c.baseChanges) << c.rect.x;
        if (c.persistent) {
            EXPECT_EQ(base, display);
        }
        EXPECT_EQ(w.transientRects, c.recorded);
    }
}

TEST_F(WidgetTest, TransientDrawingShowsInExactlyOneComposition) {
    Widget& w = Make("Level", 40, 30, 16, 16);
    Widgets().SetPersistentDrawing("Level");
    Widgets().FillWidgetRect("Level", Pixel(kGreen), 0, 0, 40, 30);
    Widgets().SetTransientDrawing("Level");
    Widgets().FillWidgetRect("Level", Pixel(kRed), 5, 6, 1, 1);
    // Of the 10x10 rectangle only 2x2 pixels lie on the 40x30 content, with (39, 29) the last.
    // Compose has to take back a recorded rectangle that is larger than what it painted.
    Widgets().FillWidgetRect("Level", Pixel(kRed), 38, 28, 10, 10);  // runs off the content
    // Taken after the transient fills, so it also shows that they left the base alone.
    const std::vector<uint8_t> base = SurfaceBytes(w.baseSurface.get());

    Widgets().Compose(St().pointer);
    EXPECT_EQ(ScreenRGB(16 + 5, 16 + 6), kRed);
    EXPECT_EQ(ScreenRGB(16 + 39, 16 + 29), kRed);
    EXPECT_EQ(ScreenRGB(16 + 4, 16 + 6), kGreen);
    // Composition shows the transient pixels first, then restores those places from the base and
    // empties the list. The second Compose below must therefore show green again without any
    // drawing in between.
    EXPECT_TRUE(w.transientRects.empty());
    EXPECT_EQ(DisplayBytes(w), base);
    EXPECT_EQ(SurfaceBytes(w.baseSurface.get()), base);

    Widgets().Compose(St().pointer);
    EXPECT_EQ(ScreenRGB(16 + 5, 16 + 6), kGreen);
    EXPECT_EQ(ScreenRGB(16 + 39, 16 + 29), kGreen);
}

TEST_F(WidgetTest, ComposeShowsTheScrolledViewAndStepsTheDashPhase) {
    Widget& w = Make("Level", 10, 8, 100, 50);
    // Growing the content leaves the view at 10x8. With the scroll set below, it shows columns 12
    // to 21 and rows 5 to 12.
    Widgets().ResizeContent("Level", 30, 20);
    Widgets().SetPersistentDrawing("Level");
    Widgets().FillWidgetRect("Level", Pixel(kRed), 12, 5, 1, 1);
    Widgets().SetScrollX("Level", 12);
    Widgets().SetScrollY("Level", 5);
    const uint32_t outside = 0x123456;
    FillSurfaceRect(Screen(), Pixel(outside), 0, 0, 640, 460, &Widgets().screen);
    Widgets().Compose(St().pointer);
    // Content (12, 5) is the view's top-left pixel and so lands on the widget's own position.
    // (109, 57) is the last pixel of the view; the positions tested after it lie just beyond its
    // edges.
    EXPECT_EQ(ScreenRGB(100, 50), kRed);
    EXPECT_EQ(ScreenRGB(101, 50), 0u);
    EXPECT_EQ(ScreenRGB(109, 57), 0u);
    EXPECT_EQ(ScreenRGB(110, 57), outside);  // no background is painted around the view
    EXPECT_EQ(ScreenRGB(99, 50), outside);
    EXPECT_EQ(ScreenRGB(100, 58), outside);
    EXPECT_EQ(w.scrollX, 12);
}

TEST_F(WidgetTest, ComposeOfAnEmptySetOnlyStepsThePhase) {
    FillSurfaceRect(Screen(), Pixel(kRed), 0, 0, 640, 460, &Widgets().screen);
    const std::vector<uint8_t> screen = SurfaceBytes(Screen());
    std::vector<int> phases;
    for (int i = 0; i < 10; ++i) {
        Widgets().Compose(St().pointer);
        phases.push_back(Widgets().dashPhase);
    }
    // The phase counts down once per composition and goes from 1 back to 8, a cycle of eight
    // steps.
    EXPECT_EQ(phases, (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 8, 7}));
    EXPECT_EQ(SurfaceBytes(Screen()), screen);

    // Values from outside the cycle, negative ones and both ends of int included, come back as 8
    // after a single Compose, so later steps are within 1 to 8 again.
    const std::pair<int32_t, int32_t> steps[] = {{9, 8}, {100, 8}, {-3, 8}, {INT_MIN, 8}, {INT_MAX, 8}, {2, 1}};
    for (auto [from, to] : steps) {
        Widgets().dashPhase = from;
        Widgets().Compose(St().pointer);
        EXPECT_EQ(Widgets().dashPhase, to) << from;
    }
}

TEST_F(WidgetTest, ClearWidgetBlackensBothPicturesEvenWithALargerView) {
    Widget& w = Make("Level", 20, 10);
    Widgets().SetPersistentDrawing("Level");
    Widgets().FillWidgetRect("Level", Pixel(kRed), 0, 0, 20, 10);
    Widgets().SetTransientDrawing("Level");
    Widgets().FillWidgetRect("Level", Pixel(kGreen), 3, 3, 2, 2);
    // The view is now 300x200 over 20x10 of content, so clearing must go by the pictures' size and
    // not by the view's.
    Widgets().SetViewWidth("Level", 300);
    Widgets().SetViewHeight("Level", 200);
    Widgets().ClearWidget("Level");
    EXPECT_TRUE(AllBlack(w.baseSurface.get()));
    EXPECT_TRUE(AllBlack(w.displaySurface.get()));
    EXPECT_EQ(w.transientMode, 1);
    // Clearing affects the pixels only. The drawing mode and the recorded rectangle stay until a
    // composition, or the test itself, clears the list.
    EXPECT_EQ(w.transientRects.size(), 1u);
}

TEST_F(WidgetTest, ClearScreenThenComposeLeavesBlackOutsideTheViews) {
    Make("Level", 30, 20, 16, 16);
    Widgets().SetPersistentDrawing("Level");
    Widgets().FillWidgetRect("Level", Pixel(kRed), 0, 0, 30, 20);
    FillSurfaceRect(Screen(), Pixel(kGreen), 0, 0, 640, 460, &Widgets().screen);
    Widgets().ClearScreen();
    Widgets().Compose(St().pointer);
    int black = 0;
    int red = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            // The view covers columns 16 to 45 and rows 16 to 35. A pixel is counted only if it
            // has its area's colour, so 600 red and 293800 black ones account for the whole
            // 640x460 screen.
            const bool inView = x >= 16 && x < 46 && y >= 16 && y < 36;
            const uint32_t rgb = ScreenRGB(x, y);
            (inView ? red : black) += rgb == (inView ? kRed : 0u);
        }
    }
    EXPECT_EQ(red, 30 * 20);
    EXPECT_EQ(black, 640 * 460 - 30 * 20);
}

TEST_F(WidgetTest, ClearScreenRectIsClippedToTheScreen) {
    FillSurfaceRect(Screen(), Pixel(kRed), 0, 0, 640, 460, &Widgets().screen);
    // The rectangle spans columns -10 to 4 and rows 455 to 554, which leaves columns 0 to 4 and
    // rows 455 to 459 on the screen. The checks take its corner and the pixels just above and to
    // the right of it.
    Widgets().ClearScreenRect(-10, 455, 15, 100);
    EXPECT_EQ(ScreenRGB(4, 459), 0u);
    EXPECT_EQ(ScreenRGB(4, 454), kRed);
    EXPECT_EQ(ScreenRGB(5, 459), kRed);
    Widgets().ClearScreenRect(100, 100, -5, 10);  // a negative width clears nothing
    // 65636 cut to 16 bits is 100, so a wrapped coordinate would clear the very pixel checked
    // next.
    Widgets().ClearScreenRect(65536 + 100, 100, 10, 10);
    EXPECT_EQ(ScreenRGB(100, 100), kRed);
}

TEST_F(WidgetTest, PressesReachTheFirstViewThatHoldsThemInclusively) {
    Make("Level", 100, 50, 16, 16);
    Widgets().SetScrollX("Level", 40);
    Widgets().SetScrollY("Level", 2);
    // An overlapping later widget sees only what the first one does not take.
    Widgets().CreateWidget("Under", 0, 200, 200, RecordPressElsewhere);
    // A widget with a null callback still claims the presses in its view; its press leaves no
    // entry in the log.
    Widgets().CreateWidget("Silent", 0, 50, 50, nullptr);
    Widgets().SetWidgetX("Silent", 300);

    // The view's top-left pixel is content (40, 2) because of the scroll, and the code 7 must
    // arrive unchanged.
    Widgets().DispatchMouseDown(16, 16, 7);
    Widgets().DispatchMouseDown(116, 66, 0);  // the column right of and the row under the view
    Widgets().DispatchMouseDown(117, 66, 0);  // outside "Level", inside "Under"
    Widgets().DispatchMouseDown(320, 10, 0);  // a widget without callback takes the press
    Widgets().DispatchMouseDown(600, 400, 0);  // nothing there
    // Five presses give three entries: the one on "Silent" and the one on empty screen leave none.
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[0].x, 40);
    EXPECT_EQ(presses[0].y, 2);
    EXPECT_EQ(presses[0].code, 7);
    // The view is 100x50 from (16, 16), so its last pixel is (115, 65), and (116, 66) still counts
    // as a hit. "Under" covers that point too; the missing 100000 in x shows that "Level", created
    // first, got it.
    EXPECT_EQ(presses[1].x, 100 + 40);
    EXPECT_EQ(presses[1].y, 50 + 2);
    EXPECT_EQ(presses[2].x, 100000 + 117);
    EXPECT_EQ(presses[2].y, 66);
}

// Coordinates past 32767 or below -32768, and negative sizes, would wrap in an SDL_Rect into
// the visible area; every one of them must paint nothing.
TEST_F(WidgetTest, RectanglesOutsideSixteenBitsDoNotWrapIntoView) {
    struct Case {
        WidgetRect r;
        bool frameToo;  // a frame with one side of length 1 or less still walks its other side
    };
    // Cut to 16 bits, 65541 and -65531 are both 5, and a length of -65535 is 1, so each would land
    // on visible content. With INT_MAX as both x and width, their sum also overflows int. The last
    // rectangle ends one pixel before the content, at -65531 + 65530 = -1.
    const Case cases[] = {
        {{65536 + 5, 5, 1, 1}, true},      {{5, 65536 + 5, 1, 1}, true},      {{-65536 + 5, 5, 1, 1}, true},
        {{32768 + 5, 5, 1, 1}, true},      {{INT_MAX, 5, INT_MAX, 1}, true},  {{INT_MIN, 0, INT_MAX, 5}, true},
        {{5, 5, -1, 1}, true},             {{5, 5, 1, -65535}, false},        {{5, 5, 65536 + 1, 0}, false},
        {{-65536 + 5, -65536 + 5, 65530, 65530}, true},
    };
    for (const Case& c : cases) {
        const WidgetRect& r = c.r;
        for (bool persistent : {true, false}) {
            FreshWidgets();
            Widget& w = Make("Level", 40, 30);
            if (persistent) Widgets().SetPersistentDrawing("Level");
            Widgets().FillWidgetRect("Level", Pixel(kRed), r.x, r.y, r.width, r.height);
            // The two excluded shapes still have a top edge to walk: 1 by -65535 visits (5, 5),
            // and 65537 by 0 runs along row 5. A frame of either may paint, while a fill may not.
            if (c.frameToo) Widgets().DrawDashedFrame("Level", Pixel(kRed), r.x, r.y, r.width, r.height);
            EXPECT_TRUE(AllBlack(w.baseSurface.get())) << r.x << "," << r.y << " " << r.width << "x" << r.height;
            EXPECT_TRUE(AllBlack(w.displaySurface.get())) << r.x << "," << r.y << " " << r.width << "x" << r.height;
            // Transient rectangles are recorded as given, even those far outside, so restoring
            // them here has to clip the same extreme values once more.
            Widgets().Compose(St().pointer);
            EXPECT_TRUE(AllBlack(Screen()));
        }
    }
}

TEST_F(WidgetTest, ContentOfFarAwayViewsNeverReachesTheScreen) {
    auto noRed = [this] {
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                if (ScreenRGB(x, y) == kRed) return false;
            }
        }
        return true;
    };
    // The first four positions equal 16, 16 when cut to 16 bits. At INT_MAX the far edge of the
    // view, x + 40, is beyond the range of int.
    const std::pair<int, int> positions[] = {{65536 + 16, 16}, {16, 65536 + 16}, {-65536 + 16, 16},
                                             {16, -65536 + 16}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};
    for (auto [x, y] : positions) {
        FreshWidgets();
        Make("Level", 40, 30, x, y, 15);
        Widgets().SetPersistentDrawing("Level");
        Widgets().FillWidgetRect("Level", Pixel(kRed), 0, 0, 40, 30);
        Widgets().Compose(St().pointer);
        Widgets().DispatchMouseDown(x, y, 0);
        EXPECT_TRUE(noRed()) << x << "," << y;
    }
    // Scroll offsets that wrap as 16-bit values show nothing either.
    for (int scroll : {65536, -65536, INT_MAX, INT_MIN}) {
        // The screen outlives FreshWidgets, so it is blackened for each scroll value; otherwise
        // the final check could see an earlier picture.
        Widgets().ClearScreen();
        FreshWidgets();
        Make("Level", 40, 30, 16, 16);
        Widgets().SetPersistentDrawing("Level");
        Widgets().FillWidgetRect("Level", Pixel(kRed), 0, 0, 40, 30);
        Widgets().SetScrollX("Level", scroll);
        Widgets().Compose(St().pointer);
        // Back to 0 first, so that the second composition has only its vertical scroll out of
        // range. Were 65536 to wrap to 0, the whole red picture would appear.
        Widgets().SetScrollX("Level", 0);
        Widgets().SetScrollY("Level", scroll);
        Widgets().Compose(St().pointer);
        EXPECT_TRUE(AllBlack(Screen())) << scroll;
    }
}

// Where SDL can represent a rectangle, the clipped fill and copy must give exactly SDL's bytes
// and, for the copy, the rectangle SDL reports back.
TEST_F(WidgetTest, ClippedFillAndCopyMatchSdlWhereSdlCanRepresentThem) {
    std::mt19937 random(7);
    // Gives values from -20 to size + 19, so rectangles start before, inside and past the surface.
    // All of them fit SDL's 16-bit fields, without which the comparison would mean nothing.
    auto coordinate = [&](int size) { return int(random() % unsigned(size + 40)) - 20; };
    for (int n = 0; n < 500; ++n) {
        const int w = 1 + int(random() % 23);
        const int h = 1 + int(random() % 17);
        SurfacePtr ours = CreateSurfaceLike(w, h);
        SurfacePtr theirs = CreateSurfaceLike(w, h);
        const Uint32 colour = MapRGB(Uint8(random()), Uint8(random()), Uint8(random()));
        const int x = coordinate(w), y = coordinate(h);
        const int rw = int(random() % 30), rh = int(random() % 30);
        FillSurfaceRect(ours.get(), colour, x, y, rw, rh);
        SDL_Rect r{Sint16(x), Sint16(y), Uint16(rw), Uint16(rh)};
        SDL_FillRect(theirs.get(), &r, colour);
        ASSERT_EQ(SurfaceBytes(ours.get()), SurfaceBytes(theirs.get())) << n;

        // Copy a random part of the filled picture to a random place of another one.
        SurfacePtr ourTarget = CreateSurfaceLike(37, 29);
        SurfacePtr theirTarget = CreateSurfaceLike(37, 29);
        const ClipRect from{coordinate(w), coordinate(h), int(random() % 40), int(random() % 40)};
        const int dx = coordinate(37), dy = coordinate(29);
        const ClipRect landed = BlitSurfaceRect(ours.get(), from, ourTarget.get(), dx, dy);
        SDL_Rect src{Sint16(from.x), Sint16(from.y), Uint16(from.width), Uint16(from.height)};
        // SDL takes only the position from the destination rectangle. It writes the clipped
        // rectangle back into it, which is what the last four checks compare with
        // BlitSurfaceRect's result, also when nothing was copied.
        SDL_Rect dst{Sint16(dx), Sint16(dy), 0, 0};
        SDL_UpperBlit(theirs.get(), &src, theirTarget.get(), &dst);
        ASSERT_EQ(SurfaceBytes(ourTarget.get()), SurfaceBytes(theirTarget.get())) << n;
        EXPECT_EQ(landed.x, dst.x) << n;
        EXPECT_EQ(landed.y, dst.y) << n;
        EXPECT_EQ(landed.width, dst.w) << n;
        EXPECT_EQ(landed.height, dst.h) << n;
    }
}

// Blocks of repeated rows, placed anywhere around a small picture, paint what one 1x1 fill per
// pixel paints.
TEST_F(WidgetTest, RepeatedRowsEqualOneFillPerPixel) {
    std::mt19937 random(8);
    for (int n = 0; n < 300; ++n) {
        const int w = 1 + int(random() % 23), h = 1 + int(random() % 17);
        SurfacePtr ours = CreateSurfaceLike(w, h);
        SurfacePtr reference = CreateSurfaceLike(w, h);
        // Width and height may be 0, but there is always at least one source row, which the modulo
        // below needs. A height smaller than the row count leaves the last source rows unused.
        const int width = int(random() % 14), height = int(random() % 30), rows = 1 + int(random() % 12);
        const int x = int(random() % unsigned(w + 30)) - 15, y = int(random() % unsigned(h + 40)) - 20;
        std::vector<Uint32> colours(size_t(width) * size_t(rows));
        for (Uint32& c : colours) c = MapRGB(Uint8(random()), Uint8(random()), Uint8(random()));
        PutSurfaceRows(ours.get(), colours.data(), rows, x, y, width, height);
        for (int j = 0; j < height; ++j) {
            for (int i = 0; i < width; ++i) {
                // Row j of the block takes source row j % rows: with 3 rows, row 7 repeats row 1.
                FillSurfaceRect(reference.get(), colours[size_t(j % rows * width + i)], x + i, y + j, 1, 1);
            }
        }
        ASSERT_EQ(SurfaceBytes(ours.get()), SurfaceBytes(reference.get()))
            << n << ": " << width << "x" << height << " of " << rows << " rows at " << x << "," << y;
    }
}

// The dash walk as a plain list of 1x1 fills, against which the drawing is compared: the
// pixels painted inside a width x height content, and how many fills reach them.
std::set<std::pair<int, int>> ReferenceFrame(int phase, int x, int y, int w, int h, int width, int height,
                                             size_t* fills = nullptr) {
    // The walk goes along the top to the right, down the right side, back along the bottom and up
    // the left side. The later loops skip corners already visited, so a 32x32 frame has 32 + 31 +
    // 31 + 30 = 124 steps. Positions are 64-bit because x + w may not fit an int. In a frame one
    // pixel wide or high, the way back visits the same pixels again.
    std::vector<std::pair<int64_t, int64_t>> walk;
    for (int64_t j = 0; j < w; ++j) walk.push_back({x + j, y});
    for (int64_t j = 1; j < h; ++j) walk.push_back({int64_t(x) + w - 1, y + j});
    for (int64_t j = int64_t(w) - 2; j >= 0; --j) walk.push_back({x + j, int64_t(y) + h - 1});
    for (int64_t j = int64_t(h) - 2; j >= 1; --j) walk.push_back({x, y + j});
    std::set<std::pair<int, int>> painted;
    int64_t c = phase;
    for (auto [px, py] : walk) {
        // Counting from 8, the values 8, 1, 2, 3 paint and 4 to 7 do not: four pixels on, four
        // off. A start of 30 acts like 8, while -20 paints 24 pixels in a row before the pattern
        // sets in.
        bool paint = c >= 8 || c <= 3;
        // The counter also advances on pixels that are skipped or lie outside the content, so
        // clipping a frame does not shift its visible dashes.
        c = c >= 8 ? 1 : c + 1;
        if (paint && px >= 0 && py >= 0 && px < width && py < height) {
            painted.insert({int(px), int(py)});
            // Counts visits and not distinct pixels, so it exceeds the size of the set when a thin
            // frame crosses a painted pixel twice.
            if (fills) ++*fills;
        }
    }
    return painted;
}

TEST_F(WidgetTest, DashedFrameTopEdgeFollowsThePhase) {
    Widget& w = Make("Level", 64, 64);
    // Starting at 7, the first pixel is skipped and the second meets 8, so the dashes sit one
    // pixel further right than from 8. As Compose lowers the phase, the dashes travel clockwise.
    const std::pair<int, std::vector<int>> cases[] = {
        {8, {0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27}},
        {7, {1, 2, 3, 4, 9, 10, 11, 12, 17, 18, 19, 20, 25, 26, 27, 28}},
    };
    for (const auto& [phase, xs] : cases) {
        Widgets().ClearWidget("Level");
        Widgets().dashPhase = phase;
        Widgets().DrawDashedFrame("Level", Pixel(kGreen), 0, 0, 32, 32);
        std::vector<int> top;
        for (int x = 0; x < 32; ++x) {
            if (DisplayRGBAt(w, x, 0) == kGreen) top.push_back(x);
        }
        EXPECT_EQ(top, xs) << "phase " << phase;
        // Drawing starts from the phase but leaves it unchanged, so several frames drawn before
        // one composition all start alike.
        EXPECT_EQ(Widgets().dashPhase, phase);
    }
}

TEST_F(WidgetTest, DashedFramePaintsTheClockwiseWalk) {
    struct Frame {
        int x, y, w, h;
    };
    // Besides ordinary frames, the list has ones cut by each side of the 64x48 content, ones a
    // single pixel wide or high, and ones with a zero or negative width, for which ReferenceFrame
    // defines what is still walked.
    const Frame frames[] = {{0, 0, 32, 32}, {20, 10, 32, 32}, {-5, -3, 32, 32}, {50, 40, 32, 32}, {3, 3, 1, 1},
                            {3, 3, 1, 4},   {3, 3, 5, 1},     {3, 3, 2, 2},     {3, 3, 0, 5},     {3, 3, -4, 6},
                            {-40, 2, 30, 5}, {10, -90, 7, 300}};
    Widget& w = Make("Level", 64, 48);
    for (const Frame& f : frames) {
        for (int phase : {-20, 0, 1, 3, 4, 7, 8, 9, 30}) {
            Widgets().ClearWidget("Level");
            // ClearWidget keeps the recorded rectangles, so the list is emptied by hand; otherwise
            // the previous frame's records would be counted for this one.
            w.transientRects.clear();
            Widgets().dashPhase = phase;
            Widgets().DrawDashedFrame("Level", Pixel(kGreen), f.x, f.y, f.w, f.h);
            size_t fills = 0;
            const auto expected = ReferenceFrame(phase, f.x, f.y, f.w, f.h, 64, 48, &fills);
            EXPECT_EQ(Painted(w.displaySurface.get()), expected)
                << "frame " << f.x << "," << f.y << " " << f.w << "x" << f.h << " phase " << phase;
            EXPECT_TRUE(AllBlack(w.baseSurface.get()));
            // The recorded rectangles, taken back after the composition, cover exactly the painted
            // pixels; a run of them is one rectangle (a frame one pixel wide visits some pixels twice).
            std::set<std::pair<int, int>> recorded;
            for (const WidgetRect& r : w.transientRects) {
                EXPECT_TRUE(r.width == 1 || r.height == 1);
                for (int y = r.y; y < r.y + r.height; ++y) {
                    for (int x = r.x; x < r.x + r.width; ++x) recorded.insert({x, y});
                }
            }
            EXPECT_EQ(recorded, expected);
            // There may be at most one record per painted visit. Fewer are allowed, since a run
            // can be stored as one rectangle.
            EXPECT_LE(w.transientRects.size(), fills);
        }
    }
    // The editor's 32x32 frames: 124 pixels walked, 64 painted from phase 8 and 60 to 64 otherwise.
    for (int phase = 1; phase <= 8; ++phase) {
        // The 124 steps are 15 full rounds of eight, with 4 painted in each, plus 4 more steps.
        // From phase 8 those four all paint, giving 64; from phase 4 none do, giving 60.
        const size_t n = ReferenceFrame(phase, 0, 0, 32, 32, 64, 48).size();
        EXPECT_GE(n, 60u);
        EXPECT_LE(n, 64u);
        if (phase == 8) {
            EXPECT_EQ(n, 64u);
        }
    }
}

TEST_F(WidgetTest, OnePixelFramePaintsOnlyWhenTheCounterAllows) {
    Widget& w = Make("Level", 8, 8);
    for (int phase = 0; phase <= 9; ++phase) {
        Widgets().ClearWidget("Level");
        Widgets().dashPhase = phase;
        Widgets().DrawDashedFrame("Level", Pixel(kGreen), 2, 2, 1, 1);
        // A 1x1 frame is a walk of a single step, so the starting phase alone decides: 4 to 7
        // leave the pixel black.
        const bool expected = phase <= 3 || phase >= 8;
        EXPECT_EQ(DisplayRGBAt(w, 2, 2) == kGreen, expected) << phase;
        EXPECT_EQ(Painted(w.displaySurface.get()).size(), expected ? 1u : 0u);
    }
}

// A frame far larger than the content is as cheap as a small one and shows the same dashes as
// any frame whose hidden stretches have the same length modulo 8.
TEST_F(WidgetTest, HugeFrameShowsTheSameDashesAsItsSmallEquivalent) {
    Widget& w = Make("Level", 100, 40);
    // INT_MAX leaves 7 when divided by 8 and 1000 leaves 0, so the small frame is 1007 wide. Both
    // right edges are far outside the 100 columns, and the hidden stretch between top and bottom
    // differs by a multiple of 8, so the dashes along the bottom and left come out the same.
    const int64_t small = 1000 + (int64_t(INT_MAX) - 1000) % 8;
    for (int phase : {0, 5, 8}) {
        Widgets().ClearWidget("Level");
        w.transientRects.clear();
        Widgets().dashPhase = phase;
        Widgets().DrawDashedFrame("Level", Pixel(kGreen), 0, 0, INT_MAX, 20);
        EXPECT_EQ(Painted(w.displaySurface.get()), ReferenceFrame(phase, 0, 0, int(small), 20, 100, 40)) << phase;
        // The bound depends on the visible part of the frame and not on its width of over two
        // thousand million pixels.
        EXPECT_LE(w.transientRects.size(), 200u);
    }
}

TEST_F(WidgetTest, FramesFollowThePersistentMode) {
    Widget& w = Make("Level", 40, 40);
    Widgets().SetPersistentDrawing("Level");
    Widgets().dashPhase = 8;
    Widgets().DrawDashedFrame("Level", Pixel(kGreen), 0, 0, 32, 32);
    // 64 is the count for a 32x32 frame started at phase 8; the whole frame fits in the 40x40
    // content.
    EXPECT_EQ(Painted(w.baseSurface.get()).size(), 64u);
    EXPECT_EQ(SurfaceBytes(w.baseSurface.get()), DisplayBytes(w));
    EXPECT_TRUE(w.transientRects.empty());
}

// One screen-and-widget state: every byte a tile can reach.
struct Pictures {
    // The screen part is left empty for states not taken right after a composition. The defaulted
    // comparison goes through all three vectors, so such states still compare equal between two
    // runs.
    std::vector<uint8_t> base, display, screen;
    bool operator==(const Pictures&) const = default;
};

// Paints the same random tiles either with PaintTile or with one 1x1 fill per painted pixel and
// returns the pictures after each tile and after each composition.
class TileTest : public WidgetTest {
protected:
    std::vector<Pictures> PaintRandomTiles(bool fast, unsigned seed);
};

std::vector<Pictures> TileTest::PaintRandomTiles(bool fast, unsigned seed) {
    // Two runs with one seed must draw the same numbers in the same order to paint the same tiles.
    // Nothing inside the fast and slow branches below may therefore call random.
    std::mt19937 random(seed);
    FreshWidgets();
    Widgets().ClearScreen();
    Widgets().CreateWidget("W", 15, 30, 20, nullptr);
    Widgets().SetWidgetX("W", 620);  // the view runs off the screen's right edge
    Widgets().SetWidgetY("W", 5);
    // The content, 44x36, is larger than the 30x20 view, and the view starts at (6, 3), so tiles
    // land in view, out of view and across its edges. Of the 30 view columns at screen x 620, only
    // 20 fit on the screen.
    Widgets().ResizeContent("W", 44, 36);
    Widgets().SetScrollX("W", 6);
    Widgets().SetScrollY("W", 3);
    std::vector<Pictures> states;
    // The screen changes only in Compose, so it is only read after one.
    auto snapshot = [&](bool composed) {
        Widget& w = *Widgets().Find("W");
        states.push_back({SurfaceBytes(w.baseSurface.get()), DisplayBytes(w),
                          composed ? SurfaceBytes(Screen()) : std::vector<uint8_t>{}});
    };
    for (int n = 0; n < 60; ++n) {
        if (random() % 3 == 0) {
            Widgets().SetPersistentDrawing("W");
        } else {
            Widgets().SetTransientDrawing("W");
        }
        Uint32 colours[64];
        for (Uint32& c : colours) c = MapRGB(Uint8(random()), Uint8(random()), Uint8(random()));
        uint64_t mask = uint64_t(random()) << 32 | random();
        // A full and an empty mask are forced now and then, as random bits would hardly ever give
        // them. Tile 0 meets both conditions and ends up with the empty one.
        if (n % 7 == 0) mask = ~uint64_t(0);
        if (n % 11 == 0) mask = 0;
        // x runs from -12 to 47 and y from -12 to 39, so an 8x8 tile can lie wholly before the
        // content, across an edge or wholly past it.
        const int x = int(random() % 60) - 12;
        const int y = int(random() % 52) - 12;
        if (fast) {
            Widgets().PaintTile(*Widgets().Find("W"), colours, mask, x, y);
        } else {
            for (int i = 0; i < 64; ++i) {
                // The mask runs row by row from its lowest bit: bit 0 is the top-left pixel, bit 7
                // ends the first row and bit 63 is the bottom-right one. The colours are indexed
                // alike.
                if (mask >> i & 1) Widgets().FillWidgetRect("W", colours[i], x + i % 8, y + i / 8, 1, 1);
            }
        }
        snapshot(false);
        // Composing after about one tile in four lets several transient tiles overlap before they
        // are taken back together.
        if (random() % 4 == 0) {
            Widgets().Compose(St().pointer);
            snapshot(true);
        }
    }
    // The closing composition guarantees that the last state has a screen, which the caller
    // examines.
    Widgets().Compose(St().pointer);
    snapshot(true);
    return states;
}

TEST_F(TileTest, PaintTileEqualsOneFillPerPixel) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        const std::vector<Pictures> slow = PaintRandomTiles(false, seed);
        const std::vector<Pictures> fast = PaintRandomTiles(true, seed);
        ASSERT_EQ(slow.size(), fast.size());
        for (size_t i = 0; i < slow.size(); ++i) {
            ASSERT_TRUE(slow[i] == fast[i]) << "seed " << seed << " step " << i;
        }
        const std::vector<uint8_t>& screen = slow.back().screen;
        // Two runs that both showed nothing would also match, so at least one byte of the final
        // screen has to be nonzero.
        EXPECT_NE(std::count(screen.begin(), screen.end(), 0), std::ptrdiff_t(screen.size())) << "nothing shown";
    }
}

TEST_F(WidgetTest, TransientTileIsRecordedOnce) {
    Widget& w = Make("Level", 32, 32);
    Uint32 colours[64];
    for (Uint32& c : colours) c = Pixel(kRed);
    // Only bits 0 and 63 are set, so the tile paints (4, 4) and (11, 11) and leaves the 62 pixels
    // between them alone.
    Widgets().PaintTile(w, colours, 0x8000000000000001ull, 4, 4);
    // One 8x8 rectangle stands for the whole tile. Restoring the unpainted pixels with it does no
    // harm, as they are copied from the base.
    EXPECT_EQ(w.transientRects, (std::vector<WidgetRect>{{4, 4, 8, 8}}));
    EXPECT_EQ(DisplayRGBAt(w, 4, 4), kRed);
    EXPECT_EQ(DisplayRGBAt(w, 11, 11), kRed);
    EXPECT_EQ(DisplayRGBAt(w, 5, 4), 0u);
    Widgets().Compose(St().pointer);
    EXPECT_TRUE(AllBlack(w.displaySurface.get()));
}

// SDL refuses surfaces this large; the widget then has no pictures and every operation on it
// must quietly do nothing.
TEST_F(WidgetTest, WidgetWithoutPicturesDrawsNothing) {
    Widget& w = Make("Huge", 100000, 100000, 10, 10, 15);
    ASSERT_EQ(w.baseSurface, nullptr);
    ASSERT_EQ(w.displaySurface, nullptr);
    EXPECT_EQ(w.activeSurface, nullptr);
    Uint32 colours[64] = {};
    for (bool persistent : {true, false}) {
        if (persistent) Widgets().SetPersistentDrawing("Huge");
        else Widgets().SetTransientDrawing("Huge");
        Widgets().FillWidgetRect("Huge", Pixel(kRed), 0, 0, 5, 5);
        Widgets().DrawDashedFrame("Huge", Pixel(kRed), 0, 0, 5, 5);
        Widgets().PaintTile(w, colours, ~uint64_t(0), 0, 0);
        Widgets().ClearWidget("Huge");
        Widgets().Compose(St().pointer);
    }
    // Without pictures a transient fill is not even recorded, unlike one that merely misses the
    // content of a widget that has them.
    EXPECT_TRUE(w.transientRects.empty());
    Widgets().DispatchMouseDown(20, 20, 0);
    // Position and view exist without any picture, so the press at (20, 20) still reaches the
    // callback.
    EXPECT_EQ(presses.size(), 1u);

    // A later resize that SDL can serve gives the widget its pictures.
    Widgets().SetViewWidth("Huge", 20);
    Widgets().SetViewHeight("Huge", 20);
    Widgets().ResizeContent("Huge", 30, 30);
    ASSERT_NE(w.baseSurface, nullptr);
    // The loop above ended in transient mode, so the new display surface has to become the active
    // one; the pointer was null until now.
    EXPECT_EQ(w.activeSurface, w.displaySurface.get());
    EXPECT_EQ(w.contentWidth, 30);
}

TEST_F(WidgetTest, FailedResizeKeepsTheOldPictures) {
    Widget& w = Make("Level", 20, 20);
    Widgets().SetPersistentDrawing("Level");
    Widgets().FillWidgetRect("Level", Pixel(kRed), 1, 1, 1, 1);
    Widgets().ResizeContent("Level", 100000, 100000);
    ASSERT_NE(w.baseSurface, nullptr);
    // The recorded size must stay at 20 along with the pictures, because drawing and scrolling
    // would otherwise reckon with a surface that was never made.
    EXPECT_EQ(w.contentWidth, 20);
    EXPECT_EQ(w.baseSurface->w, 20);
    EXPECT_EQ(RGBAt(w.baseSurface.get(), 1, 1), kRed);
}

TEST_F(WidgetTest, NothingIsDrawnWithoutAScreen) {
    Widget& w = Make("Level", 40, 30, 0, 0, 15);
    Widgets().ResizeContent("Level", 80, 30);
    w.rightArrowDown = 1;
    Widgets().FillWidgetRect("Level", Pixel(kRed), 0, 0, 4, 4);
    // The pointer is kept so that the same surface can be compared and put back at the end, while
    // the set works with none.
    SDL_Surface* const shown = Screen();
    const std::vector<uint8_t> before = SurfaceBytes(shown);
    Widgets().screen.surface = nullptr;
    Widgets().Compose(St().pointer);
    Widgets().ClearScreen();
    Widgets().ClearScreenRect(0, 0, 10, 10);
    // Composition still finishes its bookkeeping without a screen: the transient fill is taken
    // back and its record dropped.
    EXPECT_TRUE(w.transientRects.empty());
    EXPECT_TRUE(AllBlack(w.displaySurface.get()));
    // One composition with the arrow held moves the scroll from 0 to 5. The content is 80 wide and
    // the view 40, so there is room to move.
    EXPECT_EQ(w.scrollX, 5);  // a held arrow still scrolls
    // With no screen to take a format from, colours and new surfaces still use the 24-bit layout
    // with red in the low byte, so pictures made now match those made earlier.
    EXPECT_EQ(MapRGB(1, 2, 3), 0x030201u);
    SurfacePtr lone = CreateSurfaceLike(3, 2);
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->format->BitsPerPixel, 24);
    EXPECT_EQ(lone->format->Gmask, 0xFF00u);
    Widgets().screen.surface = shown;
    EXPECT_EQ(SurfaceBytes(shown), before);
}

}  // namespace
