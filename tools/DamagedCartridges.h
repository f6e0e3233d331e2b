// Cartridges with one kind of damage each, as the editor must meet them: small valid
// cartridges (SmallCartridge) whose level 0 breaks one limit of the game's data.
#pragma once

#include <string>
#include <vector>

#include "tools/CartridgeBuilder.h"

struct DamagedCartridge {
    std::string name;          // a file-name friendly name
    std::vector<uint8_t> file; // the whole .nes file
    bool reportedOnOpen;       // the damage shows when level 0 loads (else in the first redraw)
};

std::vector<DamagedCartridge> DamagedCartridges();
