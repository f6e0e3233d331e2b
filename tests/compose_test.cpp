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

std::vector<std::array<int64_t, 4>> Corners(const std::vector<ClipRect>& rects) {
    std::vector<std::array<int64_t, 4>> out;
    for (const ClipRect& r : rects) out.push_back({r.x, r.y, r.width, r.height});
    return out;
}

class ComposeTest : public CoreTest {
protected:
    void SetUp() override { ResetCore(false); }

    struct Run {
        std::vector<uint64_t> screens;              // a hash of the screen after each composition
        std::vector<std::string> uncovered;         // changed pixels outside every reported area
    };

    static void TakeScreen(std::vector<uint8_t>& to) {
        const size_t row = size_t(kScreenWidth) * 3;
        for (int y = 0; y < kScreenHeight; ++y) {
            const auto* from = static_cast<const uint8_t*>(screenSurface->pixels) + y * screenSurface->pitch;
            std::copy_n(from, row, to.begin() + ptrdiff_t(size_t(y) * row));
        }
    }

    static uint64_t Hash(const std::vector<uint8_t>& bytes) {
        return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    // Widgets that overlap each other, reach past the screen's edge and carry scroll bars.
    static void MakeWidgets() {
        const uint32_t bars = HorizontalScrollBar | VerticalScrollBar;
        struct Layout {
            const char* name;
            uint32_t flags;
            int width, height, x, y, viewWidth, viewHeight;
        };
        const Layout layouts[] = {{"A", bars, 200, 100, 10, 10, 120, 60},
                                  {"B", bars, 300, 80, 100, 40, 200, 70},
                                  {"C", 0, 50, 50, 610, 430, 50, 50}};
        for (const Layout& s : layouts) {
            widgetSet.CreateWidget(s.name, s.flags, s.width, s.height, nullptr);
            widgetSet.SetWidgetX(s.name, s.x);
            widgetSet.SetWidgetY(s.name, s.y);
            widgetSet.SetViewWidth(s.name, s.viewWidth);
            widgetSet.SetViewHeight(s.name, s.viewHeight);
        }
    }

    // One random sequence; with `whole` every composition draws everything (the reference).
    Run Sequence(unsigned seed, bool whole) {
        ResetCore(false);
        MakeWidgets();
        std::mt19937 random(seed);
        auto pick = [&random](int low, int high) { return low + int(random() % unsigned(high - low + 1)); };
        auto colour = [&random] { return MapRGB(Uint8(random()), Uint8(random()), Uint8(random())); };
        Run run;
        screenWrites.Take();
        std::vector<uint8_t> before = SurfaceBytes(screenSurface);
        std::vector<uint8_t> now = before;
        for (int step = 0; step < 300; ++step) {
            Widget& w = widgetSet.widgets[size_t(pick(0, 2))];
            const int cw = w.contentWidth, ch = w.contentHeight;
            switch (pick(0, 15)) {
            case 0:
            case 1:
                widgetSet.FillWidgetRect(w.name, colour(), pick(-20, cw), pick(-20, ch), pick(1, 40), pick(1, 40));
                break;
            case 2:
                widgetSet.SetPersistentDrawing(w);
                widgetSet.FillWidgetRect(w.name, colour(), pick(-20, cw), pick(-20, ch), pick(1, 60), pick(1, 60));
                widgetSet.SetTransientDrawing(w);
                break;
            case 3:
                widgetSet.DrawDashedFrame(w.name, colour(), pick(-10, cw), pick(-10, ch), pick(1, 50), pick(1, 50));
                break;
            case 4: {
                Uint32 colours[64];
                for (Uint32& c : colours) c = colour();
                const uint64_t mask = uint64_t(random()) << 32 | random();
                if (pick(0, 1)) widgetSet.SetPersistentDrawing(w);
                widgetSet.PaintTile(w, colours, mask, pick(-8, cw), pick(-8, ch));
                widgetSet.SetTransientDrawing(w);
                break;
            }
            case 5:
                widgetSet.SetScrollX(w.name, pick(-5, cw));
                widgetSet.SetScrollY(w.name, pick(-5, ch));
                break;
            case 6:
                widgetSet.SetWidgetX(w.name, pick(-30, 640));
                widgetSet.SetWidgetY(w.name, pick(-30, 460));
                break;
            case 7:
                widgetSet.SetViewWidth(w.name, pick(0, 250));
                widgetSet.SetViewHeight(w.name, pick(0, 120));
                break;
            case 8:
                widgetSet.ResizeContent(w.name, pick(10, 320), pick(10, 160));
                break;
            case 9:
                widgetSet.ClearWidget(w.name);
                break;
            case 10:
                ClearScreenRect(pick(-20, 640), pick(-20, 460), pick(1, 100), pick(1, 100));
                break;
            case 11:
                // Held arrows scroll during the composition; a release comes with the next press.
                w.leftArrowDown = pick(0, 3) == 0;
                w.downArrowDown = pick(0, 3) == 0;
                break;
            case 12:
                // Composed from the base picture: transient drawing stays out of sight.
                widgetSet.SetPersistentDrawing(w);
                break;
            default:
                if (whole) widgetSet.composeAll = true;
                widgetSet.Compose();
                widgetSet.SetTransientDrawing(w);
                TakeScreen(now);
                run.screens.push_back(Hash(now));
                const std::vector<ClipRect> areas = screenWrites.Take();
                const size_t row = size_t(kScreenWidth) * 3;
                for (int y = 0; y < kScreenHeight && run.uncovered.size() < 5; ++y) {
                    const size_t start = size_t(y) * row;
                    if (std::equal(now.begin() + start, now.begin() + start + row, before.begin() + start)) continue;
                    for (int x = 0; x < kScreenWidth; ++x) {
                        const size_t i = start + size_t(x) * 3;
                        if (std::equal(now.begin() + i, now.begin() + i + 3, before.begin() + i)) continue;
                        bool covered = false;
                        for (const ClipRect& a : areas) {
                            covered = covered || (x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height);
                        }
                        if (!covered) {
                            run.uncovered.push_back("step " + std::to_string(step) + " pixel " + std::to_string(x) +
                                                    "," + std::to_string(y));
                            break;
                        }
                    }
                }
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
        ASSERT_EQ(incremental.screens.size(), reference.screens.size());
        for (size_t i = 0; i < reference.screens.size(); ++i) {
            if (incremental.screens[i] != reference.screens[i]) {
                ADD_FAILURE() << "seed " << seed << ": composition " << i << " differs from composing everything";
                break;
            }
        }
        EXPECT_TRUE(incremental.uncovered.empty()) << "seed " << seed << ": " << incremental.uncovered.front();
        EXPECT_TRUE(reference.uncovered.empty()) << "seed " << seed << ": " << reference.uncovered.front();
    }
}

// The cycle's usual case: nothing moved, so the screen areas written are the transient drawing of
// this composition and of the last one, not the whole views.
TEST_F(ComposeTest, AQuietCycleWritesOnlyTheTransientAreas) {
    MakeWidgets();
    widgetSet.Compose();
    screenWrites.Take();
    widgetSet.FillWidgetRect("A", MapRGB(255, 0, 0), 20, 10, 4, 4);  // at 30,20 on the screen
    widgetSet.Compose();
    EXPECT_EQ(Corners(screenWrites.Take()), (std::vector<std::array<int64_t, 4>>{{30, 20, 4, 4}}));
    widgetSet.Compose();  // the red square is gone again
    EXPECT_EQ(Corners(screenWrites.Take()), (std::vector<std::array<int64_t, 4>>{{30, 20, 4, 4}}));
    widgetSet.Compose();
    EXPECT_TRUE(screenWrites.Take().empty());
}

}  // namespace
