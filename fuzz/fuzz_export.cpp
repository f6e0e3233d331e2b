// Arbitrary bytes as a cartridge drawn by tamlo-export, with the pictures made in memory.
//
// The first 262,160 bytes are the cartridge file (shorter inputs are short files), taken in as
// the export takes a file it has read. Bytes past that choose up to four pictures: a level, with
// or without objects, and a scale; without them, level 0 with objects at scale 1. Each picture
// drawn is checked (its size, a palette of distinct colours that every pixel's entry lies in)
// and encoded as the PNG file the export would write, which is read back with libpng and must
// give the same pixels at the scale. The last of several pictures is drawn again by a painter of
// its own, which must give the same: a picture never depends on the levels drawn before it.
#include <fuzzer/FuzzedDataProvider.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "tools/LevelPicture.h"

namespace {

[[noreturn]] void Trap(const char* what, int level, const std::string& detail = "") {
    std::fprintf(stderr, "fuzz_export: level %d: %s %s\n", level, what, detail.c_str());
    std::abort();
}

struct Choice {
    int level;
    bool objects;
    int scale;
};

// The pixels of a PNG file as red, green, blue bytes, read with libpng's simplified reader.
bool ReadPng(const std::vector<uint8_t>& file, int& width, int& height, std::vector<uint8_t>& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
    image.format = PNG_FORMAT_RGB;
    width = int(image.width);
    height = int(image.height);
    rgb.resize(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
    png_image_free(&image);
    return ok;
}

void CheckPicture(const LevelPicture& picture, const Choice& c) {
    const int level = c.level;
    if (picture.width <= 0 || picture.height <= 0 || picture.width % 32 != 0 || picture.height % 32 != 0) {
        Trap("picture size", level, std::to_string(picture.width) + " x " + std::to_string(picture.height));
    }
    const size_t count = size_t(picture.width) * size_t(picture.height);
    if (picture.palette.size() > 256) Trap("palette over 256 colours", level);
    if (picture.pixels.size() != count * (picture.palette.empty() ? 3 : 1)) Trap("pixel count", level);
    if (!picture.palette.empty()) {
        const std::set<LevelPicture::Colour> distinct(picture.palette.begin(), picture.palette.end());
        if (distinct.size() != picture.palette.size()) Trap("a colour twice in the palette", level);
        const uint8_t top = *std::max_element(picture.pixels.begin(), picture.pixels.end());
        if (top >= picture.palette.size()) Trap("a pixel outside the palette", level);
    }

    // Kept from one input to the next: megabytes allocated afresh for every picture, and faulted
    // in page by page, would cost more than the rest of the checks.
    static std::vector<uint8_t> png, read;
    std::string error;
    if (!PngBytes(picture, c.scale, png, error)) Trap("no PNG:", level, error);
    int width = 0, height = 0;
    if (!ReadPng(png, width, height, read)) Trap("the PNG cannot be read back", level);
    if (width != picture.width * c.scale || height != picture.height * c.scale) Trap("PNG size", level);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = read.data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x) {
            const size_t at = size_t(y / c.scale) * size_t(picture.width) + size_t(x / c.scale);
            const uint8_t* want =
                picture.palette.empty() ? &picture.pixels[at * 3] : picture.palette[picture.pixels[at]].data();
            if (!std::equal(row + x * 3, row + x * 3 + 3, want)) {
                Trap("PNG pixel differs", level, std::to_string(x) + ", " + std::to_string(y));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t fileSize = std::min(size, size_t(kCartridgeFileSize));
    RomImage rom;
    rom.LoadCartridgeBytes(data, fileSize);

    std::vector<Choice> choices;
    FuzzedDataProvider script(data + fileSize, size - fileSize);
    while (choices.size() < 4 && script.remaining_bytes() > 0) {
        const int level = script.ConsumeIntegralInRange(0, 49);
        const bool objects = script.ConsumeBool();
        choices.push_back({level, objects, script.ConsumeIntegralInRange(1, kMaxScale)});
    }
    if (choices.empty()) choices.push_back({0, true, 1});

    LevelPainter painter(rom.banks);
    LevelPicture last;
    RenderStatus lastStatus = RenderStatus::NoSurface;
    for (Choice& c : choices) {
        LevelPicture picture;
        lastStatus = painter.Render(c.level, c.objects, picture);
        if (lastStatus != RenderStatus::Rendered) continue;
        // Large scales only for small pictures, so that an input stays quick.
        while (c.scale > 1 && size_t(picture.width) * size_t(picture.height) * size_t(c.scale * c.scale) > (1u << 21)) {
            --c.scale;
        }
        CheckPicture(picture, c);
        last = std::move(picture);
    }

    // A first picture is drawn alone already.
    if (choices.size() == 1) return 0;
    const Choice& c = choices.back();
    LevelPicture alone;
    const RenderStatus aloneStatus = LevelPainter(rom.banks).Render(c.level, c.objects, alone);
    if (aloneStatus != lastStatus) Trap("drawn alone, the level gets another outcome", c.level);
    // Colours are numbered as first met, so equal pictures have equal palettes and entries too.
    if (aloneStatus == RenderStatus::Rendered && (alone.width != last.width || alone.height != last.height ||
                                                 alone.palette != last.palette || alone.pixels != last.pixels)) {
        Trap("drawn alone, the picture differs", c.level);
    }
    return 0;
}
