// The changed pixels of an area become a few thin rectangles that cover every one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "widgets/ScreenDamage.h"

namespace {

using Pixels = std::set<std::pair<int64_t, int64_t>>;  // (y, x): row order

// The set hands its pixels over row by row and left to right within a row, because each pair holds
// y first. Add takes x first, so the pair is turned round here.
std::vector<ClipRect> Strips(const Pixels& changed) {
    ChangedStrips strips;
    for (const auto& [y, x] : changed) strips.Add(x, y);
    std::vector<ClipRect> out;
    strips.TakeInto(out);
    return out;
}

// Rectangles are half-open: x + width and y + height are the first column and row outside.
bool Covered(const std::vector<ClipRect>& rects, int64_t x, int64_t y) {
    for (const ClipRect& r : rects) {
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
    }
    return false;
}

// Pixels under two overlapping rectangles count twice, so a bound on this sum also limits overlap.
int64_t Area(const std::vector<ClipRect>& rects) {
    int64_t area = 0;
    for (const ClipRect& r : rects) area += r.width * r.height;
    return area;
}

TEST(ChangedStripsTest, EveryChangedPixelIsCoveredAndNothingOutsideTheirBox) {
    // A fixed seed, so a failing pattern comes back on the next run.
    std::mt19937 random(7);
    for (const int percent : {1, 5, 30, 90}) {
        for (int round = 0; round < 50; ++round) {
            Pixels changed;
            // Starting values beyond the 200..263 by 100..147 area, so the first changed pixel
            // replaces all four.
            int64_t left = 1000, right = -1, top = 1000, bottom = -1;
            for (int64_t y = 100; y < 148; ++y) {
                for (int64_t x = 200; x < 264; ++x) {
                    if (int(random() % 100) >= percent) continue;
                    changed.insert({y, x});
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
            const std::vector<ClipRect> rects = Strips(changed);
            for (const auto& [y, x] : changed) ASSERT_TRUE(Covered(rects, x, y)) << x << "," << y << " at " << percent << " %";
            for (const ClipRect& r : rects) {
                EXPECT_GE(r.x, left);
                // right and bottom are the last changed column and row, hence the + 1 to compare
                // with a half-open end.
                EXPECT_LE(r.x + r.width, right + 1);
                EXPECT_GE(r.y, top);
                EXPECT_LE(r.y + r.height, bottom + 1);
            }
            EXPECT_LE(rects.size(), ChangedStrips::kMaxStrips);
            if (changed.empty()) {
                EXPECT_TRUE(rects.empty());
            }
        }
    }
}

// A 32x32 dashed frame stepping on: every fourth pixel of its edges changes. Four strips along
// the edges, not the whole square.
TEST(ChangedStripsTest, ADashedFrameStepIsItsFourEdges) {
    Pixels changed;
    for (int64_t i = 0; i < 32; i += 4) {
        changed.insert({16, 16 + i});
        changed.insert({47, 16 + 31 - i});
    }
    // Starting at 2 keeps the sides off the corner rows: the left one has y 18, 22, ... 42, the
    // right one 45, 41, ... 21. In row order the two sides alternate, so both strips have to grow
    // side by side.
    for (int64_t i = 2; i < 30; i += 4) {
        changed.insert({16 + i, 16});
        changed.insert({16 + 31 - i, 47});
    }
    const std::vector<ClipRect> rects = Strips(changed);
    EXPECT_EQ(rects.size(), 4u);
    // 128 pixels at most, where the whole square would be 1024.
    EXPECT_LE(Area(rects), 4 * 32);
    for (const auto& [y, x] : changed) EXPECT_TRUE(Covered(rects, x, y));
}

TEST(ChangedStripsTest, PastTheLimitTheBoxOfAllStandsForThem) {
    Pixels changed;
    // Runs of growing width in rows far apart: none grows another's rectangle.
    for (int64_t i = 0; i <= int64_t(ChangedStrips::kMaxStrips); ++i) {
        // Run i lies in row 10 * i and is i + 1 wide, so i = 2 covers x 5..7 in row 20. Counting
        // up to kMaxStrips inclusive makes one run more than the limit.
        for (int64_t x = 0; x <= i; ++x) changed.insert({10 * i, 5 + x});
    }
    const std::vector<ClipRect> rects = Strips(changed);
    ASSERT_EQ(rects.size(), 1u);
    const int64_t n = int64_t(ChangedStrips::kMaxStrips);
    EXPECT_EQ(rects[0].x, 5);
    EXPECT_EQ(rects[0].y, 0);
    // The last run is the widest and the lowest: it sets the width, and its row 10 * n sets the
    // height.
    EXPECT_EQ(rects[0].width, n + 1);
    EXPECT_EQ(rects[0].height, 10 * n + 1);
}

TEST(ChangedStripsTest, TakingStartsAfresh) {
    ChangedStrips strips;
    strips.Add(3, 4);
    std::vector<ClipRect> first, second;
    strips.TakeInto(first);
    strips.TakeInto(second);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].x, 3);
    EXPECT_EQ(first[0].y, 4);
    EXPECT_EQ(first[0].width, 1);
    EXPECT_EQ(first[0].height, 1);
    // Nothing was added between the two takes, so a strip here would be one left over from the
    // first.
    EXPECT_TRUE(second.empty());
}

}  // namespace
