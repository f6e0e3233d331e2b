// Cartridges with one kind of damage each, as the editor must meet them: small valid
// cartridges (SmallCartridge) whose level 0 breaks one limit of the game's data.
#pragma once

#include <string>
#include <vector>

#include "tools/CartridgeBuilder.h"

struct DamagedCartridge {
    std::string name;          // a file-name friendly name
    std::vector<uint8_t> file; // the whole .nes file
    std::string reason;        // what an Open of it reports, after "not a Tamlo cartridge: "
};

std::vector<DamagedCartridge> DamagedCartridges();
