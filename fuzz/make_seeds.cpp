// Writes the fuzzer's seed corpus: the demo cartridge with short scripts of user actions,
// every damaged-cartridge fixture, and small cartridges with unusual but legal data.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/CartridgeBuilder.h"
#include "tools/DamagedCartridges.h"

namespace {

bool WriteSeed(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One step of the fuzz target's script: x, y and the operation, plus a level for operation 2.
// The target reads from the end of the script and takes an integer's first byte as its high
// byte, so each step is laid out back to front and the first step goes last.
struct Step {
    int op, x, y, level = -1;
};

std::vector<uint8_t> Script(const std::vector<Step>& steps) {
    std::vector<uint8_t> bytes;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        const int x = it->x + 8, y = it->y + 8;
        if (it->level >= 0) bytes.push_back(uint8_t(it->level));
        bytes.insert(bytes.end(), {uint8_t(it->op), uint8_t(y & 0xFF), uint8_t(y >> 8),
                                   uint8_t(x & 0xFF), uint8_t(x >> 8)});
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;

    const CartridgeBuilder demo = DemoCartridge();
    if (!demo.error.empty()) {
        std::fprintf(stderr, "demo: %s\n", demo.error.c_str());
        return 1;
    }
    const std::vector<uint8_t> demoFile = demo.FileBytes();
    ok &= WriteSeed(dir, "demo.nes", demoFile);
    // Jump to a level, run frames, press, drag and release.
    for (int level : {5, 8, 12, 17, 30, 37, 49}) {
        const auto script = Script({{2, 0, 0, level}, {6, 0, 0}, {3, 120, 60}, {4, 140, 80},
                                    {4, 150, 90}, {5, 150, 90}, {3, 30, 300}, {9, 0, 0}, {1, 0, 0}});
        ok &= WriteSeed(dir, "demo-level-" + std::to_string(level) + ".nes", Cat(demoFile, script));
    }
    for (const DamagedCartridge& damaged : DamagedCartridges()) {
        ok &= !damaged.file.empty() && WriteSeed(dir, damaged.name + ".nes", damaged.file);
    }

    LevelSpec odd = SmallLevel(255);
    odd.tiles.push_back(TileLoad{5, 250, {UniformTile(1), UniformTile(2), UniformTile(3), UniformTile(1),
                                             UniformTile(2), UniformTile(3), UniformTile(1), UniformTile(2)}});
    odd.objects = {{6, 0, {0xF0, 0xFF, 0xFF, 0xFF, 100}}, {8, 0, {0x00, 0x01, 0x10, 0x00, 200, 10}},
                   {5, 0, {0x10, 0x00, 190, 5}}, {0, 0, {0x20, 0x00, 0, 255}}, {12, 0, {0xFF, 0xFF, 255}}};
    const CartridgeBuilder oddCartridge = SmallCartridgeWith(odd);
    if (!oddCartridge.error.empty()) std::fprintf(stderr, "odd values: %s\n", oddCartridge.error.c_str());
    std::vector<uint8_t> oddFile = oddCartridge.FileBytes();
    // The builder refuses a bank that does not exist; give the second tile-list entry one here.
    auto at = [&](int bank, int address) -> uint8_t& { return oddFile.at(16 + bank * 0x4000 + (address - 0x8000)); };
    const int header = at(1, 0x8070) | at(1, 0x8071) << 8;
    const int tileList = at(1, header + 14) | at(1, header + 15) << 8;
    at(1, tileList + 5) = 200;
    ok &= oddCartridge.error.empty() && WriteSeed(dir, "odd-values.nes", oddFile);

    ok &= WriteSeed(dir, "header-only.nes", std::vector<uint8_t>(16, 0));
    if (!ok) std::fprintf(stderr, "could not write every seed to %s\n", dir.c_str());
    return ok ? 0 : 1;
}
