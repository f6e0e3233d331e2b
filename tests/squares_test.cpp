// The level map and the square picker: cell selection, square painting, the picker and cell writes.
#include <string>
#include <utility>
#include <vector>

#include "editor/EditorSession.h"
#include "level/LevelState.h"
#include "level/PatternTables.h"
#include "level/ViewCanvas.h"
#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "tests/support/TestSupport.h"
#include "tools/CartridgeBuilder.h"
#include "widgets/WidgetSet.h"

namespace {

// A tile whose 64 pixels all have the given colour value (0-3).
Tile SolidTile(int value) {
    Tile tile{};
    for (int i = 0; i < 8; ++i) {
        tile[i] = (value & 1) ? 0xFF : 0x00;
        tile[i + 8] = (value & 2) ? 0xFF : 0x00;
    }
    return tile;
}

SquareDef Square(uint8_t tile, uint8_t paletteByte) {
    SquareDef square{};
    square.fill(tile);
    square[16] = paletteByte;
    return square;
}

// Squares 0-3: solid colour values 0-3 with sub-palette 0; square 4 paints value 1 in four sub-palettes.
LevelSpec MapLevel(uint8_t width) {
    LevelSpec plan;
    plan.width = width;
    plan.name = {0x41, 0xFF};
    plan.palette = {0x0F, 0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0x31, 0x32, 0x33};
    plan.tiles = {TileLoad{3, 0, {SolidTile(0), SolidTile(1), SolidTile(2), SolidTile(3)}}};
    plan.squares = {Square(0, 0), Square(1, 0), Square(2, 0), Square(3, 0), Square(1, 0xE4)};
    for (int i = 0; i < width * 6; ++i) plan.map.push_back(uint8_t(i % 251));
    // An empty run of objects, so every press on the map reaches its cells.
    plan.objects = {ObjectSpec{1, 0, {}}};
    return plan;
}

// The pixel value at (x, y), comparable with NesColor and MapRGB.
Uint32 PixelAt(SDL_Surface* surface, int x, int y) {
    const auto* p = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 3;
    return Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16;
}

// The 32x32 block of a surface at (x, y), row by row.
std::vector<Uint32> Block(SDL_Surface* surface, int x, int y) {
    std::vector<Uint32> pixels;
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c) pixels.push_back(PixelAt(surface, x + c, y + r));
    return pixels;
}

class SquaresTest : public CoreTest {
protected:
    int MapByte(int offset) { return Rom().banks[2][size_t(St().level.header.mapAddress - 0x8000 + offset)]; }
    Widget& LevelWidget() { return *Widgets().Find("Level"); }
    Widget& Picker() { return *Widgets().Find("SquaresList"); }
    // Writes the selected square into the selected cell, as a press outside the offered squares does.
    void PutSquare(int square) {
        St().picker.SetSelected(square);
        S().PickerClick(-1, -1);
    }
};

TEST(SquaresListTest, MaxSquareIndexFollowsTheLevelTable) {
    const std::pair<int, int> cases[] = {
        {0, 99},   {7, 99},   {8, 251},  {15, 251}, {16, 1},   {17, 251}, {18, 98},  {19, 251},
        {20, 160}, {21, 131}, {22, 131}, {23, 134}, {24, 185}, {25, 182}, {28, 182}, {29, 239},
        {31, 239}, {32, 85},  {33, 85},  {34, 159}, {36, 159}, {37, 26},  {43, 26},  {44, 159},
        {45, 160}, {47, 160}, {48, 159}, {49, 131}, {50, 1},   {-1, 1},   {1000, 1},
    };
    for (const auto& [level, last] : cases) EXPECT_EQ(SquaresList::MaxSquareIndex(level), last) << level;
}

TEST(SquaresListTest, SetSelectedKeepsTheLowByte) {
    SquaresList list(10);
    const std::pair<int, int> cases[] = {{0x1FF, 0xFF}, {-1, 0xFF}, {256, 0}, {37, 37}};
    for (const auto& [square, stored] : cases) {
        list.SetSelected(square);
        EXPECT_EQ(list.selected, stored) << square;
    }
}

TEST_F(SquaresTest, CellAddressIsColumnPlusRowTimesWidth) {
    Install({{0, MapLevel(40)}});
    S().ShowLevel(0);
    S().MapClick(39 * 32 + 5, 5 * 32 + 31);
    EXPECT_EQ(St().level.selectedX, 39);
    EXPECT_EQ(St().level.selectedY, 5);
    EXPECT_EQ(St().picker.selected, MapByte(239));

    PutSquare(0x57);
    EXPECT_EQ(MapByte(239), 0x57);
    EXPECT_EQ(MapByte(238), 238);

    const unsigned map = unsigned(St().level.header.mapAddress);
    const struct {
        int x, y;
        bool inside;
        unsigned address;
    } cells[] = {{0, 0, true, map}, {39, 0, true, map + 39}, {0, 1, true, map + 40}, {39, 5, true, map + 239},
                 {40, 0, false, 0}, {0, 6, false, 0}, {-1, 0, false, 0}, {0, -1, false, 0}};
    for (const auto& c : cells) {
        unsigned address = 0;
        EXPECT_EQ(St().level.CellAddress(c.x, c.y, address), c.inside) << c.x << "," << c.y;
        if (c.inside) {
            EXPECT_EQ(address, c.address) << c.x << "," << c.y;
        }
    }
}

TEST_F(SquaresTest, MapClicksSelectTheCellUnderThemOrNothing) {
    Install({{0, MapLevel(12)}});
    S().ShowLevel(0);
    struct Case {
        int x, y, column, row;  // column -1: the click is ignored
    };
    const Case cases[] = {
        {95, 40, 2, 1}, {31, 31, 0, 0}, {32, 0, 1, 0}, {383, 191, 11, 5},
        {384, 0, -1, 0}, {0, 192, -1, 0}, {-1, 5, -1, 0}, {5, -31, -1, 0},
    };
    for (const Case& c : cases) {
        St().level.selectedX = 7;
        St().level.selectedY = 3;
        St().picker.selected = 200;
        EXPECT_EQ(S().MapClick(c.x, c.y), 0);
        if (c.column < 0) {
            EXPECT_EQ(St().level.selectedX, 7) << c.x << "," << c.y;
            EXPECT_EQ(St().level.selectedY, 3) << c.x << "," << c.y;
            EXPECT_EQ(St().picker.selected, 200) << c.x << "," << c.y;
        } else {
            EXPECT_EQ(St().level.selectedX, c.column) << c.x << "," << c.y;
            EXPECT_EQ(St().level.selectedY, c.row) << c.x << "," << c.y;
            EXPECT_EQ(St().picker.selected, MapByte(c.column + 12 * c.row));
        }
    }
}

TEST_F(SquaresTest, WithoutAMapNothingIsSelectedOrWritten) {
    // Width 0 before any level: every click ignored, every write dropped.
    const auto before = Rom().banks;
    EXPECT_EQ(S().MapClick(0, 0), 0);
    EXPECT_EQ(S().PickerClick(34, 0), 0);
    EXPECT_EQ(St().picker.selected, 1);
    EXPECT_EQ(Rom().banks, before);
    EXPECT_FALSE(Doc().journal.CanUndo());
}

TEST_F(SquaresTest, CellSelectedOnAWiderLevelIsNotWrittenOnANarrowerOne) {
    Install({{0, MapLevel(20)}, {1, MapLevel(12)}});
    S().ShowLevel(0);
    S().MapClick(15 * 32, 2 * 32);
    S().ShowLevel(1);
    const auto before = Rom().banks;
    const auto picture = SurfaceBytes(LevelWidget().baseSurface.get());
    PutSquare(3);
    EXPECT_EQ(Rom().banks, before);
    EXPECT_EQ(SurfaceBytes(LevelWidget().baseSurface.get()), picture);
    EXPECT_EQ(St().level.selectedX, 15) << "the cursor stays where it was";
}

TEST_F(SquaresTest, PutSquareWritesTheCellAndRepaintsOnlyIt) {
    LevelSpec plan = MapLevel(12);
    plan.map.assign(72, 1);
    plan.map[0] = 3;
    Install({{0, plan}});
    S().ShowLevel(0);
    SDL_Surface* base = LevelWidget().baseSurface.get();
    const auto neighbour = Block(base, 3 * 32, 32);

    S().MapClick(2 * 32, 32);
    PutSquare(3);
    EXPECT_EQ(MapByte(2 + 12), 3);
    EXPECT_EQ(Block(base, 2 * 32, 32), Block(base, 0, 0));
    EXPECT_EQ(Block(LevelWidget().displaySurface.get(), 2 * 32, 32), Block(base, 0, 0));
    EXPECT_EQ(Block(base, 3 * 32, 32), neighbour);
    EXPECT_EQ(LevelWidget().transientMode, 1);
}

// Every byte written into the cartridge, by an edit or an undo, repaints what shows it: a map
// cell, every place of a square whose definition changed, or everything for a palette colour.
TEST_F(SquaresTest, WrittenBytesRepaintWhatShowsThem) {
    LevelSpec plan = MapLevel(12);
    plan.map.assign(72, 1);
    plan.map[0] = 3;
    plan.map[5] = 2;
    plan.map[6] = 0;
    Install({{0, plan}});
    S().ShowLevel(0);
    const LevelHeader& h = St().level.header;
    // Looked up at each use: a repaint may give a widget new pictures.
    auto base = [this] { return LevelWidget().baseSurface.get(); };
    auto picker = [this] { return Picker().baseSurface.get(); };
    const auto square1 = Block(base(), 32, 32), square2 = Block(base(), 5 * 32, 0), square3 = Block(base(), 0, 0);

    // A map cell, written straight into the cartridge.
    Rom().WriteByte(h.mapBank, unsigned(h.mapAddress) + 13, 3);
    EXPECT_EQ(Block(base(), 32, 32), square3);
    EXPECT_EQ(Block(LevelWidget().displaySurface.get(), 32, 32), square3);
    EXPECT_EQ(Block(base(), 2 * 32, 32), square1);
    ASSERT_TRUE(S().Undo());
    EXPECT_EQ(Block(base(), 32, 32), square1) << "undo";
    ASSERT_TRUE(S().Redo());
    EXPECT_EQ(Block(base(), 32, 32), square3) << "redo";

    // Square 1's tiles become square 2's: the cells that hold it and its picker square follow.
    for (unsigned i = 0; i < 16; ++i) Rom().WriteByte(h.squaresBank, unsigned(h.squaresAddress) + kSquareBytes + i, 2);
    EXPECT_EQ(Block(base(), 11 * 32, 5 * 32), square2);
    EXPECT_EQ(Block(base(), 2 * 32, 32), square2);
    EXPECT_EQ(Block(base(), 32, 32), square3) << "a cell of another square";
    EXPECT_EQ(Block(picker(), 34, 0), square2);

    // The shared colour: the level's palette, then both widgets.
    Rom().WriteByte(h.paletteBank, unsigned(h.paletteAddress) + 3, 0x30);
    EXPECT_EQ(St().tables.palette[0], 0x30);
    EXPECT_EQ(PixelAt(base(), 6 * 32, 0), NesColor(0x30));
    EXPECT_EQ(PixelAt(picker(), 0, 0), NesColor(0x30));

    // Bytes that show nowhere: past the map, and the palette block's unread first bytes.
    const auto mapPicture = SurfaceBytes(base()), pickerPicture = SurfaceBytes(picker());
    const auto palette = St().tables.palette;
    Rom().WriteByte(h.mapBank, unsigned(h.mapAddress) + 72, 3);
    Rom().WriteByte(h.paletteBank, unsigned(h.paletteAddress) + 2, 0x16);
    EXPECT_EQ(SurfaceBytes(base()), mapPicture);
    EXPECT_EQ(SurfaceBytes(picker()), pickerPicture);
    EXPECT_EQ(St().tables.palette, palette);
}

TEST_F(SquaresTest, PaletteByteGivesEachQuadrantItsSubPalette) {
    Install({{0, MapLevel(12)}});
    S().ShowLevel(0);
    View().DrawSquare("Level", 4, 64, 32);  // palette byte 0xE4
    SDL_Surface* base = LevelWidget().baseSurface.get();
    const struct {
        int x, y, subPalette;
    } quadrants[] = {{0, 0, 0}, {15, 15, 0}, {16, 0, 1}, {31, 15, 1}, {0, 16, 2}, {15, 31, 2}, {16, 16, 3}, {31, 31, 3}};
    for (const auto& q : quadrants) {
        EXPECT_EQ(PixelAt(base, 64 + q.x, 32 + q.y), NesColor(St().tables.palette[4 * q.subPalette + 1]))
            << q.x << "," << q.y;
    }
    // Colour value 0 takes the shared colour, whatever the sub-palette.
    View().DrawSquare("Level", 0, 0, 0);
    EXPECT_EQ(PixelAt(base, 0, 0), NesColor(0x0F));
}

TEST_F(SquaresTest, PickerIsSizedForTheLevelsSquares) {
    const struct {
        int level, height;
    } cases[] = {{0, 338}, {8, 882}, {15, 882}, {16, 200}, {37, 200}, {49, 474}};
    for (const auto& c : cases) {
        St().level.level = c.level;
        View().DrawList();
        EXPECT_EQ(Picker().contentWidth, 338) << c.level;
        EXPECT_EQ(Picker().contentHeight, c.height) << c.level;
    }
}

TEST_F(SquaresTest, PickerShowsOnlyTheOfferedSquares) {
    // Zero palette bytes paint grey, so every offered square is visible on the black content.
    St().level.level = 8;
    View().DrawList();
    SDL_Surface* base = Picker().baseSurface.get();
    EXPECT_NE(PixelAt(base, 7 * 34, 2 * 34), 0u);
    St().level.level = 37;
    View().DrawList();
    base = Picker().baseSurface.get();
    EXPECT_NE(PixelAt(base, 6 * 34 + 31, 2 * 34 + 31), 0u) << "square 26";
    EXPECT_EQ(PixelAt(base, 7 * 34, 2 * 34), 0u) << "square 27 left from the level before";
    EXPECT_EQ(PixelAt(base, 32, 0), 0u) << "gap between squares";
}

TEST_F(SquaresTest, PickerClicksChooseASquareAndWriteIt) {
    Install({{37, MapLevel(12)}});
    S().ShowLevel(37);
    S().MapClick(32, 0);
    struct Case {
        int x, y, selected;  // the selection after the click, which is written into cell (1, 0)
    };
    const Case cases[] = {
        {33, 0, 0},          // the gap right of a square belongs to it
        {34, 0, 1},
        {0, 34, 10},
        {6 * 34, 2 * 34, 26},
        {7 * 34, 2 * 34, 26},  // where square 27 would be: selection kept, written again
        {340, 0, 26},          // right of the tenth column
        {337, 33, 9},
        {-1, 0, 9},
    };
    for (const Case& c : cases) {
        Rom().banks[2][size_t(St().level.header.mapAddress - 0x8000 + 1)] = 0xEE;
        EXPECT_EQ(S().PickerClick(c.x, c.y), 0);
        EXPECT_EQ(St().picker.selected, c.selected) << c.x << "," << c.y;
        EXPECT_EQ(MapByte(1), c.selected) << c.x << "," << c.y;
    }
}

TEST_F(SquaresTest, CursorsAreDashedFramesAroundTheSelections) {
    Install({{0, MapLevel(12)}});
    S().ShowLevel(0);
    S().MapClick(2 * 32, 32);
    St().picker.SetSelected(13);
    Widgets().dashPhase = 8;  // the top edge starts with a painted dash
    const auto levelBase = SurfaceBytes(LevelWidget().baseSurface.get());

    View().DrawCellCursor();
    View().DrawListCursor();
    EXPECT_EQ(DisplayRGBAt(LevelWidget(), 64, 32), 0xFFFF00u);
    EXPECT_EQ(DisplayRGBAt(Picker(), 3 * 34, 34), 0x00C800u);
    EXPECT_EQ(SurfaceBytes(LevelWidget().baseSurface.get()), levelBase) << "cursor must be transient";
}

TEST_F(SquaresTest, CellWriteSurvivesSaveAndReopen) {
    Install({{0, MapLevel(12)}});
    S().ShowLevel(0);
    S().MapClick(5 * 32, 4 * 32);
    S().PickerClick(2 * 34, 0);
    TempDir dir;
    ASSERT_EQ(Rom().SaveCartridge(dir.Path("edited.nes")), 0);

    ResetCore(true);
    S().Open(dir.Path("edited.nes"));
    ASSERT_TRUE(Doc().cart.usable);
    S().MapClick(5 * 32, 4 * 32);
    EXPECT_EQ(St().picker.selected, 2);
    EXPECT_EQ(Block(LevelWidget().baseSurface.get(), 5 * 32, 4 * 32), Block(Picker().baseSurface.get(), 2 * 34, 0));
}

}  // namespace
