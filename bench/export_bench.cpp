// tamlo-export's work on every level of the demo cartridge, against its floor: the level's map
// tiles copied as ready rows into one picture of the map's size, and zlib at the export's level
// over the same indexed pixels as the picture's PNG holds them. Times are per level, thread CPU
// time: the wait for the disk when each picture is flushed is not in them.

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/Alternate.h"
#include "tools/CartridgeBuilder.h"
#include "tools/LevelPicture.h"

namespace {

constexpr clockid_t kClock = CLOCK_THREAD_CPUTIME_ID;
constexpr int kZlibLevel = 6;  // the export's
constexpr int kSquare = 32;

// What the floor needs of one level: the map's size and its picture's PNG rows (a filter byte,
// then one palette entry per pixel, or three bytes where a palette cannot hold the colours).
struct FloorLevel {
    int width = 0, height = 0;
    std::vector<uint8_t> rows;
};

FloorLevel Prepare(const LevelPicture& picture) {
    FloorLevel level{picture.width, picture.height, {}};
    const std::vector<uint8_t> rgb = picture.Rgb();
    std::map<uint32_t, uint8_t> palette;
    std::vector<uint8_t> indices;
    const size_t count = size_t(picture.width) * size_t(picture.height);
    for (size_t i = 0; i < count && palette.size() <= 256; ++i) {
        const uint8_t* p = &rgb[i * 3];
        const uint32_t colour = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        indices.push_back(palette.emplace(colour, uint8_t(palette.size())).first->second);
    }
    const bool indexed = palette.size() <= 256;
    const size_t rowBytes = size_t(picture.width) * (indexed ? 1 : 3);
    for (int y = 0; y < picture.height; ++y) {
        level.rows.push_back(0);
        const uint8_t* row = indexed ? &indices[size_t(y) * rowBytes] : &rgb[size_t(y) * rowBytes];
        level.rows.insert(level.rows.end(), row, row + rowBytes);
    }
    return level;
}

// The floor of one level: every map tile's eight pre-drawn 24-byte rows copied into a picture of
// the map's size, and the picture's PNG rows deflated.
class Floor {
public:
    explicit Floor(std::vector<FloorLevel> levels) : levels_(std::move(levels)) {
        for (size_t i = 0; i < sizeof rows_; ++i) (&rows_[0][0])[i] = uint8_t(i * 7);
    }

    double Run() {
        double total = 0;
        for (const FloorLevel& level : levels_) {
            total += bench::Timed(kClock, [&] { Draw(level), Deflate(level); });
        }
        return total / double(levels_.size());
    }

private:
    void Draw(const FloorLevel& level) {
        const size_t pitch = size_t(level.width) * 3;
        picture_.resize(pitch * size_t(level.height));
        size_t n = 0;
        for (int y = 0; y < level.height; y += 8) {
            for (int x = 0; x < level.width; x += 8) {
                const uint8_t* from = rows_[n++ % kDrawn];
                uint8_t* to = picture_.data() + size_t(y) * pitch + size_t(x) * 3;
                for (int r = 0; r < 8; ++r) std::memcpy(to + r * pitch, from + r * 24, 24);
            }
        }
    }

    void Deflate(const FloorLevel& level) {
        uLongf size = compressBound(uLong(level.rows.size()));
        packed_.resize(size);
        if (compress2(packed_.data(), &size, level.rows.data(), uLong(level.rows.size()), kZlibLevel) != Z_OK) {
            std::fprintf(stderr, "export floor: zlib failed\n");
            std::exit(1);
        }
    }

    static constexpr size_t kDrawn = 128;
    std::vector<FloorLevel> levels_;
    std::vector<uint8_t> picture_, packed_;
    uint8_t rows_[kDrawn][192];
};

}  // namespace

int main() {
    const CartridgeBuilder demo = DemoCartridge();
    if (!demo.error.empty()) {
        std::fprintf(stderr, "export bench: %s\n", demo.error.c_str());
        return 1;
    }
    char folder[] = "/tmp/tamlo-export-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("export bench");
        return 1;
    }

    // The levels the export draws without --level, in its order.
    std::vector<int> levels;
    for (int n = 0; n < 50; ++n) {
        if (n != 16) levels.push_back(n);
    }
    // The painter works in a screenless session of its own, as in the tool.
    LevelPainter painter(demo.Banks());
    std::vector<FloorLevel> floorLevels;
    for (int n : levels) {
        LevelPicture picture;
        if (painter.Render(n, true, picture) != RenderStatus::Rendered) {
            std::fprintf(stderr, "export bench: level %d of the demo is not drawn\n", n);
            return 1;
        }
        floorLevels.push_back(Prepare(picture));
    }
    Floor floor(std::move(floorLevels));

    // Each sample is one whole export: every level drawn and written as the tool does it.
    auto exportAll = [&] {
        double total = 0;
        for (int n : levels) {
            char name[32];
            std::snprintf(name, sizeof name, "/level-%02d.png", n);
            std::string error;
            total += bench::Timed(kClock, [&] {
                LevelPicture picture;
                if (painter.Render(n, true, picture) != RenderStatus::Rendered ||
                    !WritePng(folder + std::string(name), picture, 1, error)) {
                    std::fprintf(stderr, "export bench: level %d: %s\n", n, error.c_str());
                    std::exit(1);
                }
            });
        }
        return total / double(levels.size());
    };
    bench::Alternate("tamlo-export of all levels of the demo, per level (thread CPU time)",
                     "map tiles copied as rows + zlib of the indexed pixels", 2.0, [&] { return floor.Run(); },
                     exportAll, 9);
    std::filesystem::remove_all(folder);
    return 0;
}
