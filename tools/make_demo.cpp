// tamlo-make-demo OUT.nes: writes the demo cartridge, 50 levels of synthetic data.
#include <cstdio>

#include "tools/CartridgeBuilder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.nes\n", argv[0]);
        return 2;
    }
    const CartridgeBuilder demo = DemoCartridge();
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
