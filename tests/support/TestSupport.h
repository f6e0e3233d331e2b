// Shared set-up for the core's tests: a fresh session with its own screen surface, a message recorder.
#pragma once

#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <signal.h>
#include <sys/resource.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/EditorSession.h"
#include "tools/CartridgeBuilder.h"
#include "widgets/Surface.h"
#include "widgets/WidgetSet.h"

// Every message box the core asked for since the last reset: (caption, text).
extern std::vector<std::pair<std::string, std::string>> recordedMessages;

// A fresh editor session for each test: its own screen surface, the test font and the message
// recorder; without buildWidgets, no widgets yet.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override { ResetCore(true); }
    void TearDown() override;
    void ResetCore(bool buildWidgets);

    // The session and its parts.
    EditorSession& S() { return *session_; }
    Document& Doc() { return session_->document(); }
    ViewState& St() { return session_->state(); }
    RomImage& Rom() { return Doc().cart.rom; }
    LevelView& View() { return session_->view(); }
    WidgetSet& Widgets() { return View().widgets; }
    SDL_Surface* Screen() { return Widgets().screen.surface; }

    // Pixel value at (x, y) of a surface in the screen format, as 0xRRGGBB.
    static uint32_t RGBAt(SDL_Surface* surface, int x, int y);
    uint32_t ScreenRGB(int x, int y) { return RGBAt(Screen(), x, y); }
    static std::vector<uint8_t> SurfaceBytes(SDL_Surface* surface);
    // What a widget's display shows of its content, as SurfaceBytes of a content-sized picture:
    // the base with the display window laid over it at its place.
    static std::vector<uint8_t> DisplayBytes(const Widget& widget);
    // The display window's pixel at content (x, y), as 0xRRGGBB; the test fails outside it.
    static uint32_t DisplayRGBAt(const Widget& widget, int x, int y);

    // Builds a cartridge with these levels and puts its banks into the session's cartridge, as
    // a file read but not yet shown.
    void Install(const std::vector<std::pair<int, LevelSpec>>& levels) {
        CartridgeBuilder builder;
        for (const auto& [n, plan] : levels) ASSERT_TRUE(builder.AddLevel(n, plan)) << builder.error;
        ASSERT_TRUE(builder.Finish()) << builder.error;
        builder.LoadInto(Doc().cart);
    }

    std::optional<EditorSession> session_;
};

// A unique empty directory under the system's temporary folder, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string Path(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// The file-size limit lowered for the scope, its signal ignored, so writes fail with EFBIG.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previous);
    }
    rlimit saved;
    sighandler_t previous;
};
