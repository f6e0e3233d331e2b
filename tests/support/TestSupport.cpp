#include "tests/support/TestSupport.h"

#include <SDL/SDL_ttf.h>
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
    recordedMessages.clear();
    if (!TextFont) ReopenFont(TAMLO_TEST_FONT, 18);
    // Tests of the widget layer make their own widgets.
    if (!buildWidgets) widgetSet = WidgetSet{};
}

void CoreTest::TearDown() { session_.reset(); }

uint32_t CoreTest::RGBAt(SDL_Surface* surface, int x, int y) {
    const auto* p = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 3;
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

std::vector<uint8_t> CoreTest::SurfaceBytes(SDL_Surface* surface) {
    std::vector<uint8_t> bytes;
    const auto* p = static_cast<const uint8_t*>(surface->pixels);
    for (int y = 0; y < surface->h; ++y) {
        bytes.insert(bytes.end(), p + y * surface->pitch, p + y * surface->pitch + surface->w * 3);
    }
    return bytes;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tamlo-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
}

TempDir::~TempDir() {
    std::error_code ec;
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
