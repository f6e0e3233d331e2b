// tamlo-make-demo OUT.nes: writes the demo cartridge, 50 levels of synthetic data, with a program
// of its own that shows and scrolls the level the game starts at (tools/demo/demo.s).
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/CartridgeBuilder.h"

namespace {
// The assembled program: the top 4 KiB of the fixed bank 15, 0xF000-0xFFFF, vectors included.
const std::vector<uint8_t> kProgram = {
#include "demo_program.inc"
};
constexpr int kProgramBank = 15;
// Bank 15 is switched in at 0xC000, the builder places by the 0x8000 window: 0xF000 is 0xB000.
constexpr uint32_t kProgramPlace = 0xB000;
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.nes\n", argv[0]);
        return 2;
    }
    CartridgeBuilder demo = DemoCartridge();
    // Nothing of the levels lies in bank 15: Place refuses the program if that ever changes.
    if (demo.error.empty()) demo.Place(kProgramBank, kProgramPlace, kProgram);
    if (!demo.error.empty()) {
        std::fprintf(stderr, "tamlo-make-demo: %s\n", demo.error.c_str());
        return 1;
    }
    if (!demo.Write(argv[1])) {
        std::fprintf(stderr, "tamlo-make-demo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
