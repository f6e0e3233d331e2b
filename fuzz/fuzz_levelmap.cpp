// The map readers of tamlo-level on arbitrary bytes: a TMX or JSON map read, then planned as an
// import into level 0 of the demo cartridge with and without --force. Beyond the absence of
// faults: a refused plan writes nothing, and an accepted one only bytes of bank 1 (records) and
// the level's map bank, each a byte that differs.
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "editor/LevelMap.h"
#include "editor/LevelTransfer.h"
#include "level/LevelLoader.h"
#include "rom/CartridgeLayout.h"
#include "rom/RomImage.h"
#include "tools/CartridgeBuilder.h"

namespace {

const RomImage& Demo() {
    static const RomImage rom = [] {
        RomImage r;
        r.banks = DemoCartridge().Banks();
        return r;
    }();
    return rom;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxMapFileBytes) return 0;
    LevelMap map;
    std::string error;
    if (!ReadLevelMap(std::span<const uint8_t>(data, size), map, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    const RomImage& rom = Demo();
    const LevelHeader header = ReadLevelHeader(rom, 0);
    for (const bool force : {false, true}) {
        std::vector<BankByte> writes;
        if (!PlanImport(rom, 0, map, force, writes, error)) {
            if (!writes.empty() || error.empty()) std::abort();
            continue;
        }
        for (const BankByte& w : writes) {
            if ((w.bank != layout::kHeaderBank && int(w.bank) != header.mapBank) || rom.banks[w.bank][w.offset] == w.value) {
                std::fprintf(stderr, "fuzz_levelmap: a write to bank %d offset %d\n", w.bank, w.offset);
                std::abort();
            }
        }
    }
    return 0;
}
