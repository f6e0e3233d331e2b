// nes_screen_match SHOT PICTURE X: whether an emulator's screenshot of the demo program shows the
// editor's picture of a level (tamlo-export --no-objects) with picture column X at the screen's
// left edge. X may be "right" (the map's right end) or "any" (every X that matches is printed).
//
// The screenshot is 256x224: the NES screen without its top and bottom 8 rows. The map fills
// screen rows 0-191, so rows 8-191 are compared; below the map the screen must be one colour.
// The emulator's palette is not the editor's, so colours are compared through a mapping built
// from the pictures themselves: it must be one to one (each editor colour always shows as the
// same emulator colour, and no emulator colour stands for two editor colours).
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kScreenWidth = 256;
constexpr int kShotHeight = 224;
constexpr int kCropTop = 8;
constexpr int kMapHeight = 192;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t At(int x, int y) const {
        const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

bool Read(const char* path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        std::fprintf(stderr, "%s: %s\n", path, image.message);
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "%s: %s\n", path, image.message);
        return false;
    }
    return true;
}

// Empty when the screenshot shows the picture from column x on; otherwise the first difference.
std::string Compare(const Picture& shot, const Picture& level, int x0) {
    std::map<uint32_t, uint32_t> toShot, toLevel;
    const int columns = std::min(kScreenWidth, level.width - x0);
    for (int y = kCropTop; y < kMapHeight; ++y) {
        for (int x = 0; x < columns; ++x) {
            const uint32_t want = level.At(x0 + x, y), got = shot.At(x, y - kCropTop);
            const auto [a, newA] = toShot.emplace(want, got);
            const auto [b, newB] = toLevel.emplace(got, want);
            if (a->second != got || b->second != want) {
                char text[200];
                std::snprintf(text, sizeof text,
                              "screen pixel (%d, %d): emulator %06X for editor %06X, but editor %06X shows as %06X "
                              "and emulator %06X stands for editor %06X",
                              x, y, got, want, want, a->second, got, b->second);
                return text;
            }
        }
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: nes_screen_match SHOT.png PICTURE.png X|right|any\n");
        return 2;
    }
    Picture shot, level;
    if (!Read(argv[1], shot) || !Read(argv[2], level)) return 1;
    if (shot.width != kScreenWidth || shot.height != kShotHeight || level.height != kMapHeight) {
        std::fprintf(stderr, "sizes: screenshot %dx%d, picture %dx%d\n", shot.width, shot.height, level.width,
                     level.height);
        return 1;
    }
    const uint32_t below = shot.At(0, kMapHeight - kCropTop);
    for (int y = kMapHeight - kCropTop; y < kShotHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (shot.At(x, y) != below) {
                std::fprintf(stderr, "below the map, screen pixel (%d, %d) is %06X, not %06X\n", x, y + kCropTop,
                             shot.At(x, y), below);
                return 1;
            }
    const int rightEnd = std::max(0, level.width - kScreenWidth);
    const std::string where = argv[3];
    if (where == "any") {
        std::string found;
        for (int x = 0; x <= rightEnd; ++x)
            if (Compare(shot, level, x).empty()) {
                if (!found.empty()) found += ' ';
                found += std::to_string(x);
            }
        if (found.empty()) {
            std::fprintf(stderr, "the screen shows the picture at no column\n");
            return 1;
        }
        std::printf("%s\n", found.c_str());
        return 0;
    }
    const int x = where == "right" ? rightEnd : std::atoi(where.c_str());
    if (const std::string difference = Compare(shot, level, x); !difference.empty()) {
        std::fprintf(stderr, "from picture column %d: %s\n", x, difference.c_str());
        return 1;
    }
    return 0;
}
