// Writes the seed corpora of the tools' fuzz targets.
//   fuzz_patch: patches of its fixed source made by both makers and by hand (literal and run
//   records, an empty run, a cut, no records; every kind of BPS action) as patch files; a BPS
//   patch's header and actions with its target checksum, for the target to seal; edit scripts;
//   two files for a round trip.
//   fuzz_export: the demo cartridge alone and with choices of levels (level 16 and the last
//   among them), objects and scales; a damaged cartridge; a header alone.
// Both targets read their choices from the end of the input, each integer's first byte the
// highest, so those bytes are laid out back to front.
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/PatchSource.h"
#include "rom/BpsPatch.h"
#include "tools/CartridgeBuilder.h"
#include "tools/DamagedCartridges.h"
#include "tools/IpsPatch.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool WriteSeed(const std::string& dir, const std::string& name, const Bytes& bytes) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
    return bool(out);
}

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Noise(size_t size, uint32_t seed) {
    Bytes b(size);
    for (auto& v : b) {
        seed = seed * 1103515245u + 12345u;
        v = uint8_t(seed >> 16);
    }
    return b;
}

// fuzz_patch's modes, in the input's last byte.
enum Mode : uint8_t { kPatchFile = 0, kSealedBps = 1, kEditScript = 2, kTwoFiles = 3 };

bool WritePatchSeeds(const std::string& dir) {
    const Bytes source = PatchFuzzSource();
    // Bytes changed here and there, a run, and growth.
    Bytes changed = source;
    changed[0] ^= 0xFF;
    changed[1000] = 7;
    std::fill(changed.begin() + 4000, changed.begin() + 4100, 0xAB);
    changed = Cat(changed, Noise(100, 1));
    // Blocks moved, a new block written twice, and a cut.
    const Bytes fresh = Noise(300, 2);
    Bytes moved = Cat(Cat(Bytes(source.begin() + 2048, source.begin() + 4096), fresh),
                      Cat(Bytes(source.begin(), source.begin() + 2048), fresh));
    const Bytes shorter(source.begin(), source.begin() + 5000);

    bool ok = true;
    std::string error;
    auto withMode = [](Bytes b, Mode mode) {
        b.push_back(mode);
        return b;
    };
    Bytes patch;
    ok &= MakeIps(source, changed, patch, error) && WriteSeed(dir, "ips-changed", withMode(patch, kPatchFile));
    ok &= MakeIps(source, Cat(source, Bytes(70000, 0x11)), patch, error) &&
          WriteSeed(dir, "ips-long-run", withMode(patch, kPatchFile));
    const Bytes cut = {'P', 'A', 'T', 'C', 'H', 0, 0, 10, 0, 2, 0xAA, 0xBB, 'E', 'O', 'F', 0, 0x1F, 0x40};
    ok &= WriteSeed(dir, "ips-cut", withMode(cut, kPatchFile));
    ok &= WriteSeed(dir, "ips-nothing", withMode({'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F'}, kPatchFile));
    // A run of no bytes far past the end, which writes nothing and so lengthens nothing.
    const Bytes emptyRun = {'P', 'A', 'T', 'C', 'H', 0x78, 0, 0, 0, 0, 0, 0, 0x1E, 'E', 'O', 'F'};
    ok &= WriteSeed(dir, "ips-empty-run", withMode(emptyRun, kPatchFile));
    // Results the limits refuse: two bytes from offset 0xFFFFFF, one past 16 MiB; an empty
    // target (sizes 8192, 0 and no metadata, for the target to seal with the empty file's CRC32, 0).
    const Bytes past = {'P', 'A', 'T', 'C', 'H', 0xFF, 0xFF, 0xFF, 0, 2, 0xAA, 0xBB, 'E', 'O', 'F'};
    ok &= WriteSeed(dir, "ips-past-the-limit", withMode(past, kPatchFile));
    ok &= WriteSeed(dir, "sealed-bps-empty-target", withMode({0x00, 0xBF, 0x80, 0x80, 0, 0, 0, 0}, kSealedBps));
    const std::vector<std::pair<std::string, Bytes>> targets = {
        {"bps-changed", changed}, {"bps-moved", moved}, {"bps-shorter", shorter}};
    for (const auto& [name, target] : targets) {
        ok &= MakeBps(source, target, patch, error) && WriteSeed(dir, name, withMode(patch, kPatchFile));
    }
    // The moved file's patch without "BPS1" and its checksums, then its target CRC32 as the
    // target reads it (4 bytes from the end, the highest first).
    ok &= MakeBps(source, moved, patch, error);
    Bytes body(patch.begin() + 4, patch.end() - 12);
    const uint32_t targetCrc = BpsCrc32(moved.data(), moved.size());
    for (int i = 0; i < 4; ++i) body.push_back(uint8_t(targetCrc >> (8 * i)));
    ok &= WriteSeed(dir, "sealed-bps-moved", withMode(body, kSealedBps));

    for (uint32_t seed : {3u, 4u, 5u}) {
        ok &= WriteSeed(dir, "edits-" + std::to_string(seed), withMode(Noise(64 * seed, seed), kEditScript));
    }
    // The original's length (two bytes, the highest read first) before the mode.
    const Bytes original = Noise(600, 6);
    Bytes edited = Cat(Bytes(original.begin() + 300, original.end()), Bytes(original.begin(), original.begin() + 300));
    edited[10] ^= 1;
    Bytes pair = Cat(original, edited);
    pair.push_back(uint8_t(original.size() & 0xFF));
    pair.push_back(uint8_t(original.size() >> 8));
    ok &= WriteSeed(dir, "two-files", withMode(pair, kTwoFiles));
    if (!error.empty()) std::fprintf(stderr, "patch seeds: %s\n", error.c_str());
    return ok && error.empty();
}

struct Choice {
    int level;
    bool objects;
    int scale;
};

// fuzz_export's choices after the cartridge: per choice a level, objects or not and a scale,
// read from the end.
Bytes Choices(const std::vector<Choice>& choices) {
    Bytes bytes;
    for (auto it = choices.rbegin(); it != choices.rend(); ++it) {
        bytes.insert(bytes.end(), {uint8_t(it->scale - 1), uint8_t(it->objects ? 1 : 0), uint8_t(it->level)});
    }
    return bytes;
}

bool WriteExportSeeds(const std::string& dir) {
    const CartridgeBuilder demo = DemoCartridge();
    if (!demo.error.empty()) {
        std::fprintf(stderr, "demo: %s\n", demo.error.c_str());
        return false;
    }
    const Bytes file = demo.FileBytes();
    bool ok = WriteSeed(dir, "demo.nes", file);
    ok &= WriteSeed(dir, "demo-16-17.nes", Cat(file, Choices({{16, true, 1}, {17, false, 2}})));
    ok &= WriteSeed(dir, "demo-49-3-30.nes", Cat(file, Choices({{49, true, 1}, {3, true, 3}, {30, false, 1}})));
    const std::vector<DamagedCartridge> damaged = DamagedCartridges();
    ok &= !damaged.empty() && WriteSeed(dir, damaged.front().name + ".nes",
                                        Cat(damaged.front().file, Choices({{0, true, 1}, {1, true, 1}})));
    ok &= WriteSeed(dir, "header-only.nes", Bytes(16, 0));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_tool_seeds PATCH_CORPUS_DIR EXPORT_CORPUS_DIR\n");
        return 2;
    }
    const bool ok = WritePatchSeeds(argv[1]) && WriteExportSeeds(argv[2]);
    return ok ? 0 : 1;
}
