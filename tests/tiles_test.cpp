// The tile tables, the palette, the NES colour table and the painting of tiles.
#include <array>
#include <random>
#include <string>
#include <vector>

#include "level/LevelLoader.h"
#include "level/LevelState.h"
#include "level/PatternTables.h"
#include "level/ViewCanvas.h"
#include "level/ScreenLayout.h"
#include "rom/RomImage.h"
#include "tests/support/TestSupport.h"
#include "tools/CartridgeBuilder.h"
#include "widgets/WidgetSet.h"

namespace {

using TileBytes = std::array<uint8_t, 16>;

TileBytes Filled(uint8_t value) {
    TileBytes t;
    t.fill(value);
    return t;
}

// 0xRRGGBB of a NES colour number as the screen shows it: the pixel's bytes are red, green, blue.
uint32_t NesRGB(int colour) {
    uint8_t p[3];
    StorePixel(p, 3, NesColor(colour));
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

class TilesTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Colour numbers with 32 different colours, so every palette entry is told apart.
        for (int i = 0; i < 32; ++i) {
            int colour = i < 12 ? 0x01 + i : i < 24 ? 0x11 + (i - 12) : 0x21 + (i - 24);
            St().tables.SetPaletteEntry(i, colour);
        }
    }
    // A widget in persistent mode, filled with a colour no palette entry has.
    void MakeWidget(const std::string& name, int width, int height) {
        Widgets().CreateWidget(name, 0, width, height, nullptr);
        Widgets().SetPersistentDrawing(name);
        Widgets().FillWidgetRect(name, MapRGB(1, 2, 3), 0, 0, width, height);
    }
    SDL_Surface* Base(const std::string& name) {
        Widget* w = Widgets().Find(name);
        return w ? w->baseSurface.get() : nullptr;
    }
    SDL_Surface* Display(const std::string& name) {
        Widget* w = Widgets().Find(name);
        return w ? w->displaySurface.get() : nullptr;
    }
    // Row strings of pixel values 0-3 against the widget's pixels; '.' is a pixel left unpainted.
    void ExpectTile(const std::string& name, int x, int y, const std::vector<std::string>& rows,
                           int paletteBase) {
        SDL_Surface* s = Base(name);
        ASSERT_NE(s, nullptr);
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                char v = rows[r][c];
                uint32_t expected = v == '.' ? 0x010203 : NesRGB(St().tables.palette[paletteBase + (v - '0')]);
                EXPECT_EQ(RGBAt(s, x + c, y + r), expected) << "row " << r << " column " << c;
            }
        }
    }
};

TEST_F(TilesTest, AllocateTablesSizesAndKeepsBytes) {
    St().tables = PatternTables{};
    St().tables.palette = {7};
    St().tables.sprites.resize(3, Filled(9));
    St().tables.AllocateTables();
    ASSERT_EQ(St().tables.background.size(), 256u);
    ASSERT_EQ(St().tables.sprites.size(), 256u);
    ASSERT_EQ(St().tables.palette.size(), 32u);
    EXPECT_EQ(St().tables.palette[0], 7);
    EXPECT_EQ(St().tables.palette[31], 0);
    EXPECT_EQ(St().tables.sprites[2], Filled(9));
    EXPECT_EQ(St().tables.sprites[3], Filled(0));
    EXPECT_EQ(St().tables.background[255], Filled(0));
}

// Packed tiles k = 0..9 at 0x9000 of bank 7, tile k being sixteen bytes of k + 1.
TEST_F(TilesTest, LoadTilesStoresConsecutiveEntriesOnlyInsideTheTable) {
    for (int k = 0; k < 10; ++k) {
        Rom().banks[7][0x1000 + 2 * k] = 0x0F;
        Rom().banks[7][0x1000 + 2 * k + 1] = uint8_t(k + 1);
    }
    struct Case {
        int table, first, count;
        int storedTable, storedFrom, storedCount;
    };
    const Case cases[] = {
        {Sprites, 19, 4, Sprites, 19, 4},
        {Background, 0, 1, Background, 0, 1},
        {Sprites, 256 + 19, 4, Sprites, 19, 4},     // only the low byte of the first index counts
        {Background, 250, 10, Background, 250, 6},  // the tiles past entry 255 are dropped
        {Background, -1, 3, Background, 255, 1},
        {Sprites, 19, 0, Sprites, 0, 0},
        {Sprites, 19, -5, Sprites, 0, 0},
        {2, 0, 4, Sprites, 0, 0},  // no such table
        {-1, 0, 4, Sprites, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "table " << c.table << " first " << c.first << " count " << c.count);
        St().tables.background.assign(256, Filled(0xCC));
        St().tables.sprites.assign(256, Filled(0xCC));
        St().tables.LoadTiles(Rom(), 7, c.table, 0x9000, c.first, c.count);
        ASSERT_EQ(St().tables.background.size(), 256u);
        ASSERT_EQ(St().tables.sprites.size(), 256u);
        for (int table : {Background, Sprites}) {
            const auto& tiles = table == Sprites ? St().tables.sprites : St().tables.background;
            for (int i = 0; i < 256; ++i) {
                int k = i - c.storedFrom;
                bool stored = table == c.storedTable && k >= 0 && k < c.storedCount;
                ASSERT_EQ(tiles[i], Filled(stored ? uint8_t(k + 1) : 0xCC)) << "table " << table << " entry " << i;
            }
        }
    }
}

TEST_F(TilesTest, SetPaletteEntryStoresTheLowByteOfIndexesInRange) {
    auto before = St().tables.palette;
    for (int index : {-1, 32, 1000}) St().tables.SetPaletteEntry(index, 0x2A);
    EXPECT_EQ(St().tables.palette, before);
    St().tables.SetPaletteEntry(31, 0x1FF);
    EXPECT_EQ(St().tables.palette[31], 0xFF);
    EXPECT_EQ(St().tables.palette.size(), 32u);
}

TEST_F(TilesTest, NesColorTable) {
    struct Case {
        int colour;
        uint32_t rgb;
    };
    const Case cases[] = {
        {0x00, 0x808080}, {0x0D, 0x000000}, {0x0E, 0x050505}, {0x16, 0xFF2200}, {0x1F, 0x090909},
        {0x20, 0xFFFFFF}, {0x2C, 0x05FBFF}, {0x30, 0xFFFFFF}, {0x31, 0xA6FCFF}, {0x3F, 0x111111},
    };
    for (const Case& c : cases) EXPECT_EQ(NesRGB(c.colour), c.rgb) << std::hex << c.colour;
    EXPECT_EQ(NesColor(0x16), MapRGB(255, 34, 0));
    EXPECT_EQ(NesColor(0x16), SDL_MapRGB(Screen()->format, 255, 34, 0));
}

TEST_F(TilesTest, NesColorBeyond63UsesTheLowSixBits) {
    for (int colour : {64, 0x56, 0x8D, 0xFF, 255 + 0x16, -1, -64}) {
        EXPECT_EQ(NesColor(colour), NesColor(colour & 0x3F)) << colour;
    }
}

TEST_F(TilesTest, PlotTileDecodesBothPlanesThroughTheSubPalette) {
    MakeWidget("Tiles", 40, 24);
    TileBytes t{};
    for (int r = 0; r < 7; ++r) {
        t[r] = 0x55;
        t[r + 8] = 0x33;
    }
    t[7] = 0xF0;
    t[15] = 0x0F;
    St().tables.background[0x21] = t;
    St().tables.sprites[0x21] = t;
    PlotTile(St().tables, Background, 0x21, 2, Widgets(), "Tiles", 3, 5);
    PlotTile(St().tables, Sprites, 0x21, 3, Widgets(), "Tiles", 20, 5);
    const std::vector<std::string> rows(7, "01230123");
    std::vector<std::string> background = rows, sprite(7, ".123.123");
    background.push_back("11112222");
    sprite.push_back("11112222");
    ExpectTile("Tiles", 3, 5, background, 8);
    ExpectTile("Tiles", 20, 5, sprite, 16 + 12);
    // Nothing beside or below the tile.
    EXPECT_EQ(RGBAt(Base("Tiles"), 2, 5), 0x010203u);
    EXPECT_EQ(RGBAt(Base("Tiles"), 11, 5), 0x010203u);
    EXPECT_EQ(RGBAt(Base("Tiles"), 3, 13), 0x010203u);
}

TEST_F(TilesTest, PlotTileSingleBitCases) {
    struct Case {
        int table, paletteNumber;
        uint8_t byte0, byte8;
        std::vector<std::string> rows;
        int paletteBase;
    };
    const std::vector<std::string> zeros(8, "00000000"), clear(8, "........");
    std::vector<std::string> corner = zeros, right = zeros;
    corner[0] = "30000000";
    right[0] = "00000001";
    const Case cases[] = {
        {Background, 2, 0x00, 0x00, zeros, 8},
        {Sprites, 2, 0x00, 0x00, clear, 24},
        {Background, 1, 0x80, 0x80, corner, 4},
        {Background, 0, 0x01, 0x00, right, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        std::string name = "Tiles" + std::to_string(n++);
        MakeWidget(name, 8, 8);
        TileBytes t{};
        t[0] = c.byte0;
        t[8] = c.byte8;
        (c.table == Sprites ? St().tables.sprites : St().tables.background)[7] = t;
        PlotTile(St().tables, c.table, 7, c.paletteNumber, Widgets(), name, 0, 0);
        ExpectTile(name, 0, 0, c.rows, c.paletteBase);
    }
}

TEST_F(TilesTest, PlotTileKeepsOutOfRangeArgumentsInsideTheTables) {
    MakeWidget("Expected", 8, 8);
    ASSERT_NE(Base("Expected"), nullptr);
    std::mt19937 random(7);
    for (auto& tile : St().tables.background) {
        for (auto& b : tile) b = uint8_t(random());
    }
    PlotTile(St().tables, Background, 5, 1, Widgets(), "Expected", 0, 0);
    struct Case {
        int table, tile, paletteNumber;
    };
    for (const Case& c : {Case{Background, 256 + 5, 1}, Case{Background, -256 + 5, 5}, Case{7, 5, -3}}) {
        SCOPED_TRACE(testing::Message() << c.table << " " << c.tile << " " << c.paletteNumber);
        std::string name = "Tile" + std::to_string(c.table) + "_" + std::to_string(c.tile);
        MakeWidget(name, 8, 8);
        ASSERT_NE(Base(name), nullptr);
        PlotTile(St().tables, c.table, c.tile, c.paletteNumber, Widgets(), name, 0, 0);
        EXPECT_EQ(SurfaceBytes(Base(name)), SurfaceBytes(Base("Expected")));
    }
    PlotTile(St().tables, Background, 5, 1, Widgets(), "NoSuchWidget", 0, 0);  // nothing to paint into
}

// The fast path against one FillWidgetRect per painted pixel, in both drawing modes, with tiles
// that hang over every edge of the content or lie far outside it, while tiles and colours change.
TEST_F(TilesTest, PlotTileMatchesPixelByPixelPainting) {
    std::mt19937 random(42);
    for (auto* table : {&St().tables.background, &St().tables.sprites}) {
        for (auto& tile : *table) {
            for (auto& b : tile) b = uint8_t(random());
        }
    }
    for (int i = 0; i < 32; ++i) St().tables.SetPaletteEntry(i, int(random() % 64));
    MakeWidget("Fast", 37, 29);
    MakeWidget("Slow", 37, 29);
    ASSERT_NE(Base("Fast"), nullptr);
    ASSERT_NE(Base("Slow"), nullptr);
    // The batch path paints one picture, starting a new batch only when the tables change.
    SurfacePtr batched = CreateSurfaceLike(37, 29);
    ASSERT_NE(batched, nullptr);
    FillSurfaceRect(batched.get(), MapRGB(1, 2, 3), 0, 0, 37, 29);
    St().tables.BeginBatch();
    for (bool transient : {false, true}) {
        for (const char* name : {"Fast", "Slow"}) {
            if (transient) {
                Widgets().SetTransientDrawing(name);
            } else {
                Widgets().SetPersistentDrawing(name);
            }
        }
        // Positions beyond 16 bits must not wrap into the content.
        const int far[] = {65535 - 7, 65535, 65536 + 3, -65536 + 5, 32767 - 3};
        for (int i = 0; i < 400; ++i) {
            int table = int(random() % 3), tile = int(random() % 300), palette = int(random() % 5);
            // A tile or colour changed since it was last drawn must never show as it was.
            auto& tiles = table == Sprites ? St().tables.sprites : St().tables.background;
            if (i % 5 == 0) tiles[size_t(tile & 0xFF)][random() % 16] ^= uint8_t(1 + random() % 255);
            const int paletteBase = (table == Sprites ? 16 : 0) + 4 * (palette & 3);
            if (i % 7 == 0) St().tables.SetPaletteEntry(paletteBase + int(random() % 4), int(random() % 64));
            if (i % 5 == 0 || i % 7 == 0) St().tables.BeginBatch();
            int x = int(random() % 51) - 10, y = int(random() % 43) - 10;
            if (i % 17 == 0) x = far[random() % 5];
            if (i % 19 == 0) y = far[random() % 5];
            PlotTile(St().tables, table, tile, palette, Widgets(), "Fast", x, y);
            PlotTileByPixels(St().tables, table, tile, palette, Widgets(), "Slow", x, y);
            if (!transient) {
                const PatternTables::DrawnTile* drawn = St().tables.BatchTile(table, tile, palette);
                ASSERT_NE(drawn, nullptr);
                TileRowWriter(batched.get()).Put(drawn->rows, drawn->mask, x, y);
            }
        }
        SCOPED_TRACE(transient ? "transient" : "persistent");
        if (!transient) {
            EXPECT_EQ(SurfaceBytes(batched.get()), SurfaceBytes(Base("Slow")));
        }
        EXPECT_EQ(SurfaceBytes(Base("Fast")), SurfaceBytes(Base("Slow")));
        EXPECT_EQ(SurfaceBytes(Display("Fast")), SurfaceBytes(Display("Slow")));
        Widgets().Compose(St().pointer);  // transient pixels are taken back from the same area in both
        EXPECT_EQ(SurfaceBytes(Display("Fast")), SurfaceBytes(Display("Slow")));
    }
}

TEST_F(TilesTest, BatchTileNeedsSizedTables) {
    St().tables = PatternTables{};
    St().tables.BeginBatch();
    EXPECT_EQ(St().tables.BatchTile(Background, 0, 0), nullptr);
    St().tables.AllocateTables();
    St().tables.BeginBatch();
    EXPECT_NE(St().tables.BatchTile(Background, 0, 0), nullptr);
}

// Whole level loads against a reference that clears each widget and paints every tile of every
// square pixel by pixel: both pictures of the map and the picker equal it byte for byte, before
// and after a composition, whatever was shown before (wider or narrower maps, larger or smaller
// pickers), whatever was drawn there and whatever transient drawing still waited for its restore.
class LevelPicturesTest : public CoreTest {
protected:
    static LevelSpec RandomLevel(std::mt19937& random, int width) {
        LevelSpec plan;
        plan.width = uint8_t(width);
        plan.name = {0x41, 0xFF};
        for (auto& colour : plan.palette) colour = uint8_t(random() % 64);
        TileLoad load{3, 0, {}};
        for (int t = 0; t < 96; ++t) {
            Tile tile;
            for (auto& b : tile) b = uint8_t(random());
            load.tiles.push_back(tile);
        }
        plan.tiles = {load};
        // Cells past the defined squares read whatever bytes follow the definitions.
        for (int s = 0; s < 70; ++s) {
            SquareDef def;
            for (auto& b : def) b = uint8_t(random());
            plan.squares.push_back(def);
        }
        // Half the cells repeat the one before, so rows hold runs of one square, some across a row's end.
        for (int i = 0; i < width * 6; ++i) {
            plan.map.push_back(!plan.map.empty() && random() % 2 ? plan.map.back() : uint8_t(random() % 90));
        }
        plan.objects = {{1, 0, {}}};
        return plan;
    }

    struct Placed {
        int square, x, y;
    };

    // The picture of clearing a width x height widget and painting these squares pixel by pixel.
    std::vector<uint8_t> Reference(int width, int height, const std::vector<Placed>& squares) {
        Widgets().CreateWidget("Reference", 0, width, height, nullptr);
        Widgets().SetPersistentDrawing("Reference");
        const int bank = St().level.header.squaresBank;
        for (const Placed& p : squares) {
            const unsigned definition = unsigned(St().level.header.squaresAddress) + 17u * unsigned(p.square);
            const int paletteByte = Rom().ReadByte(bank, definition + 16);
            for (int i = 0; i < 16; ++i) {
                const int r = i / 4, c = i % 4;
                PlotTileByPixels(St().tables, Background, Rom().ReadByte(bank, definition + unsigned(i)),
                                              (paletteByte >> (2 * (c / 2) + 4 * (r / 2))) & 3, Widgets(),
                                              "Reference", p.x + 8 * c, p.y + 8 * r);
            }
        }
        std::vector<uint8_t> bytes = SurfaceBytes(Widgets().Find("Reference")->baseSurface.get());
        Widgets().widgets.pop_back();
        return bytes;
    }

    // The bytes of a rectangle of a surface, row by row.
    static std::vector<uint8_t> Area(SDL_Surface* s, int x, int y, int width, int height) {
        std::vector<uint8_t> bytes;
        const auto* p = static_cast<const uint8_t*>(s->pixels);
        for (int j = y; j < y + height; ++j) bytes.insert(bytes.end(), p + j * s->pitch + 3 * x, p + j * s->pitch + 3 * (x + width));
        return bytes;
    }
    static std::vector<uint8_t> Area(const std::vector<uint8_t>& picture, int pictureWidth, int x, int y, int width,
                                     int height) {
        std::vector<uint8_t> bytes;
        for (int j = y; j < y + height; ++j) {
            auto row = picture.begin() + 3 * (j * pictureWidth + x);
            bytes.insert(bytes.end(), row, row + 3 * width);
        }
        return bytes;
    }
};

TEST_F(LevelPicturesTest, LoadsMatchPixelByPixelPainting) {
    std::mt19937 random(5);
    // Level numbers chosen for their pickers: 100, 100, 252, 27, 132, 2 and 161 squares; levels 0
    // and 1 are equally wide, so the map keeps its pictures' size.
    const std::pair<int, int> levels[] = {{0, 40}, {1, 40}, {8, 255}, {37, 5}, {49, 12}, {16, 11}, {20, 1}};
    std::vector<std::pair<int, LevelSpec>> plans;
    for (auto [n, width] : levels) plans.push_back({n, RandomLevel(random, width)});
    Install(plans);
    for (int n : {0, 8, 37, 8, 49, 16, 0, 1, 20, 49, 0}) {
        SCOPED_TRACE(testing::Message() << "level " << n);
        // Lasting drawing over the squares' gaps, and transient drawing from the level before
        // that no composition has taken back yet.
        for (const char* name : {"Level", "SquaresList"}) {
            Widgets().SetPersistentDrawing(name);
            Widgets().FillWidgetRect(name, MapRGB(7, 7, 7), 0, 5 + int(random() % 80), 9000, 30);
            Widgets().SetTransientDrawing(name);
        }
        View().DrawCellCursor();
        View().DrawListCursor();
        Widgets().FillWidgetRect("Level", MapRGB(9, 9, 9), 3, 3, 500, 100);
        Widgets().FillWidgetRect("SquaresList", MapRGB(9, 9, 9), 30, 3, 100, 500);
        Widgets().SetScrollY("SquaresList", int(random() % 80));
        S().ShowLevel(n);
        ASSERT_TRUE(S().Usable());
        ASSERT_EQ(S().Level(), n);

        const int mapWidth = std::max(32 * St().level.header.width, kMapViewWidth);
        std::vector<Placed> cells;
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < St().level.header.width; ++x) {
                const unsigned cell = unsigned(St().level.header.mapAddress + x + y * St().level.header.width);
                cells.push_back({Rom().ReadByte(St().level.header.mapBank, cell), 32 * x, 32 * y});
            }
        }
        const std::vector<uint8_t> map = Reference(mapWidth, kMapPixelHeight, cells);
        const int last = SquaresList::MaxSquareIndex(n);
        const int pickerHeight = std::max(34 * (last / 10) + 32, kPickerViewHeight);
        std::vector<Placed> offered;
        for (int s = 0; s <= last; ++s) offered.push_back({s, 34 * (s % 10), 34 * (s / 10)});
        const std::vector<uint8_t> picker = Reference(kPickerWidth, pickerHeight, offered);

        Widget& level = *Widgets().Find("Level");
        Widget& list = *Widgets().Find("SquaresList");
        ASSERT_EQ(level.baseSurface->w, mapWidth);
        ASSERT_EQ(level.baseSurface->h, kMapPixelHeight);
        ASSERT_EQ(list.baseSurface->h, pickerHeight);
        EXPECT_EQ(level.activeSurface, level.displaySurface.get());
        EXPECT_EQ(list.activeSurface, list.displaySurface.get());
        EXPECT_TRUE(SurfaceBytes(level.baseSurface.get()) == map);
        EXPECT_TRUE(DisplayBytes(level) == map);
        EXPECT_TRUE(SurfaceBytes(list.baseSurface.get()) == picker);
        EXPECT_TRUE(DisplayBytes(list) == picker);

        Widgets().Compose(St().pointer);
        EXPECT_TRUE(DisplayBytes(level) == map);
        EXPECT_TRUE(DisplayBytes(list) == picker);
        EXPECT_TRUE(Area(Screen(), kMapViewX, kMapViewY, kMapViewWidth, kMapPixelHeight) ==
                    Area(map, mapWidth, 0, 0, kMapViewWidth, kMapPixelHeight));
        const int shownRows = std::min(kPickerViewHeight, pickerHeight - list.scrollY);
        EXPECT_TRUE(Area(Screen(), kPickerX, kPickerY, kPickerWidth, shownRows) ==
                    Area(picker, kPickerWidth, 0, list.scrollY, kPickerWidth, shownRows));
    }
}

// A load that damaged data stops (here a tile list one entry too long) stops before the map and
// the picker are touched: both keep their pictures and sizes, whether the level was to be shown
// or only loaded.
TEST_F(LevelPicturesTest, LoadStoppedByDamagedDataLeavesThePictures) {
    std::mt19937 random(6);
    LevelSpec broken = RandomLevel(random, 3);
    broken.tiles.assign(53, TileLoad{3, 0, {UniformTile(1)}});
    Install({{0, RandomLevel(random, 30)}, {1, broken}});
    S().ShowLevel(0);
    ASSERT_TRUE(S().Usable());
    Widget& level = *Widgets().Find("Level");
    Widget& list = *Widgets().Find("SquaresList");
    auto pictures = [&] {
        return std::vector{SurfaceBytes(level.baseSurface.get()), DisplayBytes(level),
                           SurfaceBytes(list.baseSurface.get()), DisplayBytes(list)};
    };
    const auto before = pictures();
    S().ShowLevel(1);
    EXPECT_FALSE(S().Usable());
    EXPECT_EQ(recordedMessages.size(), 1u);
    EXPECT_TRUE(pictures() == before);
    EXPECT_EQ(level.contentWidth, 30 * 32);

    S().ClearDamage();
    EXPECT_FALSE(S().LoadLevel(1));
    EXPECT_EQ(recordedMessages.size(), 2u);
    EXPECT_TRUE(pictures() == before);
}

}  // namespace
