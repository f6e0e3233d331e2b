// Level pictures: the editor's own drawing, cropped to the map, and their PNG files.
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "editor/Editor.h"
#include "level/LevelState.h"
#include "rom/Cartridge.h"
#include "tests/support/TestSupport.h"
#include "tools/CartridgeBuilder.h"
#include "tools/LevelPicture.h"
#include "widgets/WidgetSet.h"

namespace {

std::vector<ObjectSpec> AllKindsOfObjects() {
    return {
        {12, 0, {40, 0, 60}},                // crystal
        {3, 1, {70, 0, 150}},                // cherry
        {2, 2, {110, 0, 40}},                // apple
        {5, 3, {150, 0, 20, 120, 0}},        // drop and its range
        {0, 4, {180, 0, 30, 160}},           // spider and its range
        {6, 5, {200, 0, 44, 1, 100}},        // ant and its range
        {8, 6, {240, 0, 104, 1, 20, 90, 0}}, // bird and its rectangle
        {1, 0, {}},                          // a code without kind: not drawn
    };
}

class ExportTest : public CoreTest {
protected:
    // Puts the cartridge into a fresh session, as a file read but not yet shown.
    void Open(const CartridgeBuilder& builder) {
        ResetCore(true);
        builder.LoadInto(Doc().cart);
    }

    static LevelPicture Render(const CartridgeBuilder& builder, int n, bool objects) {
        LevelPainter painter(builder.Banks());
        LevelPicture picture;
        EXPECT_EQ(painter.Render(n, objects, picture), RenderStatus::Rendered);
        return picture;
    }

    // What the editor shows of each level as a user reaches it: the file opened (level 0
    // shown), then the Right key level by level, with a redraw cycle after each; level 16, which
    // the keys skip, shown after level 15. An empty view: n's own load or objects met damage.
    struct KeysView {
        LevelPicture bare, withObjects;
        bool usable = false;
    };
    std::vector<KeysView> KeysViews(const CartridgeBuilder& builder) {
        std::vector<KeysView> views(kCartridgeLevels);
        auto look = [this](KeysView& view) {
            view.usable = S().Usable();
            if (!view.usable) return;
            view.bare = MapWidgetPicture(false);
            view.withObjects = MapWidgetPicture(true);
            view.usable = S().Usable();
            Widgets().Compose(St().pointer);  // the cycle's end: transient drawing is gone
        };
        // Right from 0 to 49, then a second run to 15 and on to 16.
        for (int detour : {-1, 16}) {
            Open(builder);
            S().ShowLevel(0);
            for (;;) {
                if (detour < 0) look(views[size_t(S().Level())]);
                const int next = NextLevel(S().Level(), +1);
                if (detour >= 0 && next > detour) {
                    S().ClearDamage();
                    S().ShowLevel(detour);
                    look(views[size_t(detour)]);
                    break;
                }
                if (next < 0) break;
                S().ClearDamage();  // so that each level's view shows its own damage only
                S().StepLevel(+1);
            }
        }
        return views;
    }

    // The map widget's picture, cropped to the map: with objects the display window after one
    // cycle's object drawing in a view that holds the whole content, without them the base.
    LevelPicture MapWidgetPicture(bool objects) {
        Widget* level = Widgets().Find("Level");
        if (objects) {
            level->scrollX = level->scrollY = 0;
            level->viewWidth = level->contentWidth;
            level->viewHeight = level->contentHeight;
            S().DrawObjects();
            level = Widgets().Find("Level");
            EXPECT_TRUE(level->SyncWindow());
        }
        SDL_Surface* surface = objects ? level->displaySurface.get() : level->baseSurface.get();
        LevelPicture picture;
        picture.width = St().level.header.width * 32;
        picture.height = 192;
        const auto* pixels = static_cast<const uint8_t*>(surface->pixels);
        for (int y = 0; y < picture.height; ++y) {
            const uint8_t* row = pixels + y * surface->pitch;
            picture.pixels.insert(picture.pixels.end(), row, row + picture.width * 3);
        }
        return picture;
    }
};

TEST_F(ExportTest, PicturesAreTheEditorsOwnContentCroppedToTheMap) {
    struct Case {
        const char* name;
        int width;
        std::vector<ObjectSpec> objects;
    };
    // A narrow map sits in content widened to the 380-pixel view; the crystal at x 300 lies
    // in that widening, outside the map, and must not reach the picture.
    const Case cases[] = {
        {"twelve squares, every kind of object", 12, AllKindsOfObjects()},
        {"five squares, an object beside the map", 5, {{12, 0, {44, 1, 60}}, {12, 1, {20, 0, 60}}}},
        {"forty squares", 40, AllKindsOfObjects()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CartridgeBuilder builder = SmallCartridge(c.width, c.objects);
        ASSERT_TRUE(builder.error.empty()) << builder.error;
        for (bool objects : {true, false}) {
            SCOPED_TRACE(objects ? "with objects" : "without objects");
            const LevelPicture picture = Render(builder, 0, objects);
            EXPECT_EQ(picture.width, c.width * 32);
            EXPECT_EQ(picture.height, 192);
            Open(builder);
            S().ShowLevel(0);
            EXPECT_TRUE(picture.Rgb() == MapWidgetPicture(objects).Rgb());
        }
        EXPECT_FALSE(Render(builder, 0, true).Rgb() == Render(builder, 0, false).Rgb()) << "no object was drawn";
    }
}

TEST_F(ExportTest, APictureDoesNotDependOnThePicturesDrawnBeforeIt) {
    // The painter keeps the map widget from picture to picture. The widest demo level (20), the
    // narrowest (8), the second widest (29), narrower and wider ones, two of the same width (2
    // and 6), then 20 and 8 again, each against the picture a painter of its own draws.
    const CartridgeBuilder demo = DemoCartridge();
    ASSERT_TRUE(demo.error.empty()) << demo.error;
    const int order[] = {20, 8, 29, 0, 3, 2, 6, 20, 8};
    for (bool objects : {true, false}) {
        SCOPED_TRACE(objects ? "with objects" : "without objects");
        std::map<int, LevelPicture> alone;
        for (int n : order) alone[n] = Render(demo, n, objects);
        LevelPainter painter(demo.Banks());
        for (int n : order) {
            SCOPED_TRACE(n);
            LevelPicture picture;
            ASSERT_EQ(painter.Render(n, objects, picture), RenderStatus::Rendered);
            EXPECT_EQ(picture.width, alone[n].width);
            EXPECT_TRUE(picture.Rgb() == alone[n].Rgb());
        }
    }
}

TEST_F(ExportTest, PicturesMadeWithoutAScreenAreThoseTheEditorShows) {
    // tamlo-export's painters have no screen: the level's name and the cleared screen, which
    // each showing draws there, never reach a picture. The editor here has one.
    const CartridgeBuilder demo = DemoCartridge();
    ASSERT_TRUE(demo.error.empty()) << demo.error;
    const std::vector<KeysView> keys = KeysViews(demo);
    ASSERT_NE(Screen(), nullptr);
    LevelPainter screenless(demo.Banks());
    for (int n : {0, 8, 20, 29}) {
        SCOPED_TRACE(n);
        for (bool objects : {true, false}) {
            LevelPicture picture;
            ASSERT_EQ(screenless.Render(n, objects, picture), RenderStatus::Rendered);
            EXPECT_TRUE(picture.Rgb() == (objects ? keys[size_t(n)].withObjects : keys[size_t(n)].bare).Rgb());
        }
    }
}

TEST_F(ExportTest, PaintersOnTwoThreadsDrawWhatEachDrawsAlone) {
    // Two cartridges at once, each painter with its own session: the demo, and a small one whose
    // objects and map differ. Each thread draws its levels while the other draws.
    const CartridgeBuilder demo = DemoCartridge();
    const CartridgeBuilder small = SmallCartridge(40, AllKindsOfObjects());
    ASSERT_TRUE(demo.error.empty() && small.error.empty()) << demo.error << small.error;
    struct Job {
        const CartridgeBuilder* cartridge;
        std::vector<int> levels;
        std::vector<LevelPicture> pictures;
    };
    std::vector<int> all;
    for (int n = 0; n < 50; ++n) all.push_back(n);
    Job jobs[] = {{&demo, all, {}}, {&small, {0, 0, 0, 0, 0, 0, 0, 0}, {}}};
    auto draw = [](Job& job) {
        LevelPainter painter(job.cartridge->Banks());
        for (int n : job.levels) {
            LevelPicture& picture = job.pictures.emplace_back();
            if (painter.Render(n, true, picture) != RenderStatus::Rendered) picture = LevelPicture{};
        }
    };
    std::thread other([&] {
        draw(jobs[1]);
        ReleaseSdlThreadState();
    });
    draw(jobs[0]);
    other.join();
    for (const Job& job : jobs) {
        LevelPainter alone(job.cartridge->Banks());
        for (size_t i = 0; i < job.levels.size(); ++i) {
            SCOPED_TRACE(job.levels[i]);
            LevelPicture picture;
            if (alone.Render(job.levels[i], true, picture) != RenderStatus::Rendered) picture = LevelPicture{};
            EXPECT_EQ(picture.width, job.pictures[i].width);
            EXPECT_TRUE(picture.Rgb() == job.pictures[i].Rgb());
        }
    }
}

// Levels whose background tiles come partly or wholly from the levels before them. Every level
// shows tiles 0-3 (SmallLevel's squares); "solid v" is a tile all in colour value v.
//   0  loads 0-3: solid 1 2 3 0          1  loads 2-3: solid 0 1
//   2  empty list                        3  damaged name, would load 0: solid 3
//   4  empty list                        5  53 entries: 0-50 load 1 (solid 3), 51 loads 2
//                                           (solid 3), 52 loads 0 (solid 2): too long, damaged
//   6  empty list                        7-14 never added (damaged)
//   15 loads 0: solid 0                  16 loads 1: solid 0
//   17 empty list                        18 empty list
//   19-49 never added
class TileHistoryTest : public ExportTest {
protected:
    static TileLoad Solid(int first, std::vector<int> values) {
        TileLoad load{3, uint8_t(first), {}};
        for (int v : values) load.tiles.push_back(UniformTile(v));
        return load;
    }
    static LevelSpec Level(std::vector<TileLoad> tiles) {
        LevelSpec level = SmallLevel(12);
        level.tiles = std::move(tiles);
        level.objects = {{12, 0, {}}};  // a crystal, drawn from the fixed sprite tiles
        return level;
    }
    // Every level's crystal uses the record the first level gives it.
    static bool Build(CartridgeBuilder& builder, std::vector<std::pair<int, LevelSpec>> levels) {
        levels.front().second.objects[0].record = {40, 0, 60};
        for (const auto& [n, level] : levels) {
            if (!builder.AddLevel(n, level)) return false;
        }
        std::vector<Tile> sprites;
        for (int i = 0; i < 23; ++i) sprites.push_back(UniformTile(1 + i % 3));
        return builder.AddSpriteTiles(sprites) && builder.Finish();
    }

    void SetUp() override {
        ExportTest::SetUp();
        LevelSpec badName = Level({Solid(0, {3})});
        badName.name.assign(60, 0x41);
        badName.name.push_back(0xFF);
        std::vector<TileLoad> tooLong(51, Solid(1, {3}));
        tooLong.push_back(Solid(2, {3}));
        tooLong.push_back(Solid(0, {2}));
        ASSERT_TRUE(Build(history_, {{0, Level({Solid(0, {1, 2, 3, 0})})},
                                     {1, Level({Solid(2, {0, 1})})},
                                     {2, Level({})},
                                     {3, badName},
                                     {4, Level({})},
                                     {5, Level(tooLong)},
                                     {6, Level({})},
                                     {15, Level({Solid(0, {0})})},
                                     {16, Level({Solid(1, {0})})},
                                     {17, Level({})},
                                     {18, Level({})}}))
            << history_.error;
    }

    CartridgeBuilder history_;
};

TEST_F(TileHistoryTest, EveryLevelIsDrawnAsTheKeysReachIt) {
    const std::vector<KeysView> keys = KeysViews(history_);
    for (bool objects : {false, true}) {
        SCOPED_TRACE(objects ? "with objects" : "without objects");
        const std::vector<int> drawable = {0, 1, 2, 4, 6, 15, 16, 17, 18};
        for (int n = 0; n < kCartridgeLevels; ++n) {
            const bool expected = std::find(drawable.begin(), drawable.end(), n) != drawable.end();
            EXPECT_EQ(keys[size_t(n)].usable, expected) << "level " << n << " of the model";
        }

        // Whatever the order and the choice of levels, each picture is the keys' view.
        std::vector<int> ascending(kCartridgeLevels);
        for (int n = 0; n < kCartridgeLevels; ++n) ascending[size_t(n)] = n;
        const std::vector<int> descending(ascending.rend() - 19, ascending.rend());  // 18 to 0
        const std::vector<std::pair<const char*, std::vector<int>>> orders = {
            {"ascending", ascending}, {"descending", descending}, {"jumping", {17, 2, 16, 18, 6, 0, 15, 4, 1}}};
        for (const auto& [name, order] : orders) {
            SCOPED_TRACE(name);
            LevelPainter painter(history_.Banks());
            for (int n : order) {
                SCOPED_TRACE(n);
                LevelPicture picture;
                const RenderStatus status = painter.Render(n, objects, picture);
                const KeysView& view = keys[size_t(n)];
                EXPECT_EQ(status, view.usable ? RenderStatus::Rendered : RenderStatus::Damaged);
                if (status == RenderStatus::Rendered) {
                    EXPECT_TRUE(picture.Rgb() == (objects ? view.withObjects : view.bare).Rgb());
                }
            }
        }
    }
}

TEST_F(TileHistoryTest, AnEmptyTileListShowsTheTilesTheLevelsBeforeLeft) {
    // The same level with the tiles listed outright that the history should have left in 0-3.
    const std::pair<int, std::vector<int>> cases[] = {
        {2, {1, 2, 0, 1}},   // 0's tiles, 2-3 replaced by 1's
        {4, {1, 2, 0, 1}},   // the damaged level 3 stopped before its tile list
        {6, {1, 3, 3, 1}},   // the too-long list of 5 loaded 52 entries, not the 53rd
        {17, {0, 3, 3, 1}},  // 15's tile 0; the skipped 16 left nothing
        {16, {0, 0, 3, 1}},  // drawn after 15, with its own tile 1
        {18, {0, 3, 3, 1}},  // drawn after 16 here, yet 16 is never on the keys' way
    };
    LevelPainter painter(history_.Banks());
    for (const auto& [n, solids] : cases) {
        SCOPED_TRACE(n);
        LevelPicture picture;
        ASSERT_EQ(painter.Render(n, false, picture), RenderStatus::Rendered);
        CartridgeBuilder outright;
        ASSERT_TRUE(Build(outright, {{0, Level({Solid(0, solids)})}})) << outright.error;
        const LevelPicture expected = Render(outright, 0, false);
        EXPECT_TRUE(picture.Rgb() == expected.Rgb());
    }
}

TEST_F(ExportTest, LevelsThatCannotBePicturedGiveNoPicture) {
    LevelSpec badName;
    badName.width = 12;
    badName.name.assign(60, 0x41);  // a line of 60 letters: the editor calls the file damaged
    badName.name.push_back(0xFF);
    badName.objects = {{1, 0, {}}};
    LevelSpec noMap = badName;
    noMap.width = 0;
    noMap.name = {0x41, 0xFF};
    CartridgeBuilder builder;
    ASSERT_TRUE(builder.AddLevel(0, badName)) << builder.error;
    ASSERT_TRUE(builder.AddLevel(1, noMap)) << builder.error;
    ASSERT_TRUE(builder.Finish()) << builder.error;

    // Level 2 was never added: its header pointer is 0 and its name runs through zero bytes.
    const std::pair<int, RenderStatus> cases[] = {
        {0, RenderStatus::Damaged}, {1, RenderStatus::NoMap}, {2, RenderStatus::Damaged}};
    for (const auto& [level, status] : cases) {
        SCOPED_TRACE(level);
        LevelPainter painter(builder.Banks());
        LevelPicture picture;
        picture.width = 7;
        EXPECT_EQ(painter.Render(level, true, picture), status);
        EXPECT_EQ(picture.width, 7) << "the picture was changed";
    }

    // An object run that never ends is damage only when the objects are drawn.
    std::vector<ObjectSpec> endless(40, ObjectSpec{12, 0, {}});
    endless[0].record = {40, 0, 60};
    const CartridgeBuilder crowded = SmallCartridge(12, endless);
    ASSERT_TRUE(crowded.error.empty()) << crowded.error;
    LevelPainter painter(crowded.Banks());
    LevelPicture picture;
    EXPECT_EQ(painter.Render(0, true, picture), RenderStatus::Damaged);
    EXPECT_EQ(painter.Render(0, false, picture), RenderStatus::Rendered);
}

// A PNG file read back: its colour type and its pixels as RGB.
struct DecodedPng {
    int colourType = -1;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

DecodedPng ReadPng(const std::string& path) {
    DecodedPng decoded;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << image.message;
        return decoded;
    }
    decoded.width = int(image.width);
    decoded.height = int(image.height);
    image.format = PNG_FORMAT_RGB;
    decoded.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, decoded.rgb.data(), 0, nullptr)) ADD_FAILURE() << image.message;
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    if (bytes.size() > 25) decoded.colourType = bytes[25];  // IHDR: signature 8, length and type 8, then 9 bytes
    return decoded;
}

// The picture's pixels with each pixel made a scale x scale square, computed plainly.
std::vector<uint8_t> Scaled(const LevelPicture& picture, int scale) {
    const std::vector<uint8_t> rgb = picture.Rgb();
    std::vector<uint8_t> scaled;
    for (int y = 0; y < picture.height * scale; ++y) {
        for (int x = 0; x < picture.width * scale; ++x) {
            const uint8_t* p = &rgb[size_t((y / scale) * picture.width + x / scale) * 3];
            scaled.insert(scaled.end(), p, p + 3);
        }
    }
    return scaled;
}

// A width x height RGB picture in runs of `run` pixels; the run holding pixel i has colour
// number (i / run * 7 + i / width) % colours, spread over all channels.
LevelPicture Pattern(int width, int height, int colours, int run = 1) {
    LevelPicture picture;
    picture.width = width;
    picture.height = height;
    for (int i = 0; i < width * height; ++i) {
        const int c = (i / run * 7 + i / width) % colours;
        picture.pixels.insert(picture.pixels.end(), {uint8_t(c * 37), uint8_t(c), uint8_t(255 - c / 3)});
    }
    return picture;
}

// The same picture as palette entries, colours numbered from the last.
LevelPicture Paletted(const LevelPicture& rgb) {
    LevelPicture picture;
    picture.width = rgb.width;
    picture.height = rgb.height;
    std::vector<LevelPicture::Colour> seen;
    for (size_t i = 0; i < rgb.pixels.size(); i += 3) {
        const LevelPicture::Colour colour{rgb.pixels[i], rgb.pixels[i + 1], rgb.pixels[i + 2]};
        auto at = std::find(seen.begin(), seen.end(), colour);
        if (at == seen.end()) at = seen.insert(seen.end(), colour);
        picture.pixels.push_back(uint8_t(at - seen.begin()));
    }
    picture.palette.assign(seen.rbegin(), seen.rend());
    for (uint8_t& entry : picture.pixels) entry = uint8_t(seen.size() - 1 - entry);
    return picture;
}

TEST(LevelPng, DecodesToThePicturePixelForPixel) {
    constexpr int kPalette = 3;
    constexpr int kRgb = 2;
    struct Case {
        const char* name;
        LevelPicture picture;
        int scale;
        int colourType;
    };
    // Runs of one colour fill whole groups of 8 and 32 pixels, start and end inside them and
    // cross rows; rows of 9, 17 and 99 pixels end after a whole group.
    const Case cases[] = {
        {"one colour", Pattern(5, 4, 1), 1, kPalette},
        {"256 colours, a full palette", Pattern(64, 8, 256), 1, kPalette},
        {"257 colours, too many for a palette", Pattern(64, 8, 257), 1, kRgb},
        {"257 colours in runs of 8", Pattern(64, 64, 257, 8), 1, kRgb},
        {"257 colours in runs of 9, rows of 17", Pattern(17, 160, 257, 9), 1, kRgb},
        {"runs of 5 across rows of 9", Pattern(9, 6, 11, 5), 1, kPalette},
        {"runs of 7, rows of 40", Pattern(40, 7, 30, 7), 1, kPalette},
        {"runs of 31, rows of 100", Pattern(100, 12, 40, 31), 1, kPalette},
        {"257 colours in runs of 33, rows of 99", Pattern(99, 240, 257, 33), 1, kRgb},
        {"few colours, scale 3", Pattern(7, 5, 5), 3, kPalette},
        {"many colours, scale 2", Pattern(40, 9, 300), 2, kRgb},
        {"one pixel, scale 8", Pattern(1, 1, 1), 8, kPalette},
        {"palette entries, scale 1", Paletted(Pattern(33, 5, 20, 3)), 1, kPalette},
        {"palette entries, scale 4", Paletted(Pattern(9, 3, 7, 2)), 4, kPalette},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path("level-07.png");
        std::string error;
        ASSERT_TRUE(WritePng(path, c.picture, c.scale, error)) << error;
        const DecodedPng decoded = ReadPng(path);
        EXPECT_EQ(decoded.colourType, c.colourType);
        EXPECT_EQ(decoded.width, c.picture.width * c.scale);
        EXPECT_EQ(decoded.height, c.picture.height * c.scale);
        EXPECT_TRUE(decoded.rgb == Scaled(c.picture, c.scale));
    }
}

TEST_F(ExportTest, ALevelWrittenAsPaletteAndScaledPngDecodesToItsPicture) {
    const CartridgeBuilder builder = SmallCartridge(12, AllKindsOfObjects());
    ASSERT_TRUE(builder.error.empty()) << builder.error;
    const LevelPicture picture = Render(builder, 0, true);
    TempDir dir;
    for (int scale : {1, 3}) {
        SCOPED_TRACE(scale);
        std::string error;
        ASSERT_TRUE(WritePng(dir.Path("level-00.png"), picture, scale, error)) << error;
        const DecodedPng decoded = ReadPng(dir.Path("level-00.png"));
        EXPECT_EQ(decoded.colourType, 3);
        EXPECT_TRUE(decoded.rgb == Scaled(picture, scale));
    }
}

TEST(LevelPng, ReplacesAnOlderFileAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir.Path("level-07.png");
    WriteFileBytes(path, std::vector<uint8_t>(5000, 'x'));
    const LevelPicture picture = Pattern(3, 2, 6);
    std::string error;
    ASSERT_TRUE(WritePng(path, picture, 1, error)) << error;
    EXPECT_TRUE(ReadPng(path).rgb == picture.pixels);
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    EXPECT_EQ(entries, 1);
}

TEST(LevelPng, RefusesWhatItCannotWrite) {
    TempDir dir;
    WriteFileBytes(dir.Path("file"), {1});
    LevelPicture picture = Pattern(1, 1, 1);
    std::string error;
    EXPECT_FALSE(WritePng(dir.Path("file/level-00.png"), picture, 1, error));
    EXPECT_NE(error.find("level-00.png"), std::string::npos) << error;

    for (int scale : {0, 9}) {
        error.clear();
        EXPECT_FALSE(WritePng(dir.Path("level-00.png"), picture, scale, error)) << scale;
        EXPECT_FALSE(error.empty());
    }

    auto shortOfOneByte = Pattern(3, 2, 6);
    shortOfOneByte.pixels.pop_back();
    auto entryBeyondPalette = Paletted(Pattern(3, 2, 6));
    entryBeyondPalette.pixels[4] = uint8_t(entryBeyondPalette.palette.size());
    auto entryMissing = Paletted(Pattern(3, 2, 6));
    entryMissing.pixels.pop_back();
    auto paletteTooLong = Paletted(Pattern(3, 2, 6));
    paletteTooLong.palette.resize(257);
    auto noWidth = Pattern(3, 2, 6);
    noWidth.width = 0;
    const std::pair<const char*, LevelPicture> malformed[] = {
        {"RGB pixels a byte short", shortOfOneByte}, {"an entry beyond the palette", entryBeyondPalette},
        {"an entry missing", entryMissing}, {"257 palette colours", paletteTooLong}, {"no width", noWidth}};
    for (const auto& [name, bad] : malformed) {
        SCOPED_TRACE(name);
        error.clear();
        EXPECT_FALSE(WritePng(dir.Path("level-00.png"), bad, 1, error));
        EXPECT_NE(error.find("malformed"), std::string::npos) << error;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path("level-00.png")));
}

}  // namespace
