// Drops, spiders, ants and birds: drawing, grabbed parts, drags of the whole object and of an
// end or edge with their limits, selection frames.
#include <array>
#include <vector>

#include "level/LevelState.h"
#include "level/PatternTables.h"
#include "level/ViewCanvas.h"
#include "objects/Enemy.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "rom/CartridgeLayout.h"
#include "rom/RomImage.h"
#include "tests/support/ObjectFixture.h"
#include "widgets/WidgetSet.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What the tests need to place and read back an object of one kind. The case tables hold pointers
// to the constants built from it, so a case can pair a kind with a record made by the matching
// builder.
struct RangedKind {
    uint8_t code;
    // Address of the kind's record 0 as the program sees it, in the bank mapped at 0x8000. Record
    // i starts at base + size * i.
    unsigned base;
    int size;
};
// Takes the address and record size from the editor's own layout table instead of repeating them
// here. The four constants below are constexpr, so the lookup runs while compiling, and a null
// result would stop the build rather than crash a test.
constexpr RangedKind Kind(uint8_t code) {
    return {code, layout::KindLayoutFor(code)->base, layout::KindLayoutFor(code)->recordSize};
}
constexpr RangedKind kDrop = Kind(5);
constexpr RangedKind kSpider = Kind(0);
constexpr RangedKind kAnt = Kind(6);
constexpr RangedKind kBird = Kind(8);

// Records in the cartridge's layout; bytes the editor does not use carry 0xAA so that a
// stray write shows.
Bytes Vertical(const RangedKind& kind, int x, int top, int bottom) {
    // The parentheses matter: they ask for kind.size bytes of 0xAA, where braces would give a
    // vector of two elements.
    Bytes r(size_t(kind.size), 0xAA);
    // x takes two bytes, low byte first: 376 is 0x178 and is stored as 0x78, 0x01. The range ends
    // have one byte each, so they can hold 0 to 255.
    r[0] = uint8_t(x);
    r[1] = uint8_t(x >> 8);
    r[2] = uint8_t(top);
    r[3] = uint8_t(bottom);
    return r;
}
Bytes Drop(int x, int top, int bottom) { return Vertical(kDrop, x, top, bottom); }
Bytes Spider(int x, int top, int bottom) { return Vertical(kSpider, x, top, bottom); }
// Eight bytes: both x ends as low and high byte, then one byte for y and three filler bytes. An x2
// of 384 becomes 0x80, 0x01.
Bytes Ant(int x1, int x2, int y) {
    return {uint8_t(x1), uint8_t(x1 >> 8), uint8_t(x2), uint8_t(x2 >> 8), uint8_t(y), 0xAA, 0xAA, 0xAA};
}
// Seven bytes, ordered x1, x2, y1, y2 rather than corner by corner; the x values take two bytes
// and the y values one.
Bytes Bird(int x1, int x2, int y1, int y2) {
    return {uint8_t(x1), uint8_t(x1 >> 8), uint8_t(x2), uint8_t(x2 >> 8), uint8_t(y1), uint8_t(y2), 0xAA};
}

// Not zero on purpose of the address sum: with record 0 the term size * index would vanish, and
// code that ignored the index would still pass.
constexpr uint8_t kIndex = 3;

class RangedTest : public ObjectTest {
protected:
    // Makes an object in two halves: the entry in the level's table and the record it refers to.
    // The index picks the record's slot, not the place in the table, which follows from the order
    // of the Add calls.
    void Add(const RangedKind& kind, const Bytes& record, uint8_t index = kIndex) {
        AddEntry(kind.code, index);
        WriteRecord(kind.base + unsigned(kind.size) * index, record);
    }
    // Copies the record's bytes out of bank 1. That bank is seen at 0x8000, so subtracting 0x8000
    // turns the address that Add wrote to into an offset within the bank.
    Bytes Stored(const RangedKind& kind, uint8_t index = kIndex) {
        const auto begin = Rom().banks[1].begin() + (kind.base - 0x8000 + unsigned(kind.size) * index);
        return Bytes(begin, begin + kind.size);
    }

    // Selects the level's first object by a press at (x, y) and lets go again.
    void SelectWith(int x, int y) {
        // Press gives 1 when an object takes the press and 0 on a miss. A failed ASSERT leaves
        // just this helper; the calling test goes on with its next statement.
        ASSERT_EQ(Press(x, y), 1);
        // The button goes up before the update, so that cycle runs with the object selected but
        // nothing held. The press that follows then counts as a new one and not as part of a drag.
        St().pointer.buttonDown = 0;
        UpdateAndDraw();
        Widgets().Compose(St().pointer);
    }

    // Every pixel of `colour` lies on the outline of (x, y, w, h), and each edge has some.
    void ExpectFrame(uint32_t colour, int x, int y, int w, int h) {
        // Pixels found per edge. The frame is dashed, so an edge needs some pixels and not a full
        // line; a corner pixel counts for both edges it touches.
        int top = 0, right = 0, bottom = 0, left = 0;
        for (int py = 0; py < 192; ++py) {
            for (int px = 0; px < kWidth * 32; ++px) {
                if (Pixel(px, py) != colour) continue;
                const bool inX = px >= x && px < x + w, inY = py >= y && py < y + h;
                // The outline lies inside the rectangle: for x = 40 and w = 16 the right column is
                // 55, not 56.
                const bool onRow = (py == y || py == y + h - 1) && inX;
                const bool onColumn = (px == x || px == x + w - 1) && inY;
                // Stops at the first stray pixel, which keeps a misplaced frame from printing
                // hundreds of failures.
                ASSERT_TRUE(onRow || onColumn) << "frame pixel off the outline at (" << px << ", " << py << ")";
                top += py == y && inX;
                bottom += py == y + h - 1 && inX;
                left += px == x && inY;
                right += px == x + w - 1 && inY;
            }
        }
        EXPECT_GT(top, 0);
        EXPECT_GT(right, 0);
        EXPECT_GT(bottom, 0);
        EXPECT_GT(left, 0);
    }

    // Tile `tile` gets a single pixel of value `value` at its top-left corner.
    void CornerTile(int tile, int value) {
        // A tile is two bit planes of eight bytes, one byte per row with the leftmost pixel in bit
        // 7. Byte 0 is the top row of the low plane and byte 8 that of the high plane, so value 2
        // sets byte 8 alone and value 3 sets both.
        auto& t = St().tables.sprites[size_t(tile)];
        t.fill(0);
        t[0] = value & 1 ? 0x80 : 0;
        t[8] = value & 2 ? 0x80 : 0;
    }

    // Sprite palettes start at entry 16 with four entries each, so palette 2 starts at 24. Values
    // 1 to 3 give entries 25 to 27, the ones SetSpritePalette2 fills; value 0 is transparent in a
    // sprite and is of no use here.
    uint32_t SpriteColour(int value) { return RGB(NesColor(St().tables.palette[size_t(16 + 8 + value)])); }

    // Gives the three visible values different colours, so that a pixel tells which tile was
    // drawn. Call it before drawing.
    void SetSpritePalette2() {
        St().tables.SetPaletteEntry(25, 0x21);
        St().tables.SetPaletteEntry(26, 0x2A);
        St().tables.SetPaletteEntry(27, 0x38);
    }
};

// Presses at points on both sides of each boundary and checks which part is held. Part 0 is the
// whole object, 1 the top or left end, 2 the bottom or right end; for a bird 1 to 4 are left,
// right, top and bottom.
TEST_F(RangedTest, HitAreasAndGrabbedParts) {
    struct Case {
        const char* what;
        const RangedKind* kind;
        Bytes record;
        int selectX, selectY;  // a press that selects first; -1: none
        int x, y;
        int part;              // -1: miss
    };
    // Areas include their last row and column, and a band is six pixels deep. The drop 20-60
    // reaches row 68, eight below its bottom value, so its bands are rows 20-25 and 63-68. With
    // the range 20-22 the area ends at row 30, both bands contain row 25, and the bottom one takes
    // it. The ant's strip likewise runs 16 past x2, to 166.
    const Case cases[] = {
        // Drop x = 40, top = 20, bottom = 60: area 40-48 by 20-68.
        {"drop top end", &kDrop, Drop(40, 20, 60), -1, -1, 44, 22, 1},
        {"drop top end, last row", &kDrop, Drop(40, 20, 60), -1, -1, 44, 25, 1},
        {"drop whole below the top band", &kDrop, Drop(40, 20, 60), -1, -1, 44, 26, 0},
        {"drop whole", &kDrop, Drop(40, 20, 60), -1, -1, 44, 40, 0},
        {"drop whole above the bottom band", &kDrop, Drop(40, 20, 60), -1, -1, 44, 62, 0},
        {"drop bottom end", &kDrop, Drop(40, 20, 60), -1, -1, 44, 63, 2},
        {"drop bottom-right corner", &kDrop, Drop(40, 20, 60), -1, -1, 48, 68, 2},
        {"drop right of the area", &kDrop, Drop(40, 20, 60), -1, -1, 49, 40, -1},
        {"drop below the area", &kDrop, Drop(40, 20, 60), -1, -1, 44, 69, -1},
        {"drop above the area", &kDrop, Drop(40, 20, 60), -1, -1, 44, 19, -1},
        {"drop where the bands meet: bottom wins", &kDrop, Drop(40, 20, 22), -1, -1, 44, 25, 2},
        // Spider x = 40, top = 20, bottom = 60: area 40-56 by 20-76.
        {"spider whole above the bottom band", &kSpider, Spider(40, 20, 60), -1, -1, 48, 70, 0},
        {"spider bottom end", &kSpider, Spider(40, 20, 60), -1, -1, 48, 71, 2},
        {"spider bottom-right corner", &kSpider, Spider(40, 20, 60), -1, -1, 56, 76, 2},
        {"spider right of the area", &kSpider, Spider(40, 20, 60), -1, -1, 57, 40, -1},
        {"spider below the area", &kSpider, Spider(40, 20, 60), -1, -1, 48, 77, -1},
        // Ant x1 = 50, x2 = 150, y = 100; its sprite covers 134-150.
        {"unselected ant on its sprite", &kAnt, Ant(50, 150, 100), -1, -1, 134, 108, 0},
        {"unselected ant: the range does not grab", &kAnt, Ant(50, 150, 100), -1, -1, 100, 104, -1},
        {"unselected ant: nor does the right band", &kAnt, Ant(50, 150, 100), -1, -1, 162, 104, -1},
        {"selected ant left end", &kAnt, Ant(50, 150, 100), 140, 100, 50, 100, 1},
        {"selected ant left end, last column", &kAnt, Ant(50, 150, 100), 140, 100, 55, 108, 1},
        {"selected ant whole", &kAnt, Ant(50, 150, 100), 140, 100, 56, 104, 0},
        {"selected ant whole on its sprite", &kAnt, Ant(50, 150, 100), 140, 100, 160, 104, 0},
        {"selected ant right end", &kAnt, Ant(50, 150, 100), 140, 100, 161, 104, 2},
        {"selected ant right end, last column", &kAnt, Ant(50, 150, 100), 140, 100, 166, 104, 2},
        {"selected ant right of the strip", &kAnt, Ant(50, 150, 100), 140, 100, 167, 104, -1},
        {"selected ant below the strip", &kAnt, Ant(50, 150, 100), 140, 100, 100, 109, -1},
        // Bird rectangle 60-160 by 30-130; its sprite covers 60-76 by 30-38.
        {"unselected bird on its sprite", &kBird, Bird(60, 160, 30, 130), -1, -1, 76, 38, 0},
        {"unselected bird: the rectangle does not grab", &kBird, Bird(60, 160, 30, 130), -1, -1, 100, 80, -1},
        {"selected bird whole", &kBird, Bird(60, 160, 30, 130), 62, 32, 100, 80, 0},
        {"selected bird left edge", &kBird, Bird(60, 160, 30, 130), 62, 32, 65, 80, 1},
        {"selected bird right edge", &kBird, Bird(60, 160, 30, 130), 62, 32, 155, 80, 2},
        {"selected bird top edge", &kBird, Bird(60, 160, 30, 130), 62, 32, 100, 35, 3},
        {"selected bird bottom edge", &kBird, Bird(60, 160, 30, 130), 62, 32, 100, 125, 4},
        {"selected bird top-left corner: top", &kBird, Bird(60, 160, 30, 130), 62, 32, 60, 30, 3},
        {"selected bird top-right corner: top", &kBird, Bird(60, 160, 30, 130), 62, 32, 160, 30, 3},
        {"selected bird bottom-left corner: bottom", &kBird, Bird(60, 160, 30, 130), 62, 32, 60, 130, 4},
        {"selected bird bottom-right corner: bottom", &kBird, Bird(60, 160, 30, 130), 62, 32, 158, 128, 4},
        {"selected bird outside", &kBird, Bird(60, 160, 30, 130), 62, 32, 161, 80, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Run again by hand for each case. Objects of earlier cases would otherwise still be in
        // the table, and the expected offset 0 relies on there being a single object.
        SetUp();
        Add(*c.kind, c.record);
        // Ants and birds react on their sprite alone until selected; this press opens up the strip
        // or rectangle that the case then tests.
        if (c.selectX >= 0) SelectWith(c.selectX, c.selectY);
        Grab& grab = Objects().grab;
        grab.grabbedPart = 7;  // a miss must leave it alone
        EXPECT_EQ(Press(c.x, c.y), c.part >= 0 ? 1 : 0);
        EXPECT_EQ(grab.grabbedPart, c.part >= 0 ? c.part : 7);
        // A miss also clears a selection made just before: the cases beside the selected ant's
        // strip and the bird's rectangle expect -1, not the old offset.
        EXPECT_EQ(Objects().selectedOffset, c.part >= 0 ? 0 : -1);
    }
}

// The offsets are what a drag adds to or takes from the pointer, so their signs have to match the
// part held. A wrong sign would make the object jump as soon as the drag starts.
TEST_F(RangedTest, GrabOffsetsPointFromTheAnchorTheyHold) {
    struct Case {
        const char* what;
        const RangedKind* kind;
        Bytes record;
        int selectX, selectY;
        int x, y;
        int offsetX, offsetY;
    };
    // A top or left anchor gives pointer minus anchor: 22 - 20 = 2 for the drop's top. A bottom or
    // right anchor gives anchor minus pointer: 60 - 65 = -5 for its bottom. The ant's y also uses
    // anchor minus pointer, 100 - 103 = -3. At the bird's corner both offsets come from the far
    // edges, 160 - 157 and 130 - 127, although the part held is the bottom.
    const Case cases[] = {
        {"drop top end", &kDrop, Drop(40, 20, 60), -1, -1, 44, 22, 4, 2},
        {"drop bottom end", &kDrop, Drop(40, 20, 60), -1, -1, 46, 65, 6, -5},
        {"ant sprite: x from x1, y anchor minus pointer", &kAnt, Ant(50, 150, 100), -1, -1, 140, 103, 90, -3},
        {"ant right end", &kAnt, Ant(50, 150, 100), 140, 100, 163, 105, -13, -5},
        {"bird right edge", &kBird, Bird(60, 160, 30, 130), 62, 32, 157, 80, 3, 50},
        {"bird bottom-right corner", &kBird, Bird(60, 160, 30, 130), 62, 32, 157, 127, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Add(*c.kind, c.record);
        if (c.selectX >= 0) SelectWith(c.selectX, c.selectY);
        ASSERT_EQ(Press(c.x, c.y), 1);
        const Grab& grab = Objects().grab;
        EXPECT_EQ(grab.grabOffsetX, c.offsetX);
        EXPECT_EQ(grab.grabOffsetY, c.offsetY);
        EXPECT_EQ(grab.dragging, 1);
    }
}

// One press and one drag cycle per case, with the pointer often sent far outside the level, so the
// limits have to hold in a single jump and not just when approached in small steps.
TEST_F(RangedTest, DragsKeepTheirLimits) {
    struct Case {
        const char* what;
        const RangedKind* kind;
        Bytes record;
        int selectX, selectY;  // -1: no selecting press first
        int grabX, grabY;
        int toX, toY;          // the pointer in the first drag cycle
        // The full record after that cycle, so a drag that also shifts the opposite end or the
        // other axis fails.
        Bytes expected;
    };
    // W is 384 and H is 192. Whole moves keep the span: the drop held at (44, 40) has offsets 4
    // and 20, so the pointer at (104, 70) gives x 100, top 50 and bottom 90. Against a limit the
    // leading end stops and the other follows, as with the ant at 284-384. The minimum length
    // applies even to a still pointer: the drop 20-25 held at row 29 computes 25 again, and the
    // limit raises it to 30.
    const Case cases[] = {
        {"drop moves with the pointer", &kDrop, Drop(40, 20, 60), -1, -1, 44, 40, 104, 70, Drop(100, 50, 90)},
        {"drop top end stops 10 above the bottom", &kDrop, Drop(40, 20, 60), -1, -1, 44, 22, 44, 150, Drop(40, 50, 60)},
        {"drop top end stops at 0", &kDrop, Drop(40, 20, 60), -1, -1, 44, 22, 44, -30, Drop(40, 0, 60)},
        {"drop bottom end stops 10 below the top", &kDrop, Drop(40, 20, 60), -1, -1, 44, 63, 44, 0, Drop(40, 20, 30)},
        {"drop bottom end stops at H", &kDrop, Drop(40, 20, 60), -1, -1, 44, 63, 44, 400, Drop(40, 20, 192)},
        {"spider bottom end stops at H - 16", &kSpider, Spider(40, 20, 60), -1, -1, 48, 72, 48, 400, Spider(40, 20, 176)},
        {"drop moved down until its bottom is 192", &kDrop, Drop(40, 20, 60), -1, -1, 44, 40, 44, 400, Drop(40, 152, 192)},
        {"spider moved down until its bottom is 176", &kSpider, Spider(40, 20, 60), -1, -1, 48, 40, 48, 400, Spider(40, 136, 176)},
        {"spider at 176 moves no lower", &kSpider, Spider(40, 136, 176), -1, -1, 48, 150, 48, 170, Spider(40, 136, 176)},
        {"drop moved up and left stops at 0", &kDrop, Drop(40, 20, 60), -1, -1, 44, 40, -50, -50, Drop(0, 0, 40)},
        {"drop moved right stops at W - 8", &kDrop, Drop(40, 20, 60), -1, -1, 44, 40, 500, 40, Drop(376, 20, 60)},
        {"short drop range stretched by its bottom end", &kDrop, Drop(40, 20, 25), -1, -1, 44, 29, 44, 29, Drop(40, 20, 30)},
        {"short drop range stretched by its top end", &kDrop, Drop(40, 20, 25), -1, -1, 44, 21, 44, 21, Drop(40, 15, 25)},
        {"ant moved whole keeps its span", &kAnt, Ant(50, 150, 100), -1, -1, 140, 100, 150, 90, Ant(60, 160, 90)},
        {"ant moved right stops at W", &kAnt, Ant(50, 150, 100), -1, -1, 140, 100, 900, 100, Ant(284, 384, 100)},
        {"ant moved left and up stops at 0", &kAnt, Ant(50, 150, 100), -1, -1, 140, 100, -100, -100, Ant(0, 100, 0)},
        {"ant moved down stops at 184", &kAnt, Ant(50, 150, 100), -1, -1, 140, 100, 140, 300, Ant(50, 150, 184)},
        {"ant left end stops 20 left of x2", &kAnt, Ant(50, 150, 100), 140, 100, 52, 104, 300, 0, Ant(130, 150, 100)},
        {"ant left end stops at 0", &kAnt, Ant(50, 150, 100), 140, 100, 52, 104, -30, 104, Ant(0, 150, 100)},
        {"ant right end stops 20 right of x1", &kAnt, Ant(50, 150, 100), 140, 100, 163, 104, 0, 104, Ant(50, 70, 100)},
        {"ant right end stops at W", &kAnt, Ant(50, 150, 100), 140, 100, 163, 104, 900, 104, Ant(50, 384, 100)},
        {"bird into the bottom-right corner keeps its size", &kBird, Bird(60, 160, 30, 130), -1, -1, 64, 34, 900, 900,
         Bird(284, 384, 92, 192)},
        {"bird into the top-left corner", &kBird, Bird(60, 160, 30, 130), -1, -1, 64, 34, -40, -40, Bird(0, 100, 0, 100)},
        {"bird left edge keeps 20 of width", &kBird, Bird(60, 160, 30, 130), 62, 32, 62, 80, 400, 80, Bird(140, 160, 30, 130)},
        {"bird right edge keeps 20 of width", &kBird, Bird(60, 160, 30, 130), 62, 32, 158, 80, 0, 80, Bird(60, 80, 30, 130)},
        {"bird right edge stops at W", &kBird, Bird(60, 160, 30, 130), 62, 32, 158, 80, 900, 80, Bird(60, 384, 30, 130)},
        {"bird top edge keeps 10 of height", &kBird, Bird(60, 160, 30, 130), 62, 32, 100, 32, 100, 300, Bird(60, 160, 120, 130)},
        {"bird top edge stops at 0", &kBird, Bird(60, 160, 30, 130), 62, 32, 100, 32, 100, -9, Bird(60, 160, 0, 130)},
        {"bird bottom edge keeps 10 of height", &kBird, Bird(60, 160, 30, 130), 62, 32, 100, 128, 100, 0, Bird(60, 160, 30, 40)},
        {"bird bottom edge stops at H", &kBird, Bird(60, 160, 30, 130), 62, 32, 100, 128, 100, 900, Bird(60, 160, 30, 192)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Add(*c.kind, c.record);
        if (c.selectX >= 0) SelectWith(c.selectX, c.selectY);
        // The drag cases mean nothing without a grip on the object, hence ASSERT; it ends the
        // test, so later cases do not run.
        ASSERT_EQ(Press(c.grabX, c.grabY), 1);
        // The button is still down from Press, so the next update treats the new position as a
        // drag.
        PointAt(c.toX, c.toY);
        UpdateAndDraw();
        EXPECT_EQ(Stored(*c.kind), c.expected);
    }
}

// A range at its smallest size keeps its bottom and right ends within reach: a bird's top and
// bottom bands leave rows for its side edges, and an end under the pointer wins over another
// object lying there (an apple, first in the table), which otherwise takes the press as before.
TEST_F(RangedTest, RangesAtTheirSmallestSizeStretchByTheirBottomOrRightEnd) {
    // The apple is the rival object: a plain position without ends, put under or over the end
    // being pressed.
    constexpr RangedKind kApple = Kind(2);
    // Filler is 0 here, and the same function builds the expected record later, so the apple can
    // be compared whole.
    auto apple = [](int x, int y) {
        Bytes r(size_t(kApple.size), 0);
        r[0] = uint8_t(x);
        r[1] = uint8_t(x >> 8);
        r[2] = uint8_t(y);
        return r;
    };
    struct Case {
        const char* what;
        int appleX, appleY;  // -1: no apple
        const RangedKind* kind;
        Bytes record;
        int selectX, selectY;  // -1: no selecting press first
        int x, y;              // the press
        // The offset is the object's place in the table: 0 for the first entry and 3 for the
        // second. It is not the record index, since a lone object with record 3 has offset 0.
        int offset, part;      // what takes it
        int toX, toY;          // the pointer in the first drag cycle
        Bytes expected;
    };
    // Six-row bands on a bird spanning 30-40 would cover rows 30-35 and 35-40 and leave nothing
    // for the sides, yet row 35 has to grab the left or right edge. The stretch follows from the
    // offset: the right edge 80 held at 78 gives 2, so the pointer at 120 stores 122. The ant's
    // right end 70 held at 83 gives -13, so 120 stores 107.
    const Case cases[] = {
        {"smallest bird by its right edge", -1, -1, &kBird, Bird(60, 80, 30, 40), 62, 32, 78, 35, 0, 2, 120, 35,
         Bird(60, 122, 30, 40)},
        {"smallest bird by its left edge", -1, -1, &kBird, Bird(60, 80, 30, 40), 62, 32, 61, 35, 0, 1, 40, 35,
         Bird(39, 80, 30, 40)},
        {"smallest bird by its bottom edge", -1, -1, &kBird, Bird(60, 80, 30, 40), 62, 32, 70, 38, 0, 4, 70, 90,
         Bird(60, 80, 30, 92)},
        {"smallest bird: its bottom-right corner is the bottom", -1, -1, &kBird, Bird(60, 80, 30, 40), 62, 32, 80, 40, 0, 4,
         80, 90, Bird(60, 80, 30, 90)},
        {"smallest drop's bottom end under an apple", 36, 36, &kDrop, Drop(40, 20, 30), -1, -1, 44, 35, 3, 2, 44, 80,
         Drop(40, 20, 75)},
        {"smallest spider's bottom end under an apple", 40, 52, &kSpider, Spider(40, 20, 30), -1, -1, 48, 44, 3, 2, 48, 90,
         Spider(40, 20, 76)},
        {"smallest ant's right end under an apple", 78, 104, &kAnt, Ant(50, 70, 100), 60, 104, 83, 104, 3, 2, 120, 104,
         Ant(50, 107, 100)},
        {"a drop's whole under an apple: the apple, first in the table", 36, 36, &kDrop, Drop(40, 20, 30), -1, -1, 44, 30,
         0, 0, 44, 30, Drop(40, 20, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Added first so that it comes first in the table, and with record 1 so that its bytes can
        // be told from the other object's.
        if (c.appleX >= 0) Add(kApple, apple(c.appleX, c.appleY), 1);
        Add(*c.kind, c.record);
        // For the ant this press is at (60, 104), left of the apple at x = 78, so it lands on the
        // ant's own sprite.
        if (c.selectX >= 0) SelectWith(c.selectX, c.selectY);
        ASSERT_EQ(Press(c.x, c.y), 1);
        EXPECT_EQ(Objects().selectedOffset, c.offset);
        EXPECT_EQ(Objects().grab.grabbedPart, c.part);
        PointAt(c.toX, c.toY);
        UpdateAndDraw();
        EXPECT_EQ(Stored(*c.kind), c.expected);
        // When the ranged object took the press, the apple under it must not have moved. The case
        // where the apple itself is held is left out.
        if (c.appleX >= 0 && c.offset != 0) {
            EXPECT_EQ(Stored(kApple, 1), apple(c.appleX, c.appleY));
        }
    }
}

// Results that do not fit their field (from conflicting limits) are stored as the nearest
// value the field can hold, never wrapped around.
TEST_F(RangedTest, ResultsOutsideTheirFieldAreClamped) {
    struct Case {
        const char* what;
        const RangedKind* kind;
        Bytes record;
        int selectX, selectY;
        int grabX, grabY;
        int toX, toY;
        Bytes expected;
    };
    // In the first case the top may be at most 5 - 10 = -5, which a byte would wrap to 251; 0 is
    // stored. The spider's bottom is pulled from 190 to 176 and its top would follow to -14, so
    // the range ends up shorter. The swapped bird held at (100, 100) moves by -90 on both axes: x2
    // becomes -40 and y2 -70, both stored as 0, while x1 and y1 become 10.
    const Case cases[] = {
        {"top end under a bottom at 5 (would be -5)", &kDrop, Drop(40, 0, 5), -1, -1, 44, 0, 44, 0, Drop(40, 0, 5)},
        {"spider range longer than the room (top would be -14)", &kSpider, Spider(40, 0, 190), -1, -1, 48, 100, 48, 100,
         Spider(40, 0, 176)},
        {"bottom end above 255 (would be 260)", &kDrop, Drop(40, 250, 251), -1, -1, 44, 255, 44, 255, Drop(40, 250, 255)},
        {"ant left end near x = 0 (would be -10)", &kAnt, Ant(0, 10, 100), 5, 100, 2, 104, 2, 104, Ant(0, 10, 100)},
        {"bird with its corners swapped moved up-left", &kBird, Bird(100, 50, 100, 20), -1, -1, 100, 100, 10, 10,
         Bird(10, 0, 10, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Add(*c.kind, c.record);
        if (c.selectX >= 0) SelectWith(c.selectX, c.selectY);
        ASSERT_EQ(Press(c.grabX, c.grabY), 1);
        PointAt(c.toX, c.toY);
        UpdateAndDraw();
        EXPECT_EQ(Stored(*c.kind), c.expected);
    }
}

// Checks the order of painting through a tile with a single opaque pixel: it hides one outline
// pixel, and the rest of the outline shows through the clear part of the sprite.
TEST_F(RangedTest, DropPaintsItsRangeOutlineThenItsSprite) {
    SetSpritePalette2();
    CornerTile(10, 3);
    Add(kDrop, Drop(40, 20, 60));
    UpdateAndDraw();

    const uint32_t magenta = 0xFF00FF;
    // The loops leave out the corners, because they differ: the sprite covers the top-left one and
    // the bottom-right one is not painted. The other two are checked separately below.
    for (int x = 41; x <= 47; ++x) {
        EXPECT_EQ(Pixel(x, 20), magenta) << x;
        EXPECT_EQ(Pixel(x, 68), magenta) << x;
    }
    for (int y = 21; y <= 67; ++y) {
        EXPECT_EQ(Pixel(40, y), magenta) << y;
        EXPECT_EQ(Pixel(48, y), magenta) << y;
    }
    EXPECT_EQ(Pixel(48, 20), magenta);
    EXPECT_EQ(Pixel(40, 68), magenta);
    // The outline ends there.
    EXPECT_EQ(Pixel(48, 68), 0u);
    EXPECT_EQ(Pixel(49, 30), 0u);
    EXPECT_EQ(Pixel(40, 69), 0u);
    EXPECT_EQ(Pixel(44, 19), 0u);
    EXPECT_EQ(Pixel(44, 40), 0u);
    // The sprite comes last, over the outline's corner.
    EXPECT_EQ(Pixel(40, 20), SpriteColour(3));
}

TEST_F(RangedTest, SpiderPaintsItsThreadThenItsFourTiles) {
    SetSpritePalette2();
    // Gives tiles 0 to 3 the values 1, 2, 3, 1, so tiles next to each other differ and a swapped
    // pair shows up.
    for (int t = 0; t < 4; ++t) CornerTile(t, t % 3 + 1);
    Add(kSpider, Spider(40, 20, 60));
    UpdateAndDraw();

    const uint32_t thread = RGB(NesColor(0x16));
    // Pins the colour itself, so the loops below cannot pass by comparing against a clear pixel's
    // 0.
    ASSERT_EQ(thread, 0xFF2200u);
    for (int y = 20; y <= 59; ++y) {
        EXPECT_EQ(Pixel(47, y), thread) << y;
        EXPECT_EQ(Pixel(48, y), thread) << y;
    }
    EXPECT_EQ(Pixel(46, 40), 0u);
    EXPECT_EQ(Pixel(49, 40), 0u);
    EXPECT_EQ(Pixel(47, 19), 0u);
    EXPECT_EQ(Pixel(47, 60), 0u);  // the thread stops above the spider; the tile is clear there
    // The tiles run row by row from (40, 60): 0 and 1 on top, 2 and 3 eight rows lower.
    EXPECT_EQ(Pixel(40, 60), SpriteColour(1));
    EXPECT_EQ(Pixel(48, 60), SpriteColour(2));
    EXPECT_EQ(Pixel(40, 68), SpriteColour(3));
    EXPECT_EQ(Pixel(48, 68), SpriteColour(1));
}

TEST_F(RangedTest, AntAndBirdPaintTheirTwoTiles) {
    SetSpritePalette2();
    CornerTile(6, 1);
    CornerTile(7, 2);
    CornerTile(8, 3);
    CornerTile(9, 1);
    // Both objects use record 0 without clashing, since each kind has its own base address.
    Add(kAnt, Ant(50, 150, 100), 0);
    Add(kBird, Bird(60, 160, 30, 130), 0);
    UpdateAndDraw();

    // The ant stands at the right end of its range, its left tile at 150 - 16 = 134, while the
    // bird stands at the rectangle's top-left corner.
    EXPECT_EQ(Pixel(134, 100), SpriteColour(3));
    EXPECT_EQ(Pixel(142, 100), SpriteColour(1));
    EXPECT_EQ(Pixel(60, 30), SpriteColour(1));
    EXPECT_EQ(Pixel(68, 30), SpriteColour(2));
    EXPECT_EQ(Pixel(50, 100), 0u);  // nothing at the ant's left end
}

TEST_F(RangedTest, SelectionFramesAreRedDashedOutlines) {
    struct Case {
        const char* what;
        const RangedKind* kind;
        Bytes record;
        int pressX, pressY;
        int x, y, w, h;
    };
    // Sizes follow from the records plus the sprite: the spider's height is 60 + 16 - 20 = 56 and
    // the ant's width 150 + 16 - 50 = 116. The bird's is the plain rectangle, 100 by 100.
    const Case cases[] = {
        {"spider: range and sprite", &kSpider, Spider(40, 20, 60), 48, 40, 40, 20, 16, 56},
        {"ant: the strip it grabs while selected", &kAnt, Ant(50, 150, 100), 140, 104, 50, 100, 116, 8},
        {"bird: its rectangle", &kBird, Bird(60, 160, 30, 130), 64, 34, 60, 30, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Add(*c.kind, c.record);
        ASSERT_EQ(Press(c.pressX, c.pressY), 1);
        St().pointer.buttonDown = 0;
        // Fixes where the dashes fall, so the frame drawn does not depend on earlier cycles.
        Widgets().dashPhase = 8;
        UpdateAndDraw();
        // Pure red is compared exactly; the spider's thread is 0xFF2200 and so is not mistaken for
        // part of the frame.
        ExpectFrame(0xFF0000, c.x, c.y, c.w, c.h);
    }
}

// A drop shows its range outline whether selected or not, so selecting it must change nothing on
// the display.
TEST_F(RangedTest, SelectedDropHasNoFrame) {
    Add(kDrop, Drop(40, 20, 60));
    UpdateAndDraw();
    // Copied before the press, because the second draw goes to the same surface.
    const std::vector<uint8_t> unselected = SurfaceBytes(Display());
    const size_t paintedUnselected = Widgets().Find("Level")->transientRects.size();
    Widgets().Compose(St().pointer);

    ASSERT_EQ(Press(44, 40), 1);
    St().pointer.buttonDown = 0;
    UpdateAndDraw();
    EXPECT_EQ(SurfaceBytes(Display()), unselected);
    // Also compares how many rectangles the widget recorded, so an extra one fails even if it
    // leaves the pixels the same.
    EXPECT_EQ(Widgets().Find("Level")->transientRects.size(), paintedUnselected);
}

}  // namespace
