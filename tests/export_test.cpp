// Level pictures: the editor's own drawing, cropped to the map, and their PNG files.
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "level/LevelLoader.h"
#include "level/LevelState.h"
#include "objects/ObjectList.h"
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
    // Opens the cartridge as the editor would, in a freshly reset core.
    void Open(const CartridgeBuilder& builder) {
        ResetCore(true);
        builder.LoadIntoRom();
    }

    // What the editor itself shows of level n: its map widget's content after loading the level
    // (and, with objects, after one cycle's object drawing), cropped to the map.
    LevelPicture EditorsOwnView(const CartridgeBuilder& builder, int n, bool objects) {
        Open(builder);
        LoadLevel(levelState, n);
        if (objects) objectList.UpdateAndDraw();
        EXPECT_TRUE(IsCartridgeUsable());
        Widget* level = widgetSet.Find("Level");
        SDL_Surface* surface = objects ? level->displaySurface.get() : level->baseSurface.get();
        LevelPicture picture;
        picture.width = levelState.header.width * 32;
        picture.height = 192;
        const std::vector<uint8_t> all = SurfaceBytes(surface);
        for (int y = 0; y < picture.height; ++y) {
            auto row = all.begin() + y * surface->w * 3;
            picture.rgb.insert(picture.rgb.end(), row, row + picture.width * 3);
        }
        return picture;
    }

    LevelPicture Render(const CartridgeBuilder& builder, int n, bool objects) {
        Open(builder);
        LevelPicture picture;
        EXPECT_EQ(RenderLevel(n, objects, picture), RenderStatus::Rendered);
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
            const LevelPicture editor = EditorsOwnView(builder, 0, objects);
            EXPECT_TRUE(picture.rgb == editor.rgb);
        }
        EXPECT_FALSE(Render(builder, 0, true).rgb == Render(builder, 0, false).rgb) << "no object was drawn";
    }
}

TEST_F(ExportTest, ALevelDoesNotInheritWhatTheLevelBeforeItLeft) {
    // Level 1 loads no background tiles, so in the editor it would show level 0's.
    LevelSpec tiled;
    tiled.width = 12;
    tiled.name = {0x41, 0xFF};
    tiled.palette = {0x0F, 0x16, 0x27, 0x30, 0x1A, 0x2A, 0x0D, 0x00, 0x10, 0x20, 0x11, 0x21, 0x31};
    tiled.tiles = {TileLoad{3, 0, {UniformTile(1), UniformTile(2)}}};
    tiled.squares = {SquareDef{}, SquareDef{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}};
    tiled.map.assign(12 * 6, 1);
    tiled.objects = {{1, 0, {}}};
    LevelSpec untiled = tiled;
    untiled.tiles.clear();
    untiled.objects = {{1, 0, {}}};
    CartridgeBuilder builder;
    ASSERT_TRUE(builder.AddLevel(0, tiled)) << builder.error;
    ASSERT_TRUE(builder.AddLevel(1, untiled)) << builder.error;
    ASSERT_TRUE(builder.Finish()) << builder.error;

    const LevelPicture alone = Render(builder, 1, true);
    Open(builder);
    LevelPicture first, second;
    ASSERT_EQ(RenderLevel(0, true, first), RenderStatus::Rendered);
    ASSERT_EQ(RenderLevel(1, true, second), RenderStatus::Rendered);
    EXPECT_TRUE(second.rgb == alone.rgb);
    EXPECT_FALSE(first.rgb == second.rgb);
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
        Open(builder);
        LevelPicture picture;
        picture.width = 7;
        EXPECT_EQ(RenderLevel(level, true, picture), status);
        EXPECT_EQ(picture.width, 7) << "the picture was changed";
    }

    // An object run that never ends is damage only when the objects are drawn.
    std::vector<ObjectSpec> endless(40, ObjectSpec{12, 0, {}});
    endless[0].record = {40, 0, 60};
    const CartridgeBuilder crowded = SmallCartridge(12, endless);
    ASSERT_TRUE(crowded.error.empty()) << crowded.error;
    Open(crowded);
    LevelPicture picture;
    EXPECT_EQ(RenderLevel(0, true, picture), RenderStatus::Damaged);
    EXPECT_EQ(RenderLevel(0, false, picture), RenderStatus::Rendered);
}

TEST(LevelPng, WritesAPictureThatReadsBackAndLeavesNoTemporaryFile) {
    TempDir dir;
    LevelPicture picture;
    picture.width = 3;
    picture.height = 2;
    picture.rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 4, 5, 6, 250, 251, 252};
    const std::string path = dir.Path("level-07.png");
    WriteFileBytes(path, std::vector<uint8_t>(5000, 'x'));  // an older file is replaced
    std::string error;
    ASSERT_TRUE(WritePng(path, picture, error)) << error;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    EXPECT_EQ(pixels, picture.rgb);

    const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    EXPECT_EQ(entries, 1);
}

TEST(LevelPng, RefusesWhatItCannotWrite) {
    TempDir dir;
    WriteFileBytes(dir.Path("file"), {1});
    LevelPicture picture;
    picture.width = 1;
    picture.height = 1;
    picture.rgb = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(WritePng(dir.Path("file/level-00.png"), picture, error));
    EXPECT_NE(error.find("level-00.png"), std::string::npos) << error;

    picture.rgb.pop_back();
    error.clear();
    EXPECT_FALSE(WritePng(dir.Path("level-00.png"), picture, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.Path("level-00.png")));
}

}  // namespace
