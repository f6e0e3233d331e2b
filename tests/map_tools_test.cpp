// The map tools without a window: brush strokes, rectangles, fill, placing blocks and a block's clipboard text.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "editor/MapTools.h"

namespace {

// Also used to print a size as width and height in the clipping test, where the two numbers are
// not a position.
std::string Show(Cell c) {
    std::string text = "(";
    text += std::to_string(c.x);
    text += ", ";
    text += std::to_string(c.y);
    return text + ")";
}

// A literal with the NULs inside it kept.
template <size_t N>
std::string Bytes(const char (&text)[N]) { return std::string(text, N - 1); }

// No expected cell lists are written out here. Each stroke is checked by properties that together
// pin the walk down: its length, both ends, the direction of each step and the distance of each
// cell from the line.
TEST(MapToolsLine, EveryStrokeIsAnEdgeConnectedWalkAlongTheLine) {
    struct Stroke {
        Cell from, to;
    };
    const Stroke strokes[] = {
        {{4, 2}, {4, 2}},        // a click: one cell
        {{0, 0}, {5, 0}},        // right
        {{5, 3}, {0, 3}},        // left
        {{2, 0}, {2, 5}},        // down
        {{2, 5}, {2, 0}},        // up
        {{0, 0}, {5, 5}},        // diagonal: corner to corner
        {{5, 5}, {0, 0}},        // the same, backwards
        {{7, 0}, {2, 5}},        // the other diagonal
        {{3, 0}, {4, 5}},        // steep
        {{0, 4}, {9, 1}},        // shallow, rising
        {{9, 1}, {0, 4}},        // the same, backwards
        {{-3, -2}, {2, 1}},      // from off the map, as a drag leaving it does
        {{0, 0}, {253, 0}},      // across a whole level: 254 cells
        {{0, 5}, {253, 0}},      // 254 columns and all rows
        {{3000, -20}, {0, 17}},  // thousands of cells
    };
    for (const Stroke& s : strokes) {
        SCOPED_TRACE(Show(s.from) + " to " + Show(s.to));
        const std::vector<Cell> cells = CellsOnLine(s.from, s.to);
        // 64 bits because the cross product below is squared. On the last stroke, with dx -3000
        // and dy 37, a stray cell at a corner of the bounding box gives 111000, whose square does
        // not fit in 32 bits.
        const int64_t dx = s.to.x - s.from.x, dy = s.to.y - s.from.y;
        // A walk that crosses one edge at a time needs a step for each column and each row between
        // the ends, plus the starting cell: {0, 4} to {9, 1} gives 9 + 3 + 1 = 13. This is an
        // ASSERT because front() and back() below must not be called on an empty vector.
        ASSERT_EQ(int64_t(cells.size()), std::abs(dx) + std::abs(dy) + 1);
        EXPECT_EQ(cells.front(), s.from);
        EXPECT_EQ(cells.back(), s.to);
        for (size_t i = 0; i < cells.size(); ++i) {
            const Cell c = cells[i];
            if (i > 0) {
                // One edge further, always towards `to`: with the count above, no cell comes twice.
                const int stepX = c.x - cells[i - 1].x, stepY = c.y - cells[i - 1].y;
                ASSERT_EQ(std::abs(stepX) + std::abs(stepY), 1) << "at " << Show(c);
                // The product is also 0 when dx is 0, so on a vertical stroke any sideways step
                // fails, not just one in the wrong direction.
                ASSERT_TRUE(stepX == 0 || int64_t(stepX) * dx > 0) << "at " << Show(c);
                ASSERT_TRUE(stepY == 0 || int64_t(stepY) * dy > 0) << "at " << Show(c);
            }
            // The line between the centres touches the cell: its centre lies within half a diagonal.
            const int64_t cross = (c.x - s.from.x) * dy - (c.y - s.from.y) * dx;
            // The distance from a centre to the line is |cross| / sqrt(dx² + dy²) and half a
            // diagonal is sqrt(1/2); squaring both avoids roots and rounding. Equality has to
            // pass: from {0, 0} to {5, 5}, cell (1, 0) has cross 5, and 2 * 25 equals 25 + 25. A
            // click compares 0 with 0.
            ASSERT_LE(2 * cross * cross, dx * dx + dy * dy) << Show(c) << " lies off the line";
        }
    }
}

TEST(MapToolsRect, CornersInAnyOrderAndClippingToTheMap) {
    // Both corners belong to the rectangle, so columns 1 to 3 make a width of 3 - 1 + 1 = 3,
    // whichever corner comes first.
    EXPECT_EQ(RectCells(RectBetween({3, 4}, {1, 2})), RectCells({1, 2, 3, 3}));
    EXPECT_EQ(RectCells(RectBetween({1, 4}, {3, 2})), RectCells({1, 2, 3, 3}));
    EXPECT_EQ(RectCells(RectBetween({5, 1}, {5, 1})), (std::vector<Cell>{{5, 1}}));
    // Fixes the order of RectCells as row by row, left to right. The clip lists below and the
    // whole-level fill compare vectors exactly and depend on it.
    EXPECT_EQ(RectCells({7, 1, 2, 2}), (std::vector<Cell>{{7, 1}, {8, 1}, {7, 2}, {8, 2}}));

    struct Clip {
        CellRect rect;
        std::vector<Cell> cells;  // on a 10 x 6 map
    };
    // The edges are half open: x -5 with width 5 ends at column -1 and leaves nothing, while x -2
    // with width 3 still reaches column 0. In the last case x + width does not fit in an int, so
    // clipping must not form that sum in an int.
    const Clip clips[] = {
        {{2, 1, 3, 2}, {{2, 1}, {3, 1}, {4, 1}, {2, 2}, {3, 2}, {4, 2}}},
        {{-2, -3, 3, 4}, {{0, 0}}},
        {{8, 4, 5, 5}, {{8, 4}, {9, 4}, {8, 5}, {9, 5}}},
        {{10, 0, 2, 2}, {}},
        {{-5, 0, 5, 6}, {}},
        {{0, 6, 10, 1}, {}},
        {{9, 5, INT_MAX, INT_MAX}, {{9, 5}}},
    };
    for (const Clip& c : clips) {
        const CellRect clipped = ClipCells(c.rect, 10, 6);
        SCOPED_TRACE(Show({c.rect.x, c.rect.y}) + " size " + Show({c.rect.width, c.rect.height}));
        EXPECT_EQ(clipped.Empty(), c.cells.empty());
        EXPECT_EQ(RectCells(clipped), c.cells);
    }
}

// A map of digits, one string per row, that counts how often each cell is read.
class MapToolsFill : public ::testing::Test {
protected:
    // Needs at least one row, since the width is taken from the first, and rows of equal length,
    // since the read counters are laid out as width times height.
    void Load(std::vector<std::string> rows) {
        rows_ = std::move(rows);
        ForgetReads();
    }
    void ForgetReads() { reads_.assign(rows_.size() * rows_[0].size(), 0); }
    int Width() const { return int(rows_[0].size()); }
    int Height() const { return int(rows_.size()); }
    std::vector<Cell> Fill(Cell start) {
        // The at() calls turn a read off the map into an exception, which fails the test. The
        // counter index alone would not notice x one past a row's end, as it lands on the next
        // row's first cell; the lookup in the row itself does.
        return FloodFillCells(Width(), Height(), [this](int x, int y) {
            ++reads_.at(size_t(y) * size_t(Width()) + size_t(x));
            return rows_.at(size_t(y)).at(size_t(x)) - '0';
        }, start);
    }
    int MostReads() const { return reads_.empty() ? 0 : *std::max_element(reads_.begin(), reads_.end()); }
    int TotalReads() const { return std::accumulate(reads_.begin(), reads_.end(), 0); }

    std::vector<std::string> rows_;
    std::vector<int> reads_;
};

TEST_F(MapToolsFill, FillsThroughEdgesButNotThroughCorners) {
    const std::vector<std::string> areas = {
        "11022",
        "10220",
        "02000",
        "22011",
    };
    // Every cell's diagonal neighbours hold its square, its edge neighbours another.
    const std::vector<std::string> checks = {
        "34343",
        "43434",
        "34343",
        "43434",
    };
    struct Case {
        // A reference, so the maps must outlive the cases; both are locals declared before the
        // table.
        const std::vector<std::string>& map;
        Cell start;
        std::vector<Cell> area;
    };
    const Case cases[] = {
        // The 2s at (2, 1) and (1, 2) only touch at a corner.
        {areas, {3, 0}, {{3, 0}, {4, 0}, {2, 1}, {3, 1}}},
        {areas, {1, 2}, {{1, 2}, {0, 3}, {1, 3}}},
        // The 0 at (2, 0) touches others only at corners.
        {areas, {2, 0}, {{2, 0}}},
        {areas, {0, 0}, {{0, 0}, {1, 0}, {0, 1}}},
        {areas, {4, 1}, {{4, 1}, {2, 2}, {3, 2}, {4, 2}, {2, 3}}},
        {checks, {2, 1}, {{2, 1}}},
        {checks, {1, 2}, {{1, 2}}},
        {checks, {4, 3}, {{4, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + Show(c.start));
        Load(c.map);
        // The comparison includes order: the area comes back row by row, left to right, wherever
        // the fill began. Starting at (4, 1), the cells of row 2 are still listed from x = 2.
        EXPECT_EQ(Fill(c.start), c.area);
        // Cells just outside the area count as well: a border cell that touches the area on
        // several sides may still be read only once.
        EXPECT_EQ(MostReads(), 1);
    }
}

TEST_F(MapToolsFill, AUniformLevelFillsWholeReadingEachCellOnce) {
    Load(std::vector<std::string>(6, std::string(255, '7')));
    EXPECT_EQ(Fill({128, 3}), RectCells({0, 0, 255, 6}));
    EXPECT_EQ(MostReads(), 1);
    // 1530 reads with none repeated means that no cell was skipped either.
    EXPECT_EQ(TotalReads(), 255 * 6);
}

TEST_F(MapToolsFill, AStartOffTheMapFillsNothing) {
    Load(std::vector<std::string>(6, std::string(255, '7')));
    // 255 and 6 are the first column and row past the end. The start has to be checked before the
    // map is read, which the read total after the loop confirms.
    for (const Cell start : {Cell{-1, 0}, Cell{0, -1}, Cell{255, 0}, Cell{0, 6}, Cell{INT_MIN, INT_MAX}}) {
        EXPECT_TRUE(Fill(start).empty()) << Show(start);
    }
    EXPECT_EQ(TotalReads(), 0);
}

Block Numbered(int width, int height, int first) {
    Block block{width, height, {}};
    // 37 is odd, so the values repeat only after 256 squares. Neighbouring squares therefore
    // differ, and a block read back with squares shifted or swapped with a neighbour does not
    // compare equal.
    for (int i = 0; i < width * height; ++i) block.squares.push_back(uint8_t((first + i * 37) % 256));
    return block;
}

TEST(MapToolsPlace, KeepsWhatLandsOnTheMapAndTellsWhenCut) {
    const Block block{3, 2, {10, 11, 12, 13, 14, 15}};
    struct Case {
        Cell topLeft;
        std::vector<std::pair<Cell, uint8_t>> cells;  // on a 10 x 6 map
        bool cut;
    };
    // Squares keep their place in the block when part of it is lost: at x = -1 the first column
    // (10 and 13) falls off and 11 lands in column 0. At {7, 4} the block ends exactly at the
    // map's corner and is not cut, while a block wholly outside yields no cells but still counts
    // as cut. Near INT_MAX, adding the block's size to the corner would overflow an int.
    const Case cases[] = {
        {{0, 0}, {{{0, 0}, 10}, {{1, 0}, 11}, {{2, 0}, 12}, {{0, 1}, 13}, {{1, 1}, 14}, {{2, 1}, 15}}, false},
        {{7, 4}, {{{7, 4}, 10}, {{8, 4}, 11}, {{9, 4}, 12}, {{7, 5}, 13}, {{8, 5}, 14}, {{9, 5}, 15}}, false},
        {{-1, 2}, {{{0, 2}, 11}, {{1, 2}, 12}, {{0, 3}, 14}, {{1, 3}, 15}}, true},
        {{8, 2}, {{{8, 2}, 10}, {{9, 2}, 11}, {{8, 3}, 13}, {{9, 3}, 14}}, true},
        {{4, -1}, {{{4, 0}, 13}, {{5, 0}, 14}, {{6, 0}, 15}}, true},
        {{4, 5}, {{{4, 5}, 10}, {{5, 5}, 11}, {{6, 5}, 12}}, true},
        {{-2, -1}, {{{0, 0}, 15}}, true},
        {{10, 0}, {}, true},
        {{-3, 0}, {}, true},
        {{0, 6}, {}, true},
        {{0, -2}, {}, true},
        {{INT_MAX - 1, INT_MAX}, {}, true},
        {{INT_MIN, INT_MIN}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("at " + Show(c.topLeft));
        const Placement placement = PlaceBlock(block, c.topLeft, 10, 6);
        EXPECT_EQ(placement.cells, c.cells);
        EXPECT_EQ(placement.cut, c.cut);
    }
}

TEST(MapToolsPlace, SquaresThePickerDoesNotOffer) {
    const Block block{3, 2, {3, 200, 7, 200, 255, 0}};
    // The second argument is the highest square offered, so 6 itself would pass and 7 is listed.
    // The result is ascending and names 200 once although the block holds it twice.
    EXPECT_EQ(SquaresNotOffered(block, 6), (std::vector<int>{7, 200, 255}));
    EXPECT_EQ(SquaresNotOffered(block, 199), (std::vector<int>{200, 255}));
    EXPECT_TRUE(SquaresNotOffered(block, 255).empty());
}

TEST(MapToolsText, BlocksComeBackFromTheirText) {
    const Block small{3, 2, {0, 7, 255, 10, 200, 3}};
    EXPECT_EQ(BlockToText(small), "TamloEdit block 3x2\n0 7 255\n10 200 3\n");
    for (const Block& block : {small, Numbered(1, 1, 9), Numbered(kMaxBlockWidth, kMaxBlockHeight, 0)}) {
        Block back;
        // Starts non-empty so that the check below proves a successful read clears an old message.
        std::string error = "earlier";
        ASSERT_TRUE(BlockFromText(BlockToText(block), back, error)) << error;
        EXPECT_EQ(back, block);
        EXPECT_EQ(error, "");
    }
    // The largest block, with leading zeros and white space to spare, stays under the length
    // past which the window stops reading the clipboard.
    std::string padded = BlockToText(Numbered(kMaxBlockWidth, kMaxBlockHeight, 0));
    // Puts two zeros after each space behind the first line, so 37 becomes 0037. The search starts
    // at the first newline because the header's own spaces must stay as they are, and it resumes
    // at + 3, past the zeros just inserted. The first number of a row follows no space and stays
    // unpadded.
    for (size_t at = padded.find(' ', padded.find('\n')); at != std::string::npos; at = padded.find(' ', at + 3)) padded.insert(at + 1, "00");
    EXPECT_LT(padded.size() * 2, kMaxBlockTextSize);
    // Blank lines at the end are ignored, so this gives a valid text of exactly the greatest
    // length. One more character tips it over, which shows that the limit itself is still allowed.
    padded.resize(kMaxBlockTextSize, '\n');
    Block back;
    std::string error;
    EXPECT_TRUE(BlockFromText(padded, back, error)) << error;
    EXPECT_FALSE(BlockFromText(padded + "\n", back, error));
    EXPECT_EQ(error, kClipboardBlockSizeText);
}

TEST(MapToolsText, ToleratesWhatOtherProgramsDoToText) {
    const Block expected{2, 2, {0, 255, 17, 9}};
    // The slack is at line ends and around the block. Between two numbers of a row exactly one
    // space is required, as the refusals in the next test show.
    const std::string texts[] = {
        "TamloEdit block 2x2\r\n0 255\r\n17 9\r\n",
        "TamloEdit block 2x2 \t\n0 255  \n17 9\t\n",
        "TamloEdit block 2x2\n0 255\n17 9",
        "TamloEdit block 2x2\n0 255\n17 9\n\n\r\n\n",
        "  \r\n\t TamloEdit block 2x2\n0 255\n17 9\n  \n",
        Bytes("TamloEdit block 2x2\n0 255\n17 9\n\0"),  // a C string's terminator sent along
    };
    for (const std::string& text : texts) {
        Block back;
        std::string error;
        EXPECT_TRUE(BlockFromText(text, back, error)) << text << ": " << error;
        EXPECT_EQ(back, expected) << text;
    }
}

TEST(MapToolsText, RefusesDamagedAndHostileTextLeavingTheBlockAlone) {
    const std::string noBlock(kClipboardNoBlockText), size(kClipboardBlockSizeText);
    const std::string range(kClipboardSquareRangeText), damaged(kClipboardDamagedText);
    const std::string header = "TamloEdit block 2x2\n";
    // Long, yet within the length a block's text may have, so that the reading itself is tried.
    const size_t big = kMaxBlockTextSize - 64;
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    };
    // The expected messages also fix the order of the checks. Total length comes first: a long run
    // of digits is no block, but 16 MB of them is a size error. Then the first line's form, then
    // the size, before any row is read, so 300x2 without rows is a size error. A minus makes the
    // size malformed, yet in a row -5 is a number out of range. The range message quotes at most
    // 12 characters of the number.
    const Case cases[] = {
        {"empty", "", noBlock},
        {"white space", " \r\n\t\n", noBlock},
        {"other text", "hello\n1 2\n", noBlock},
        {"other case", "tamloedit block 2x2\n1 2\n3 4\n", noBlock},
        {"no size", "TamloEdit block\n1 2\n3 4\n", noBlock},
        {"half a size", "TamloEdit block 2x\n1 2\n3 4\n", noBlock},
        {"size and junk", "TamloEdit block 2x2 a\n1 2\n3 4\n", noBlock},
        {"size twice", "TamloEdit block 2x2x2\n1 2\n3 4\n", noBlock},
        {"negative size", "TamloEdit block -2x2\n1 2\n3 4\n", noBlock},
        {"NUL in the first line", Bytes("TamloEdit\0block 2x2\n1 2\n3 4\n"), noBlock},
        {"digits only", std::string(big, '7'), noBlock},
        {"no rows", "TamloEdit block 3x0\n", size},
        {"no columns", "TamloEdit block 0x3\n", size},
        {"too wide", "TamloEdit block 300x2\n", size},
        {"one too wide", "TamloEdit block 256x1\n", size},
        {"too high", "TamloEdit block 2x7\n1 2\n1 2\n1 2\n1 2\n1 2\n1 2\n1 2\n", size},
        {"huge size", "TamloEdit block 99999999999999999999x2\n", size},
        {"size in hex", "TamloEdit block 0x10\n", size},
        {"huge width of many digits", "TamloEdit block " + std::string(big, '9') + "x1\n1\n", size},
        {"square 256", header + "1 256\n3 4\n", range + "256"},
        {"huge square", header + "1 2\n99999999999999999999 4\n", range + "999999999999"},
        {"negative square", header + "1 -5\n3 4\n", range + "-5"},
        {"square of many digits", header + "1 " + std::string(big, '3') + "\n3 4\n", range + "333333333333"},
        {"one row missing", header + "1 2\n", damaged},
        {"an extra row", header + "1 2\n3 4\n5 6\n", damaged},
        {"a row too short", header + "1 2\n3\n", damaged},
        {"a row too long", header + "1 2 3\n4 5\n", damaged},
        {"an empty row between", header + "1 2\n\n3 4\n", damaged},
        {"two spaces", header + "1  2\n3 4\n", damaged},
        {"a leading space", header + " 1 2\n3 4\n", damaged},
        {"a tab between", header + "1\t2\n3 4\n", damaged},
        {"a comma", header + "1,2\n3 4\n", damaged},
        {"plus sign", header + "+5 2\n3 4\n", damaged},
        {"a lone minus", header + "- 2\n3 4\n", damaged},
        {"hexadecimal", header + "0x10 2\n3 4\n", damaged},
        {"NUL in a row", header + Bytes("1 \0\n3 4\n"), damaged},
        {"not UTF-8", header + "1 \xff\xfe\n3 4\n", damaged},
        // A C string would end at the NUL and leave a valid block.
        {"a block, a NUL and more", header + Bytes("1 2\n3 4\n\0TamloEdit block 1x1\n9\n"), damaged},
        {"a block and two NULs at its end", header + Bytes("1 2\n3 4\n\0\0"), damaged},
        {"a block in a text too long", header + "1 2\n3 4\n" + std::string(kMaxBlockTextSize, ' '), size},
        {"many megabytes", std::string(size_t(16) << 20, '7'), size},
        {"very many numbers", header + [&] {
             std::string row;
             // Two characters per number make a row of about big characters. With the 20 of the
             // header that stays inside the 64 kept free, so the refusal comes from the row and
             // not from the length.
             for (size_t i = 0; i < big / 2; ++i) row += "1 ";
             return row;
         }(), damaged},
        {"very many rows", header + [&] {
             std::string rows;
             // Each row is valid for a 2x2 block; only their number is wrong.
             for (size_t i = 0; i < big / 4; ++i) rows += "1 2\n";
             return rows;
         }(), damaged},
    };
    // Its 4x3 size matches no header above, so even a refusal that had only set the size or
    // cleared the squares would show.
    const Block before = Numbered(4, 3, 1);
    for (const Case& c : cases) {
        Block out = before;
        std::string error;
        EXPECT_FALSE(BlockFromText(c.text, out, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(out, before) << c.what;
    }
}

}  // namespace
