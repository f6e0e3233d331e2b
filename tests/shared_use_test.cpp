// The search for a square's other uses, which turns the address map round, against the plain
// search through every byte of every level's squares, on the demo and on cartridges of random bytes
// (headers pointing anywhere: into bank 15, past the map, across the window's end).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "editor/SharedUse.h"
#include "level/LevelLoader.h"
#include "level/LevelState.h"
#include "rom/RomImage.h"
#include "tools/CartridgeBuilder.h"

namespace {

// Works out by brute force which squares share a byte with the asked one, and holds SquareUses to
// the same answer. Each square is turned into the bank and offset pairs its bytes land on, so two
// levels that reach the same bytes through different addresses still match. Bytes that Locate
// can't place are dropped, and a square with none left has no uses. Results are compared as whole
// vectors, so order counts too: the asked level first, then the others ascending.
std::vector<SquareUse> PlainSquareUses(const RomImage& rom, int level, int square) {
    const auto bytes = [&](const LevelHeader& h, int s) {
        std::vector<std::pair<size_t, size_t>> found;
        for (unsigned i = 0; i < kSquareBytes; ++i) {
            size_t b, o;
            if (rom.Locate(h.squaresBank, unsigned(h.squaresAddress) + kSquareBytes * unsigned(s) + i, b, o)) found.emplace_back(b, o);
        }
        return found;
    };
    const auto target = bytes(ReadLevelHeader(rom, level), square);
    std::vector<SquareUse> uses;
    if (target.empty()) return uses;
    for (int pass = 0; pass < 2; ++pass) {
        for (int n = 0; n < kLevelCount; ++n) {
            // With level 12, pass 0 takes n = 12 alone and pass 1 takes the rest.
            if ((pass == 0) != (n == level)) continue;
            const LevelHeader h = ReadLevelHeader(rom, n);
            for (int s = 0; s <= SquaresList::MaxSquareIndex(n); ++s) {
                // One common byte is enough, and the flag lists a square once however many it
                // shares.
                bool shared = false;
                for (const auto& byte : bytes(h, s)) {
                    for (const auto& t : target) shared |= byte == t;
                }
                if (shared) uses.push_back({n, s, CellsHolding(rom, h, s)});
            }
        }
    }
    return uses;
}

TEST(SharedUseTest, TheTurnedMapFindsWhatThePlainSearchFinds) {
    RomImage demo;
    const std::vector<uint8_t> file = DemoCartridge().FileBytes();
    demo.LoadCartridgeBytes(file.data(), file.size());
    for (const auto& [level, square] : {std::pair{0, 0}, {0, 5}, {12, 40}, {30, 99}, {49, 131}}) {
        EXPECT_EQ(SquareUses(demo, level, square), PlainSquareUses(demo, level, square)) << level << " " << square;
    }
    // The seed is fixed, so the same cartridges and questions come up each run.
    std::mt19937 random(40);
    for (int round = 0; round < 6; ++round) {
        RomImage rom;
        rom.AllocateBanks();
        for (auto& bank : rom.banks) {
            for (auto& byte : bank) byte = uint8_t(random());
        }
        for (int ask = 0; ask < 4; ++ask) {
            const int level = int(random() % kLevelCount), square = int(random() % 256);
            EXPECT_EQ(SquareUses(rom, level, square), PlainSquareUses(rom, level, square)) << round << " " << level << " " << square;
        }
    }
}

}  // namespace
