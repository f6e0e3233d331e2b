/*
 * Gives each test a new editor session, turns surfaces into bytes and colours that tests can
 * compare, and handles their temporary files. A reset replaces the session, whose messages land in
 * one global list that the reset also empties. The surface readers count on three bytes a pixel
 * and step from row to row by the pitch.
 */
#include "tests/support/TestSupport.h"

#include <SDL/SDL_ttf.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "widgets/TextFont.h"
#include "widgets/WidgetSet.h"

std::vector<std::pair<std::string, std::string>> recordedMessages;

namespace {
void RecordMessage(const char* caption, const char* text) { recordedMessages.emplace_back(caption, text); }
}  // namespace

void CoreTest::ResetCore(bool buildWidgets) {
    session_.reset();
    session_.emplace(RecordMessage);
    // Cleared after the session is built, so messages from its construction are not kept.
    recordedMessages.clear();
    View().font.Reopen(TAMLO_TEST_FONT, 18);
    // Tests of the widget layer make their own widgets.
    if (!buildWidgets) Widgets().widgets.clear();
}

void CoreTest::TearDown() { session_.reset(); }

// Bytes 0x12, 0x34, 0x56 in memory give 0x123456.
uint32_t CoreTest::RGBAt(SDL_Surface* surface, int x, int y) {
    const auto* p = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 3;
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

std::vector<uint8_t> CoreTest::SurfaceBytes(SDL_Surface* surface) {
    std::vector<uint8_t> bytes;
    const auto* p = static_cast<const uint8_t*>(surface->pixels);
    for (int y = 0; y < surface->h; ++y) {
        // Padding past w * 3 is left out, so equal pictures compare equal whatever their pitch.
        bytes.insert(bytes.end(), p + y * surface->pitch, p + y * surface->pitch + surface->w * 3);
    }
    return bytes;
}

std::vector<uint8_t> CoreTest::DisplayBytes(const Widget& widget) {
    SDL_Surface* base = widget.baseSurface.get();
    SDL_Surface* window = widget.displaySurface.get();
    std::vector<uint8_t> bytes = SurfaceBytes(base);
    const auto* p = static_cast<const uint8_t*>(window->pixels);
    for (int y = 0; y < window->h; ++y) {
        const int64_t row = widget.windowY + y;
        EXPECT_TRUE(row >= 0 && row < base->h && widget.windowX >= 0 && widget.windowX + window->w <= base->w)
            << "the display window lies outside the content";
        // EXPECT_TRUE does not end the function, so this return keeps the copy below inside bytes.
        if (row < 0 || row >= base->h || widget.windowX < 0 || widget.windowX + window->w > base->w) return bytes;
        std::memcpy(&bytes[size_t(row * base->w + widget.windowX) * 3], p + y * window->pitch, size_t(window->w) * 3);
    }
    return bytes;
}

uint32_t CoreTest::DisplayRGBAt(const Widget& widget, int x, int y) {
    SDL_Surface* window = widget.displaySurface.get();
    const int64_t wx = x - widget.windowX, wy = y - widget.windowY;
    EXPECT_TRUE(wx >= 0 && wy >= 0 && wx < window->w && wy < window->h) << x << "," << y << " is outside the view";
    // Real colours leave the top byte zero, so this value matches none of them.
    if (wx < 0 || wy < 0 || wx >= window->w || wy >= window->h) return 0xFFFFFFFFu;
    return RGBAt(window, int(wx), int(wy));
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tamlo-test-XXXXXX").string();
    // mkdtemp replaces the X's in pattern itself; on failure the path stays empty.
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
}

TempDir::~TempDir() {
    std::error_code ec;
    // Owner rights come back first, since a directory left read-only could not be emptied; ec
    // keeps file errors from throwing out of the destructor.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
