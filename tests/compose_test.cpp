// Compose redraws only what changed: after any sequence of drawing, scrolling, moving and
// composing, the screen equals the one that composing everything every time gives, and the
// screen areas reported as written cover every pixel that changed.
#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TestSupport.h"
#include "widgets/ScreenDamage.h"
#include "widgets/WidgetSet.h"

namespace {

// Checks the partial redraw of the widgets by running the same random steps twice, once as normal
// and once with every composition forced to draw everything, and comparing a hash of the screen
// after each. Each run also compares the screen with the one before and looks for changed pixels
// outside the areas that the screen's damage record reports. Taking that record empties it, so it
// is taken before the part under test and again after each composition. Two smaller tests use
// fixed steps and exact rectangles: one for a cycle with little to draw, one for writes to
// surfaces other than the session's own.
std::vector<std::array<int64_t, 4>> Corners(const std::vector<ClipRect>& rects) {
    std::vector<std::array<int64_t, 4>> out;
    for (const ClipRect& r : rects) out.push_back({r.x, r.y, r.width, r.height});
    return out;
}

class ComposeTest : public CoreTest {
protected:
    void SetUp() override { ResetCore(false); }

    // The hashes are compared by position between two runs, while the uncovered pixels are judged
    // within one run and should be none in either.
    struct Run {
        std::vector<uint64_t> screens;              // a hash of the screen after each composition
        std::vector<std::string> uncovered;         // changed pixels outside every reported area
    };

    // Copies row by row because the surface's pitch may be larger than the three bytes per pixel
    // in use. The target must already hold the whole screen, as nothing here resizes it.
    void TakeScreen(std::vector<uint8_t>& to) {
        const size_t row = size_t(kScreenWidth) * 3;
        for (int y = 0; y < kScreenHeight; ++y) {
            const auto* from = static_cast<const uint8_t*>(Screen()->pixels) + y * Screen()->pitch;
            std::copy_n(from, row, to.begin() + ptrdiff_t(size_t(y) * row));
        }
    }

    // Storing a number for each composition avoids keeping whole screens. Both runs happen in one
    // process, where std::hash gives equal results for equal bytes.
    static uint64_t Hash(const std::vector<uint8_t>& bytes) {
        return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    // Widgets that overlap each other, reach past the screen's edge and carry scroll bars.
    void MakeWidgets() {
        const uint32_t bars = HorizontalScrollBar | VerticalScrollBar;
        struct Layout {
            const char* name;
            uint32_t flags;
            int width, height, x, y, viewWidth, viewHeight;
        };
        // A's view spans x 10 to 129 and y 10 to 69, and B's starts at 100,40, so they overlap. C
        // ends at 660,480, beyond the screen. A and B have content larger than their views, which
        // leaves room to scroll.
        const Layout layouts[] = {{"A", bars, 200, 100, 10, 10, 120, 60},
                                  {"B", bars, 300, 80, 100, 40, 200, 70},
                                  {"C", 0, 50, 50, 610, 430, 50, 50}};
        for (const Layout& s : layouts) {
            Widgets().CreateWidget(s.name, s.flags, s.width, s.height, nullptr);
            Widgets().SetWidgetX(s.name, s.x);
            Widgets().SetWidgetY(s.name, s.y);
            Widgets().SetViewWidth(s.name, s.viewWidth);
            Widgets().SetViewHeight(s.name, s.viewHeight);
        }
    }

    // One random sequence; with `whole` every composition draws everything (the reference).
    Run Sequence(unsigned seed, bool whole) {
        // Both runs must start from the same state, so whatever the previous sequence left behind
        // is reset first.
        ResetCore(false);
        MakeWidgets();
        std::mt19937 random(seed);
        // Both ends are included: pick(0, 2) yields 0, 1 or 2. The two runs stay in step only
        // while no draw of a random number depends on `whole`.
        auto pick = [&random](int low, int high) { return low + int(random() % unsigned(high - low + 1)); };
        auto colour = [&random] { return MapRGB(Uint8(random()), Uint8(random()), Uint8(random())); };
        Run run;
        // Discards areas noted while the widgets were set up, so the first composition answers
        // only for changes since the picture copied next.
        Widgets().screen.Take();
        std::vector<uint8_t> before = SurfaceBytes(Screen());
        std::vector<uint8_t> now = before;
        for (int step = 0; step < 300; ++step) {
            Widget& w = Widgets().widgets[size_t(pick(0, 2))];
            // Read anew at each step, because case 8 changes the content size.
            const int cw = w.contentWidth, ch = w.contentHeight;
            // Values 13 to 15 fall to the default, so about 3 steps in 16 compose, some 56 of the
            // 300. Several changes therefore pile up between two compositions.
            switch (pick(0, 15)) {
            case 0:
            case 1:
                Widgets().FillWidgetRect(w.name, colour(), pick(-20, cw), pick(-20, ch), pick(1, 40), pick(1, 40));
                break;
            case 2:
                // Drawing done in this mode goes to the base picture and outlasts the next
                // composition, so it must be redrawn differently from the transient fill above.
                Widgets().SetPersistentDrawing(w);
                Widgets().FillWidgetRect(w.name, colour(), pick(-20, cw), pick(-20, ch), pick(1, 60), pick(1, 60));
                Widgets().SetTransientDrawing(w);
                break;
            case 3:
                Widgets().DrawDashedFrame(w.name, colour(), pick(-10, cw), pick(-10, ch), pick(1, 50), pick(1, 50));
                break;
            case 4: {
                Uint32 colours[64];
                for (Uint32& c : colours) c = colour();
                // The shift binds tighter than the or, so two 32-bit draws fill the upper and
                // lower half of the mask.
                const uint64_t mask = uint64_t(random()) << 32 | random();
                if (pick(0, 1)) Widgets().SetPersistentDrawing(w);
                Widgets().PaintTile(w, colours, mask, pick(-8, cw), pick(-8, ch));
                Widgets().SetTransientDrawing(w);
                break;
            }
            case 5:
                // The range runs from below zero up to the full content size, so positions past
                // either end of the scroll range are tried too.
                Widgets().SetScrollX(w.name, pick(-5, cw));
                Widgets().SetScrollY(w.name, pick(-5, ch));
                break;
            case 6:
                Widgets().SetWidgetX(w.name, pick(-30, 640));
                Widgets().SetWidgetY(w.name, pick(-30, 460));
                break;
            case 7:
                // Zero is included, so a view can vanish altogether and must then be cleared from
                // where it was.
                Widgets().SetViewWidth(w.name, pick(0, 250));
                Widgets().SetViewHeight(w.name, pick(0, 120));
                break;
            case 8:
                Widgets().ResizeContent(w.name, pick(10, 320), pick(10, 160));
                break;
            case 9:
                Widgets().ClearWidget(w.name);
                break;
            case 10:
                // Writes to the screen directly instead of through a widget, so the next
                // composition has to repair any view it hit.
                Widgets().ClearScreenRect(pick(-20, 640), pick(-20, 460), pick(1, 100), pick(1, 100));
                break;
            case 11:
                // Held arrows scroll during the composition; a release comes with the next press.
                w.leftArrowDown = pick(0, 3) == 0;
                w.downArrowDown = pick(0, 3) == 0;
                break;
            case 12:
                // Composed from the base picture: transient drawing stays out of sight.
                Widgets().SetPersistentDrawing(w);
                break;
            default:
                if (whole) Widgets().composeAll = true;
                Widgets().Compose(St().pointer);
                // Undoes case 12 for the widget picked in this step alone. Another one left in
                // persistent mode stays so until a later step switches it back.
                Widgets().SetTransientDrawing(w);
                TakeScreen(now);
                run.screens.push_back(Hash(now));
                // Holds what was written since the last composition, direct clearing from case 10
                // included, which matches the span between `before` and `now`.
                const std::vector<ClipRect> areas = Widgets().screen.Take();
                const size_t row = size_t(kScreenWidth) * 3;
                // At most five entries are gathered, one per row, since a single missed area would
                // otherwise list thousands of pixels.
                for (int y = 0; y < kScreenHeight && run.uncovered.size() < 5; ++y) {
                    const size_t start = size_t(y) * row;
                    if (std::equal(now.begin() + start, now.begin() + start + row, before.begin() + start)) continue;
                    for (int x = 0; x < kScreenWidth; ++x) {
                        const size_t i = start + size_t(x) * 3;
                        if (std::equal(now.begin() + i, now.begin() + i + 3, before.begin() + i)) continue;
                        bool covered = false;
                        for (const ClipRect& a : areas) {
                            // The right and bottom edges are outside: an area at x 30 with width 4
                            // covers 30 to 33.
                            covered = covered || (x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height);
                        }
                        if (!covered) {
                            run.uncovered.push_back("step " + std::to_string(step) + " pixel " + std::to_string(x) +
                                                    "," + std::to_string(y));
                            break;
                        }
                    }
                }
                // The current picture becomes the next one's predecessor without a copy. The other
                // buffer holds old bytes, which TakeScreen overwrites in full.
                before.swap(now);
                break;
            }
        }
        return run;
    }
};

TEST_F(ComposeTest, RedrawingOnlyWhatChangedEqualsComposingEverything) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
        const Run incremental = Sequence(seed, false);
        const Run reference = Sequence(seed, true);
        // Equal seeds must give equally many compositions. Stopping here otherwise keeps the index
        // below valid for both lists.
        ASSERT_EQ(incremental.screens.size(), reference.screens.size());
        for (size_t i = 0; i < reference.screens.size(); ++i) {
            if (incremental.screens[i] != reference.screens[i]) {
                ADD_FAILURE() << "seed " << seed << ": composition " << i << " differs from composing everything";
                // Later compositions build on the differing one, so only the first mismatch of a
                // seed is worth reporting.
                break;
            }
        }
        // The message is evaluated only when the check fails, which means the list has an entry,
        // so front() is never called on an empty one.
        EXPECT_TRUE(incremental.uncovered.empty()) << "seed " << seed << ": " << incremental.uncovered.front();
        EXPECT_TRUE(reference.uncovered.empty()) << "seed " << seed << ": " << reference.uncovered.front();
    }
}

// The cycle's usual case: nothing moved, so the screen areas written are the transient drawing of
// this composition and of the last one, not the whole views.
TEST_F(ComposeTest, AQuietCycleWritesOnlyTheTransientAreas) {
    MakeWidgets();
    Widgets().Compose(St().pointer);
    // The first composition draws all views. Emptying the record here leaves only the small
    // changes that follow to be counted.
    Widgets().screen.Take();
    Widgets().FillWidgetRect("A", MapRGB(255, 0, 0), 20, 10, 4, 4);  // at 30,20 on the screen
    Widgets().Compose(St().pointer);
    EXPECT_EQ(Corners(Widgets().screen.Take()), (std::vector<std::array<int64_t, 4>>{{30, 20, 4, 4}}));
    Widgets().Compose(St().pointer);  // the red square is gone again
    EXPECT_EQ(Corners(Widgets().screen.Take()), (std::vector<std::array<int64_t, 4>>{{30, 20, 4, 4}}));
    Widgets().Compose(St().pointer);
    EXPECT_TRUE(Widgets().screen.Take().empty());
}

// Each session keeps the record of its own screen: writes to another surface, another session's
// composition among them, are not noted, and a noted write outside Compose makes the next one
// draw every view again.
TEST_F(ComposeTest, OnlyWritesToItsOwnScreenAreNoted) {
    MakeWidgets();
    Widgets().Compose(St().pointer);
    Widgets().screen.Take();
    EditorSession other;
    ASSERT_TRUE(other.HasScreen());
    // Draws and composes in the second session, which must show up in its own record and not in
    // this one's.
    other.view().widgets.FillWidgetRect(kMapWidget, MapRGB(255, 0, 0), 20, 10, 4, 4);
    other.view().widgets.Compose(other.state().pointer);
    SurfacePtr picture = CreateSurfaceLike(kScreenWidth, kScreenHeight);
    // This session's record is handed over together with a surface that is not its screen, so the
    // write must not be noted. The same call with the real screen is noted further down.
    FillSurfaceRect(picture.get(), MapRGB(255, 0, 0), 30, 20, 4, 4, &Widgets().screen);
    EXPECT_TRUE(Widgets().screen.Take().empty());
    EXPECT_FALSE(other.view().widgets.screen.Take().empty());

    FillSurfaceRect(Screen(), MapRGB(255, 0, 0), 30, 20, 4, 4, &Widgets().screen);
    EXPECT_EQ(Corners(Widgets().screen.Take()), (std::vector<std::array<int64_t, 4>>{{30, 20, 4, 4}}));
    Widgets().Compose(St().pointer);
    // The point 30,20 lies inside A's view, whose content is still black, so 0 means that the view
    // was drawn over the red square.
    EXPECT_EQ(ScreenRGB(30, 20), 0u) << "the view was not drawn again over the write";
}

}  // namespace
