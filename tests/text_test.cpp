// Screen text: the font lookup, drawing white text with a transparent background, clipping,
// and what happens without a font.
#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/TestSupport.h"
#include "widgets/TextFont.h"
#include "widgets/WidgetSet.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBackground = 0x0A141E;
const char* const kMonoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class TextTest : public CoreTest {
protected:
    void SetUp() override {
        ResetCore(false);
        ASSERT_NE(TextFont, nullptr);
        PaintBackground();
    }
    void TearDown() override {
        // Later tests expect the usual font.
        ReopenFont(TAMLO_TEST_FONT, 18);
        CoreTest::TearDown();
    }

    static void PaintBackground() { FillSurfaceRect(screenSurface, MapRGB(10, 20, 30), 0, 0, 640, 460); }

    // Runs `body` with the working directory set to `dir`.
    template <typename Body>
    static void InDirectory(const std::string& dir, Body body) {
        const std::filesystem::path old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        body();
        std::filesystem::current_path(old);
    }

    static bool ScreenIsBackground() {
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                if (ScreenRGB(x, y) != kBackground) return false;
            }
        }
        return true;
    }
};

TEST_F(TextTest, EmptyTextDrawsNothing) {
    DrawScreenText("", 420, 20);
    EXPECT_TRUE(ScreenIsBackground());
}

TEST_F(TextTest, GlyphsAreWhiteOverAnUntouchedBackground) {
    DrawScreenText("Tamlo Edit", 420, 20);
    int white = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const uint32_t rgb = ScreenRGB(x, y);
            if (rgb == kWhite) {
                ++white;
                EXPECT_GE(x, 420);
                EXPECT_GE(y, 20);
                EXPECT_LT(y, 20 + 40);
            } else {
                EXPECT_EQ(rgb, kBackground) << x << "," << y;
            }
        }
    }
    EXPECT_GT(white, 20);
}

TEST_F(TextTest, TextLastsThroughCompositionsUntilTheScreenIsCleared) {
    widgetSet.CreateWidget("Level", 15, 380, 192, nullptr);
    widgetSet.SetWidgetX("Level", 16);
    widgetSet.SetWidgetY("Level", 16);
    DrawScreenText("Tamlo", 420, 20);
    auto textPixels = [] {
        int n = 0;
        for (int y = 20; y < 60; ++y) {
            for (int x = 420; x < 640; ++x) n += ScreenRGB(x, y) == kWhite;
        }
        return n;
    };
    const int drawn = textPixels();
    ASSERT_GT(drawn, 0);
    for (int i = 0; i < 20; ++i) widgetSet.Compose();
    EXPECT_EQ(textPixels(), drawn);
    ClearScreen();
    EXPECT_EQ(textPixels(), 0);
}

TEST_F(TextTest, TextIsClippedAtTheEdgesAndNeverWraps) {
    // The same text drawn in the open and half off an edge: the visible part matches.
    DrawScreenText("Wq", 100, 100);
    const std::vector<uint8_t> open = SurfaceBytes(screenSurface);
    auto openAt = [&](int x, int y) {
        const uint8_t* p = open.data() + (size_t(y) * 640 + size_t(x)) * 3;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    PaintBackground();
    DrawScreenText("Wq", -7, -5);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) ASSERT_EQ(ScreenRGB(x, y), openAt(x + 107, y + 105)) << x << "," << y;
    }
    PaintBackground();
    DrawScreenText("Wq", 630, 450);
    for (int y = 450; y < 460; ++y) {
        for (int x = 630; x < 640; ++x) ASSERT_EQ(ScreenRGB(x, y), openAt(x - 530, y - 350)) << x << "," << y;
    }

    // Positions that a 16-bit rectangle would wrap onto the screen draw nothing.
    PaintBackground();
    const std::pair<int, int> far[] = {{65536 + 420, 20}, {420, 65536 + 20}, {-65536 + 420, 20},
                                       {420, -65536 + 20}, {INT_MAX, INT_MAX}, {INT_MIN, 20}};
    for (auto [x, y] : far) DrawScreenText("Tamlo", x, y);
    EXPECT_TRUE(ScreenIsBackground());
}

TEST_F(TextTest, WithoutAFontOrScreenNothingIsDrawn) {
    CloseFont();
    EXPECT_EQ(TextFont, nullptr);
    CloseFont();
    DrawScreenText("Tamlo", 420, 20);
    EXPECT_TRUE(ScreenIsBackground());

    ReopenFont(TAMLO_TEST_FONT, 18);
    ASSERT_NE(TextFont, nullptr);
    SDL_Surface* const shown = screenSurface;
    screenSurface = nullptr;
    DrawScreenText("Tamlo", 420, 20);
    screenSurface = shown;
    EXPECT_TRUE(ScreenIsBackground());
}

TEST_F(TextTest, TheWorkingDirectoryFontComesFirst) {
    if (!std::filesystem::exists(kMonoFont)) GTEST_SKIP() << "no second font to tell the two apart";
    TempDir dir;
    std::filesystem::copy_file(kMonoFont, dir.Path(kFontFileName));
    InDirectory(dir.path(), [] { InitText(); });
    ASSERT_NE(TextFont, nullptr);
    EXPECT_STREQ(TTF_FontFaceFamilyName(TextFont), "DejaVu Sans Mono");
    EXPECT_EQ(TTF_GetFontStyle(TextFont), TTF_STYLE_NORMAL);

    // The level loader reopens it by the same relative name.
    InDirectory(dir.path(), [] { ReopenFont(kFontFileName, 18); });
    ASSERT_NE(TextFont, nullptr);
    EXPECT_STREQ(TTF_FontFaceFamilyName(TextFont), "DejaVu Sans Mono");
}

// The font is read through the editor's own file access; the text it draws is SDL_ttf's own
// rendering of the same file, pixel for pixel, and a file replaced between loads is read anew.
TEST_F(TextTest, ReopenedFontDrawsAsSdlTtfsOwnFileReading) {
    TTF_Font* reference = TTF_OpenFont(TAMLO_TEST_FONT, 18);
    ASSERT_NE(reference, nullptr);
    for (int round = 0; round < 2; ++round) {
        ReopenFont(TAMLO_TEST_FONT, 18);
        ASSERT_NE(TextFont, nullptr);
        for (const char* text : {"Tamlo", "Abc, D'EF ghij", "W"}) {
            SDL_Surface* mine = TTF_RenderText_Solid(TextFont, text, SDL_Color{255, 255, 255, 0});
            SDL_Surface* theirs = TTF_RenderText_Solid(reference, text, SDL_Color{255, 255, 255, 0});
            ASSERT_NE(mine, nullptr);
            ASSERT_NE(theirs, nullptr);
            ASSERT_EQ(mine->w, theirs->w) << text;
            ASSERT_EQ(mine->h, theirs->h) << text;
            for (int y = 0; y < mine->h; ++y) {
                const auto* a = static_cast<const uint8_t*>(mine->pixels) + y * mine->pitch;
                const auto* b = static_cast<const uint8_t*>(theirs->pixels) + y * theirs->pitch;
                ASSERT_TRUE(std::equal(a, a + mine->w, b)) << text << " row " << y;
            }
            SDL_FreeSurface(mine);
            SDL_FreeSurface(theirs);
        }
    }
    TTF_CloseFont(reference);

    if (!std::filesystem::exists(kMonoFont)) GTEST_SKIP() << "no second font to tell the two apart";
    TempDir dir;
    std::filesystem::copy_file(TAMLO_TEST_FONT, dir.Path(kFontFileName));
    InDirectory(dir.path(), [] { ReopenFont(kFontFileName, 18); });
    ASSERT_NE(TextFont, nullptr);
    EXPECT_STREQ(TTF_FontFaceFamilyName(TextFont), "DejaVu Sans");
    std::filesystem::copy_file(kMonoFont, dir.Path(kFontFileName), std::filesystem::copy_options::overwrite_existing);
    InDirectory(dir.path(), [] { ReopenFont(kFontFileName, 18); });
    ASSERT_NE(TextFont, nullptr);
    EXPECT_STREQ(TTF_FontFaceFamilyName(TextFont), "DejaVu Sans Mono");
    // An unchanged file keeps its font; one renamed over it (another inode) is read anew. A
    // style set on the open font tells a kept font from one read again (which starts plain).
    TTF_SetFontStyle(TextFont, TTF_STYLE_BOLD);
    InDirectory(dir.path(), [] { ReopenFont(kFontFileName, 18); });
    EXPECT_STREQ(TTF_FontFaceFamilyName(TextFont), "DejaVu Sans Mono");
    EXPECT_EQ(TTF_GetFontStyle(TextFont), TTF_STYLE_BOLD) << "the unchanged file was read again";
    std::filesystem::copy_file(TAMLO_TEST_FONT, dir.Path("next.ttf"));
    std::filesystem::rename(dir.Path("next.ttf"), dir.Path(kFontFileName));
    InDirectory(dir.path(), [] { ReopenFont(kFontFileName, 18); });
    ASSERT_NE(TextFont, nullptr);
    EXPECT_STREQ(TTF_FontFaceFamilyName(TextFont), "DejaVu Sans");
}

// A named pipe or a folder under the font's name is passed over at once, never waited on.
TEST_F(TextTest, FontNameThatIsNotARegularFileFallsBackToTheProgramsCopy) {
    TempDir dir;
    for (bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "pipe" : "folder");
        std::filesystem::remove_all(dir.Path(kFontFileName));
        if (pipe) {
            ASSERT_EQ(mkfifo(dir.Path(kFontFileName).c_str(), 0600), 0);
        } else {
            std::filesystem::create_directory(dir.Path(kFontFileName));
        }
        InDirectory(dir.path(), [] { ReopenFont(kFontFileName, 18); });
        ASSERT_NE(TextFont, nullptr);
        PaintBackground();
        DrawScreenText("Tamlo", 420, 20);
        EXPECT_FALSE(ScreenIsBackground());
    }
}

// A font found through the program's copy gives way to one put under the asked name later, and
// comes back when that one is gone.
TEST_F(TextTest, AFontPutUnderTheAskedNameLaterIsReadInsteadOfTheProgramsCopy) {
    if (!std::filesystem::exists(kMonoFont)) GTEST_SKIP() << "no second font to tell the two apart";
    TempDir dir;
    auto reopenedFamily = [&] {
        InDirectory(dir.path(), [] { ReopenFont(kFontFileName, 18); });
        return std::string(TextFont ? TTF_FontFaceFamilyName(TextFont) : "no font");
    };
    const std::string copy = reopenedFamily();
    ASSERT_NE(copy, "no font");
    ASSERT_NE(copy, "DejaVu Sans Mono");
    // A style set on the open font tells a kept font from one read again (which starts plain).
    TTF_SetFontStyle(TextFont, TTF_STYLE_BOLD);
    EXPECT_EQ(reopenedFamily(), copy);
    EXPECT_EQ(TTF_GetFontStyle(TextFont), TTF_STYLE_BOLD) << "the program's copy was read again";
    std::filesystem::copy_file(kMonoFont, dir.Path(kFontFileName));
    EXPECT_EQ(reopenedFamily(), "DejaVu Sans Mono");
    EXPECT_EQ(TTF_GetFontStyle(TextFont), TTF_STYLE_NORMAL);
    std::filesystem::remove(dir.Path(kFontFileName));
    EXPECT_EQ(reopenedFamily(), copy);
}

// The test program lies in build/tests/: the build folder's copy one level up is found.
TEST_F(TextTest, AnUnreadableFontFileFallsBackToTheProgramsCopy) {
    TempDir dir;
    WriteFileBytes(dir.Path(kFontFileName), std::vector<uint8_t>(300, 0xA5));
    InDirectory(dir.path(), [] { InitText(); });
    ASSERT_NE(TextFont, nullptr);
    InDirectory(dir.path(), [] { ReopenFont(kFontFileName, 18); });
    ASSERT_NE(TextFont, nullptr);
    DrawScreenText("Tamlo", 420, 20);
    EXPECT_FALSE(ScreenIsBackground());
}

// After the working directory: the installed copy beside bin/, the build folder's copy beside the
// editor, and the build folder seen from the tools and tests one level down.
TEST(FontSearchPathsTest, InstalledCopyThenBesideTheProgramThenOneFolderUp) {
    const struct {
        std::string exe;
        std::vector<std::string> paths;
    } cases[] = {
        {"/usr/bin/tamloedit",
         {"/usr/bin/../share/tamloedit/Balcony Angels.ttf", "/usr/bin/Balcony Angels.ttf",
          "/usr/bin/../Balcony Angels.ttf"}},
        {"/home/a b/build/tools/tamlo-export",
         {"/home/a b/build/tools/../share/tamloedit/Balcony Angels.ttf", "/home/a b/build/tools/Balcony Angels.ttf",
          "/home/a b/build/tools/../Balcony Angels.ttf"}},
        {"/tamloedit", {"/../share/tamloedit/Balcony Angels.ttf", "/Balcony Angels.ttf", "/../Balcony Angels.ttf"}},
        // Without a folder (no readable /proc/self/exe) nothing is guessed.
        {"tamloedit", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(FontSearchPaths(c.exe), c.paths) << c.exe;
}

TEST_F(TextTest, ReopenStartsSdlTtfWhenNeededAndAlwaysUsesEighteenPoints) {
    CloseFont();
    TTF_Quit();
    ASSERT_EQ(TTF_WasInit(), 0);
    ReopenFont(TAMLO_TEST_FONT, 40);
    EXPECT_NE(TTF_WasInit(), 0);
    ASSERT_NE(TextFont, nullptr);
    TTF_Font* reference = TTF_OpenFont(TAMLO_TEST_FONT, 18);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(TTF_FontHeight(TextFont), TTF_FontHeight(reference));
    TTF_CloseFont(reference);
    DrawScreenText("Tamlo", 420, 20);
    EXPECT_FALSE(ScreenIsBackground());
}

}  // namespace
