// The editor's hot paths on a synthetic cartridge: one redraw cycle and one level load.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include <memory>

#include "editor/Editor.h"
#include "editor/EditorSession.h"
#include "level/LevelLoader.h"
#include "level/LevelState.h"
#include "objects/ObjectList.h"
#include "rom/Cartridge.h"
#include "tools/CartridgeBuilder.h"
#include "widgets/Surface.h"
#include "widgets/WidgetSet.h"

namespace {

constexpr int kTypicalLevel = 0;  // 40 squares wide, a picker of 100 squares, 34 objects
constexpr int kLargestLevel = 8;  // 255 squares wide, a picker of 252 squares

std::unique_ptr<EditorSession> session;
int reports = 0;

void CountReport(const char*, const char*) { ++reports; }

Tile PatternTile(int seed) {
    Tile t{};
    for (int i = 0; i < 16; ++i) t[i] = uint8_t(seed * 37 + i * 11 + (i * i * seed) % 7);
    return t;
}

LevelSpec BenchLevel(int width, int squareCount, std::vector<ObjectSpec> objects) {
    LevelSpec level;
    level.width = uint8_t(width);
    level.palette = {0x0F, 0x16, 0x27, 0x30, 0x1A, 0x2A, 0x3A, 0x11, 0x21, 0x31, 0x07, 0x17, 0x28};
    level.name = {'B', 'e', 'n', 'c', 'h', 0xFF};
    TileLoad load{3, 0, {}};
    for (int i = 0; i < 128; ++i) load.tiles.push_back(PatternTile(i + width));
    level.tiles = {load};
    for (int s = 0; s < squareCount; ++s) {
        SquareDef def{};
        for (int i = 0; i < 16; ++i) def[i] = uint8_t((s * 5 + i) % 128);
        def[16] = uint8_t(s * 29);
        level.squares.push_back(def);
    }
    for (int i = 0; i < width * 6; ++i) level.map.push_back(uint8_t((i * 7) % squareCount));
    level.objects = std::move(objects);
    return level;
}

// 34 objects of all seven kinds spread over a 40-square level.
std::vector<ObjectSpec> MixedObjects() {
    std::vector<ObjectSpec> objects;
    const uint8_t codes[] = {12, 3, 2, 5, 0, 6, 8};
    int count[16] = {};
    for (int i = 0; i < 34; ++i) {
        const uint8_t code = codes[i % 7];
        const uint8_t index = uint8_t(count[code]++);
        const int x = 16 + i * 36;
        const uint8_t xl = uint8_t(x & 0xFF), xh = uint8_t(x >> 8);
        const int x2 = x + 40;
        std::vector<uint8_t> record;
        switch (code) {
            case 12: case 3: case 2: record = {xl, xh, uint8_t(40 + i * 3)}; break;
            case 5: record = {xl, xh, 20, 90, 0}; break;
            case 0: record = {xl, xh, 10, 120}; break;
            case 6: record = {xl, xh, uint8_t(x2 & 0xFF), uint8_t(x2 >> 8), 150, 0, 0, 0}; break;
            case 8: record = {xl, xh, uint8_t(x2 & 0xFF), uint8_t(x2 >> 8), 30, 110, 0}; break;
        }
        objects.push_back({code, index, record});
    }
    return objects;
}

std::vector<Tile> SpriteTiles() {
    std::vector<Tile> tiles;
    for (int i = 0; i < 23; ++i) {
        Tile t{};
        for (int r = 0; r < 8; ++r) t[r] = t[r + 8] = uint8_t(r < 4 ? 0x3C : 0x7E);
        tiles.push_back(t);
    }
    return tiles;
}

const CartridgeBuilder& BenchCartridge() {
    static const CartridgeBuilder cartridge = [] {
        CartridgeBuilder b;
        const bool ok = b.AddLevel(kTypicalLevel, BenchLevel(40, 100, MixedObjects())) &&
                        b.AddLevel(kLargestLevel, BenchLevel(255, 252, {{1, 0, {}}})) &&
                        b.AddSpriteTiles(SpriteTiles()) && b.Finish();
        if (!ok) {
            std::fprintf(stderr, "bench cartridge: %s\n", b.error.c_str());
            std::exit(1);
        }
        return b;
    }();
    return cartridge;
}

// A fresh editor with the bench cartridge open at `level`.
void OpenAt(int level) {
    session.reset();
    session = std::make_unique<EditorSession>(CountReport);
    BenchCartridge().LoadIntoRom();
    ShowLevel(level);
}

void CheckUsable(benchmark::State& state) {
    if (!IsCartridgeUsable() || reports) state.SkipWithError("the bench cartridge was reported damaged");
}

void BM_Floor(benchmark::State& state) {
    OpenAt(kTypicalLevel);
    for (auto _ : state) widgetSet.Compose();
    CheckUsable(state);
}

void BM_RedrawCycle(benchmark::State& state) {
    OpenAt(kTypicalLevel);
    // Grab the first item (a crystal at x 16, y 40) and keep dragging it back and forth.
    pointerState.buttonDown = 1;
    objectList.ClickAt(20, 40);
    if (objectList.selectedOffset < 0) state.SkipWithError("no object grabbed");
    int step = 0;
    for (auto _ : state) {
        pointerState.x = 16 + 20 + (step++ % 64);
        pointerState.y = 16 + 60;
        objectList.UpdateAndDraw();
        squaresList.DrawListCursor("SquaresList");
        levelState.DrawCellCursor();
        widgetSet.Compose();
    }
    CheckUsable(state);
}

void BM_LoadLevel(benchmark::State& state) {
    const int level = int(state.range(0));
    OpenAt(level);
    for (auto _ : state) LoadLevel(levelState, level);
    CheckUsable(state);
}

}  // namespace

BENCHMARK(BM_Floor)->Name("floor")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedrawCycle)->Name("redraw_cycle")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadLevel)->Name("load_level_typical")->Arg(kTypicalLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLevel)->Name("load_level_largest")->Arg(kLargestLevel)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
