// Crystals, cherries and apples: drawing, hit area, moving and the selection frame.
#include <array>
#include <vector>

#include "level/LevelState.h"
#include "level/PatternTables.h"
#include "level/ViewCanvas.h"
#include "objects/Enemy.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "tests/support/ObjectFixture.h"
#include "widgets/WidgetSet.h"

namespace {

struct ItemKind {
    const char* name;
    uint8_t code;
    unsigned base;
    int firstTile;
    int palette;
};
constexpr std::array<ItemKind, 3> kItems = {{
    {"crystal", 12, 0x908F, 19, 0},
    {"cherry", 3, 0x8C33, 15, 1},
    {"apple", 2, 0x8BBB, 11, 1},
}};
constexpr ItemKind kApple = kItems[2];

class ItemsTest : public ObjectTest {
protected:
    // Adds the next entry of the level's run and writes the item's record.
    void AddItem(const ItemKind& kind, uint8_t index, int x, int y) {
        AddEntry(kind.code, index);
        const unsigned record = kind.base + 3 * index;
        Byte(record) = uint8_t(x);
        Byte(record + 1) = uint8_t(x >> 8);
        Byte(record + 2) = uint8_t(y);
    }
    std::array<int, 2> Stored(const ItemKind& kind, uint8_t index) {
        const unsigned record = kind.base + 3 * index;
        return {Byte(record) | Byte(record + 1) << 8, Byte(record + 2)};
    }

    // Tile `tile` gets a single pixel of value `value` at its top-left corner.
    void CornerTile(int tile, int value) {
        auto& t = St().tables.sprites[size_t(tile)];
        t.fill(0);
        t[0] = value & 1 ? 0x80 : 0;
        t[8] = value & 2 ? 0x80 : 0;
    }
};

TEST_F(ItemsTest, EachKindPaintsItsFourTilesWithItsOwnPalette) {
    for (const ItemKind& kind : kItems) {
        SCOPED_TRACE(kind.name);
        SetUp();  // a fresh cartridge for each case
        for (int i = 0; i < 4; ++i) CornerTile(kind.firstTile + i, i == 3 ? 1 : i + 1);
        // Four sprite palettes with colours that tell them apart.
        for (int p = 0; p < 4; ++p) {
            for (int v = 1; v < 4; ++v) St().tables.SetPaletteEntry(16 + 4 * p + v, 0x10 * (v - 1) + p + 1);
        }
        AddItem(kind, 4, 100, 50);
        UpdateAndDraw();

        auto colour = [&](int v) { return RGB(NesColor(St().tables.palette[size_t(16 + 4 * kind.palette + v)])); };
        EXPECT_EQ(Pixel(100, 42), colour(1));
        EXPECT_EQ(Pixel(108, 42), colour(2));
        EXPECT_EQ(Pixel(100, 50), colour(3));
        EXPECT_EQ(Pixel(108, 50), colour(1));
        // Colour 0 is transparent: the rest of each tile shows the black map.
        EXPECT_EQ(Pixel(101, 42), 0u);
        EXPECT_EQ(Pixel(115, 57), 0u);
    }
}

TEST_F(ItemsTest, HitAreaIsTheSpritePlusOneRowAndColumn) {
    AddItem(kApple, 0, 100, 50);
    struct Case {
        int x, y;
        bool hit;
    };
    const Case cases[] = {
        {100, 42, true}, {116, 58, true}, {108, 50, true}, {116, 42, true}, {100, 58, true},
        {117, 58, false}, {116, 59, false}, {99, 50, false}, {108, 41, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        Objects().ClearSelection();
        EXPECT_EQ(Press(c.x, c.y), c.hit ? 1 : 0);
        EXPECT_EQ(Objects().selectedOffset, c.hit ? 0 : -1);
    }
    // The grab remembers where the sprite was taken.
    Press(110, 45);
    const Grab& grab = Objects().grab;
    EXPECT_EQ(grab.grabOffsetX, 10);
    EXPECT_EQ(grab.grabOffsetY, -5);
    EXPECT_EQ(grab.dragging, 1);
}

TEST_F(ItemsTest, DraggingFollowsThePointerWithinTheLevel) {
    struct Case {
        const char* what;
        int startX, startY;  // stored record
        int toX, toY;        // pointer after grabbing at the sprite's (5, 3)
        int x, y;            // stored afterwards
    };
    const Case cases[] = {
        {"keeps the grabbed point under the pointer", 100, 50, 205, 123, 200, 120},
        {"stops at the left and top", 100, 50, -40, -40, 0, 8},
        {"stops at the right and bottom", 100, 50, 900, 900, 376, 184},
        {"reaches W - 8 past the map's right edge", 100, 50, 381, 53, 376, 50},
        {"y = 7 is lifted to 8, y = 184 allowed", 100, 50, 105, 187, 100, 184},
        {"stored y = 3 jumps to 8 without moving", 60, 3, 65, 6, 60, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();  // a fresh cartridge for each case
        AddItem(kApple, 9, c.startX, c.startY);
        ASSERT_EQ(Press(c.startX + 5, c.startY + 3), 1);
        PointAt(c.toX, c.toY);
        UpdateAndDraw();
        EXPECT_EQ(Stored(kApple, 9), (std::array<int, 2>{c.x, c.y}));
    }
}

TEST_F(ItemsTest, ReleasingTheButtonEndsTheDrag) {
    AddItem(kApple, 0, 100, 50);
    Press(104, 50);
    PointAt(150, 60);
    UpdateAndDraw();
    EXPECT_EQ(Stored(kApple, 0), (std::array<int, 2>{146, 60}));

    St().pointer.buttonDown = 0;
    PointAt(30, 30);
    UpdateAndDraw();
    EXPECT_EQ(Stored(kApple, 0), (std::array<int, 2>{146, 60}));
    EXPECT_EQ(Objects().grab.dragging, 0);
    // Pressing the button again elsewhere without a new grab does not resume the drag.
    St().pointer.buttonDown = 1;
    UpdateAndDraw();
    EXPECT_EQ(Stored(kApple, 0), (std::array<int, 2>{146, 60}));
}

TEST_F(ItemsTest, LevelWithoutWidthStoresXZeroInsteadOfWrapping) {
    // W - 8 is negative when the header says width 0; the word must not wrap to 65528.
    St().level.header.width = 0;
    AddItem(kApple, 0, 100, 50);
    Press(100, 50);
    PointAt(300, 50);
    UpdateAndDraw();
    EXPECT_EQ(Stored(kApple, 0), (std::array<int, 2>{0, 50}));
}

TEST_F(ItemsTest, SelectionFrameIsTheSpriteOutlineInGreen) {
    AddItem(kApple, 0, 100, 50);
    ASSERT_EQ(Press(100, 50), 1);
    Widgets().dashPhase = 8;
    UpdateAndDraw();

    const uint32_t green = 0x00FF00;
    int onEdge[4] = {};  // top, right, bottom, left
    for (int y = 30; y < 70; ++y) {
        for (int x = 90; x < 130; ++x) {
            if (Pixel(x, y) != green) continue;
            const bool top = y == 42, bottom = y == 57, left = x == 100, right = x == 115;
            ASSERT_TRUE((top || bottom) ? (x >= 100 && x <= 115) : (left || right) && y >= 42 && y <= 57)
                << "green off the outline at (" << x << ", " << y << ")";
            onEdge[0] += top;
            onEdge[1] += right;
            onEdge[2] += bottom;
            onEdge[3] += left;
        }
    }
    for (int count : onEdge) EXPECT_GT(count, 0);
}

}  // namespace
