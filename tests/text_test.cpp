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
        ASSERT_NE(Font(), nullptr);
        PaintBackground();
    }
    // The session's font, as the level loader uses it.
    TTF_Font* Font() { return View().font.Get(); }
    void DrawText(const char* text, int x, int y) { View().font.Draw(Widgets().screen, text, x, y); }

    void PaintBackground() { FillSurfaceRect(Screen(), MapRGB(10, 20, 30), 0, 0, 640, 460, &Widgets().screen); }

    // Runs `body` with the working directory set to `dir`.
    template <typename Body>
    static void InDirectory(const std::string& dir, Body body) {
        const std::filesystem::path old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        body();
        std::filesystem::current_path(old);
    }

    bool ScreenIsBackground() {
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                if (ScreenRGB(x, y) != kBackground) return false;
            }
        }
        return true;
    }
};

TEST_F(TextTest, EmptyTextDrawsNothing) {
    DrawText("", 420, 20);
    EXPECT_TRUE(ScreenIsBackground());
}

// The text's area is noted as written, so a window repaints it.
TEST_F(TextTest, GlyphsAreWhiteOverAnUntouchedBackground) {
    Widgets().screen.Take();
    DrawText("Tamlo Edit", 420, 20);
    const std::vector<ClipRect> written = Widgets().screen.Take();
    auto noted = [&](int x, int y) {
        return std::any_of(written.begin(), written.end(), [&](const ClipRect& r) {
            return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
        });
    };
    int white = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const uint32_t rgb = ScreenRGB(x, y);
            if (rgb == kWhite) {
                ++white;
                EXPECT_GE(x, 420);
                EXPECT_GE(y, 20);
                EXPECT_LT(y, 20 + 40);
                EXPECT_TRUE(noted(x, y)) << x << "," << y;
            } else {
                EXPECT_EQ(rgb, kBackground) << x << "," << y;
            }
        }
    }
    EXPECT_GT(white, 20);
}

TEST_F(TextTest, TextLastsThroughCompositionsUntilTheScreenIsCleared) {
    Widgets().CreateWidget("Level", 15, 380, 192, nullptr);
    Widgets().SetWidgetX("Level", 16);
    Widgets().SetWidgetY("Level", 16);
    DrawText("Tamlo", 420, 20);
    auto textPixels = [&] {
        int n = 0;
        for (int y = 20; y < 60; ++y) {
            for (int x = 420; x < 640; ++x) n += ScreenRGB(x, y) == kWhite;
        }
        return n;
    };
    const int drawn = textPixels();
    ASSERT_GT(drawn, 0);
    for (int i = 0; i < 20; ++i) Widgets().Compose(St().pointer);
    EXPECT_EQ(textPixels(), drawn);
    Widgets().ClearScreen();
    EXPECT_EQ(textPixels(), 0);
}

TEST_F(TextTest, TextIsClippedAtTheEdgesAndNeverWraps) {
    // The same text drawn in the open and half off an edge: the visible part matches.
    DrawText("Wq", 100, 100);
    const std::vector<uint8_t> open = SurfaceBytes(Screen());
    auto openAt = [&](int x, int y) {
        const uint8_t* p = open.data() + (size_t(y) * 640 + size_t(x)) * 3;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    PaintBackground();
    DrawText("Wq", -7, -5);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) ASSERT_EQ(ScreenRGB(x, y), openAt(x + 107, y + 105)) << x << "," << y;
    }
    PaintBackground();
    DrawText("Wq", 630, 450);
    for (int y = 450; y < 460; ++y) {
        for (int x = 630; x < 640; ++x) ASSERT_EQ(ScreenRGB(x, y), openAt(x - 530, y - 350)) << x << "," << y;
    }

    // Positions that a 16-bit rectangle would wrap onto the screen draw nothing.
    PaintBackground();
    const std::pair<int, int> far[] = {{65536 + 420, 20}, {420, 65536 + 20}, {-65536 + 420, 20},
                                       {420, -65536 + 20}, {INT_MAX, INT_MAX}, {INT_MIN, 20}};
    for (auto [x, y] : far) DrawText("Tamlo", x, y);
    EXPECT_TRUE(ScreenIsBackground());
}

TEST_F(TextTest, WithoutAFontOrScreenNothingIsDrawn) {
    View().font.Close();
    EXPECT_EQ(Font(), nullptr);
    View().font.Close();
    DrawText("Tamlo", 420, 20);
    EXPECT_TRUE(ScreenIsBackground());

    View().font.Reopen(TAMLO_TEST_FONT, 18);
    ASSERT_NE(Font(), nullptr);
    SDL_Surface* const shown = Screen();
    Widgets().screen.surface = nullptr;
    DrawText("Tamlo", 420, 20);
    Widgets().screen.surface = shown;
    EXPECT_TRUE(ScreenIsBackground());
}

TEST_F(TextTest, TheWorkingDirectoryFontComesFirst) {
    if (!std::filesystem::exists(kMonoFont)) GTEST_SKIP() << "no second font to tell the two apart";
    TempDir dir;
    std::filesystem::copy_file(kMonoFont, dir.Path(kFontFileName));
    InDirectory(dir.path(), [&] { View().font.Init(); });
    ASSERT_NE(Font(), nullptr);
    EXPECT_STREQ(TTF_FontFaceFamilyName(Font()), "DejaVu Sans Mono");
    EXPECT_EQ(TTF_GetFontStyle(Font()), TTF_STYLE_NORMAL);

    // The level loader reopens it by the same relative name.
    InDirectory(dir.path(), [&] { View().font.Reopen(kFontFileName, 18); });
    ASSERT_NE(Font(), nullptr);
    EXPECT_STREQ(TTF_FontFaceFamilyName(Font()), "DejaVu Sans Mono");
}

// The font is read through the editor's own file access; the text it draws is SDL_ttf's own
// rendering of the same file, pixel for pixel, and a file replaced between loads is read anew.
TEST_F(TextTest, ReopenedFontDrawsAsSdlTtfsOwnFileReading) {
    TTF_Font* reference = TTF_OpenFont(TAMLO_TEST_FONT, 18);
    ASSERT_NE(reference, nullptr);
    for (int round = 0; round < 2; ++round) {
        View().font.Reopen(TAMLO_TEST_FONT, 18);
        ASSERT_NE(Font(), nullptr);
        for (const char* text : {"Tamlo", "Abc, D'EF ghij", "W"}) {
            SDL_Surface* mine = TTF_RenderText_Solid(Font(), text, SDL_Color{255, 255, 255, 0});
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
    InDirectory(dir.path(), [&] { View().font.Reopen(kFontFileName, 18); });
    ASSERT_NE(Font(), nullptr);
    EXPECT_STREQ(TTF_FontFaceFamilyName(Font()), "DejaVu Sans");
    std::filesystem::copy_file(kMonoFont, dir.Path(kFontFileName), std::filesystem::copy_options::overwrite_existing);
    InDirectory(dir.path(), [&] { View().font.Reopen(kFontFileName, 18); });
    ASSERT_NE(Font(), nullptr);
    EXPECT_STREQ(TTF_FontFaceFamilyName(Font()), "DejaVu Sans Mono");
    // An unchanged file keeps its font; one renamed over it (another inode) is read anew. A
    // style set on the open font tells a kept font from one read again (which starts plain).
    TTF_SetFontStyle(Font(), TTF_STYLE_BOLD);
    InDirectory(dir.path(), [&] { View().font.Reopen(kFontFileName, 18); });
    EXPECT_STREQ(TTF_FontFaceFamilyName(Font()), "DejaVu Sans Mono");
    EXPECT_EQ(TTF_GetFontStyle(Font()), TTF_STYLE_BOLD) << "the unchanged file was read again";
    std::filesystem::copy_file(TAMLO_TEST_FONT, dir.Path("next.ttf"));
    std::filesystem::rename(dir.Path("next.ttf"), dir.Path(kFontFileName));
    InDirectory(dir.path(), [&] { View().font.Reopen(kFontFileName, 18); });
    ASSERT_NE(Font(), nullptr);
    EXPECT_STREQ(TTF_FontFaceFamilyName(Font()), "DejaVu Sans");
}

// Each session's font remembers its own file: another font opened, reopened or closed neither
// replaces it nor makes it read its file again.
TEST_F(TextTest, TwoFontsKeepTheirOwnFiles) {
    if (!std::filesystem::exists(kMonoFont)) GTEST_SKIP() << "no second font to tell the two apart";
    TempDir dir;
    std::filesystem::copy_file(kMonoFont, dir.Path(kFontFileName));
    TextFont mono;
    InDirectory(dir.path(), [&] { mono.Reopen(kFontFileName, 18); });
    ASSERT_NE(mono.Get(), nullptr);
    ASSERT_NE(mono.Get(), Font());
    EXPECT_STREQ(TTF_FontFaceFamilyName(mono.Get()), "DejaVu Sans Mono");
    EXPECT_STREQ(TTF_FontFaceFamilyName(Font()), "DejaVu Sans");
    // A style set on the open font tells a kept font from one read again (which starts plain).
    TTF_SetFontStyle(mono.Get(), TTF_STYLE_BOLD);
    TTF_SetFontStyle(Font(), TTF_STYLE_ITALIC);
    View().font.Reopen(TAMLO_TEST_FONT, 18);
    InDirectory(dir.path(), [&] { mono.Reopen(kFontFileName, 18); });
    EXPECT_EQ(TTF_GetFontStyle(mono.Get()), TTF_STYLE_BOLD) << "the unchanged file was read again";
    EXPECT_EQ(TTF_GetFontStyle(Font()), TTF_STYLE_ITALIC) << "the unchanged file was read again";

    // The session's font reopened from the other file is read anew; the local one stays.
    InDirectory(dir.path(), [&] { View().font.Reopen(kFontFileName, 18); });
    EXPECT_STREQ(TTF_FontFaceFamilyName(Font()), "DejaVu Sans Mono");
    EXPECT_EQ(TTF_GetFontStyle(Font()), TTF_STYLE_NORMAL);
    EXPECT_EQ(TTF_GetFontStyle(mono.Get()), TTF_STYLE_BOLD);

    View().font.Close();
    EXPECT_EQ(Font(), nullptr);
    ASSERT_NE(mono.Get(), nullptr);
    mono.Draw(Widgets().screen, "Tamlo", 420, 20);
    EXPECT_FALSE(ScreenIsBackground());
    DrawText("Tamlo", 100, 200);  // the closed one draws nothing
    for (int x = 100; x < 200; ++x) EXPECT_EQ(ScreenRGB(x, 210), kBackground) << x;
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
        InDirectory(dir.path(), [&] { View().font.Reopen(kFontFileName, 18); });
        ASSERT_NE(Font(), nullptr);
        PaintBackground();
        DrawText("Tamlo", 420, 20);
        EXPECT_FALSE(ScreenIsBackground());
    }
}

// A font found through the program's copy gives way to one put under the asked name later, and
// comes back when that one is gone.
TEST_F(TextTest, AFontPutUnderTheAskedNameLaterIsReadInsteadOfTheProgramsCopy) {
    if (!std::filesystem::exists(kMonoFont)) GTEST_SKIP() << "no second font to tell the two apart";
    TempDir dir;
    auto reopenedFamily = [&] {
        InDirectory(dir.path(), [&] { View().font.Reopen(kFontFileName, 18); });
        return std::string(Font() ? TTF_FontFaceFamilyName(Font()) : "no font");
    };
    const std::string copy = reopenedFamily();
    ASSERT_NE(copy, "no font");
    ASSERT_NE(copy, "DejaVu Sans Mono");
    // A style set on the open font tells a kept font from one read again (which starts plain).
    TTF_SetFontStyle(Font(), TTF_STYLE_BOLD);
    EXPECT_EQ(reopenedFamily(), copy);
    EXPECT_EQ(TTF_GetFontStyle(Font()), TTF_STYLE_BOLD) << "the program's copy was read again";
    std::filesystem::copy_file(kMonoFont, dir.Path(kFontFileName));
    EXPECT_EQ(reopenedFamily(), "DejaVu Sans Mono");
    EXPECT_EQ(TTF_GetFontStyle(Font()), TTF_STYLE_NORMAL);
    std::filesystem::remove(dir.Path(kFontFileName));
    EXPECT_EQ(reopenedFamily(), copy);
}

// The test program lies in build/tests/: the build folder's copy one level up is found.
TEST_F(TextTest, AnUnreadableFontFileFallsBackToTheProgramsCopy) {
    TempDir dir;
    WriteFileBytes(dir.Path(kFontFileName), std::vector<uint8_t>(300, 0xA5));
    InDirectory(dir.path(), [&] { View().font.Init(); });
    ASSERT_NE(Font(), nullptr);
    InDirectory(dir.path(), [&] { View().font.Reopen(kFontFileName, 18); });
    ASSERT_NE(Font(), nullptr);
    DrawText("Tamlo", 420, 20);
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
    View().font.Close();
    TTF_Quit();
    ASSERT_EQ(TTF_WasInit(), 0);
    View().font.Reopen(TAMLO_TEST_FONT, 40);
    EXPECT_NE(TTF_WasInit(), 0);
    ASSERT_NE(Font(), nullptr);
    TTF_Font* reference = TTF_OpenFont(TAMLO_TEST_FONT, 18);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(TTF_FontHeight(Font()), TTF_FontHeight(reference));
    TTF_CloseFont(reference);
    DrawText("Tamlo", 420, 20);
    EXPECT_FALSE(ScreenIsBackground());
}

}  // namespace
