// The screen mirror: which areas of the screen a window has to show again.
#include <random>
#include <vector>

#include "tests/support/TestSupport.h"
#include "widgets/ScreenMirror.h"

namespace {

struct Pixel {
    int x, y;
};

bool Covered(const std::vector<ScreenArea>& areas, Pixel p) {
    for (const ScreenArea& a : areas) {
        if (p.x >= a.x && p.x < a.x + a.width && p.y >= a.y && p.y < a.y + a.height) return true;
    }
    return false;
}

class MirrorTest : public CoreTest {
protected:
    void SetUp() override { ResetCore(false); }
    static void Change(Pixel p, int byte) {
        static_cast<uint8_t*>(screenSurface->pixels)[p.y * screenSurface->pitch + p.x * 3 + byte] ^= 0x5A;
    }
};

TEST_F(MirrorTest, FirstUpdateShowsEverythingThenOnlyChanges) {
    ScreenMirror mirror;
    const ScreenArea whole{0, 0, kScreenWidth, kScreenHeight};
    EXPECT_EQ(mirror.Update(screenSurface), std::vector<ScreenArea>{whole});
    EXPECT_TRUE(mirror.Update(screenSurface).empty());
    mirror.Reset();
    EXPECT_EQ(mirror.Update(screenSurface), std::vector<ScreenArea>{whole});

    SurfacePtr small = CreateSurfaceLike(7, 5);
    EXPECT_EQ(mirror.Update(small.get()), (std::vector<ScreenArea>{{0, 0, 7, 5}}));
    SurfacePtr deep(SDL_CreateRGBSurface(0, 7, 5, 32, 0xFF, 0xFF00, 0xFF0000, 0));
    EXPECT_TRUE(mirror.Update(deep.get()).empty());
    EXPECT_TRUE(mirror.Update(nullptr).empty());
}

// Every changed byte lies in a reported area, areas stay on the screen, and what was taken in
// is exactly the screen: a second update reports nothing.
TEST_F(MirrorTest, AreasCoverEveryChangedPixel) {
    const int right = kScreenWidth - 1, bottom = kScreenHeight - 1;
    const std::vector<std::vector<Pixel>> cases = {
        {{0, 0}},
        {{right, bottom}},
        {{right, 0}, {0, bottom}},
        {{5, 10}, {600, 10}, {300, 11}},         // far apart on the same rows
        {{16, 16}, {47, 16}, {16, 47}, {47, 47}},  // the corners of a square's frame
        {{100, 100}, {100, 300}},                // far apart in one column
    };
    std::mt19937 random(3);
    for (size_t n = 0; n < cases.size() + 20; ++n) {
        std::vector<Pixel> changed;
        if (n < cases.size()) {
            changed = cases[n];
        } else {
            for (int i = int(random() % 40); i >= 0; --i) {
                changed.push_back({int(random() % kScreenWidth), int(random() % kScreenHeight)});
            }
        }
        ScreenMirror mirror;
        mirror.Update(screenSurface);
        for (size_t i = 0; i < changed.size(); ++i) Change(changed[i], int(i % 3));
        const std::vector<ScreenArea> areas = mirror.Update(screenSurface);
        for (Pixel p : changed) EXPECT_TRUE(Covered(areas, p)) << "case " << n << " pixel " << p.x << "," << p.y;
        for (const ScreenArea& a : areas) {
            EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.width > 0 && a.height > 0 && a.x + a.width <= kScreenWidth &&
                        a.y + a.height <= kScreenHeight)
                << "case " << n;
        }
        EXPECT_TRUE(mirror.Update(screenSurface).empty()) << "case " << n;
    }
}

}  // namespace
