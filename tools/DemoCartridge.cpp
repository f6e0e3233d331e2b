#include "tools/CartridgeBuilder.h"
// STUB
CartridgeBuilder DemoCartridge() { return {}; }
CartridgeBuilder SmallCartridge(int, const std::vector<ObjectSpec>&) { return {}; }
