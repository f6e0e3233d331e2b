#include "tools/CartridgeBuilder.h"
// STUB
const KindTable* KindTableFor(int) { return nullptr; }
std::vector<uint8_t> PackTiles(const std::vector<Tile>&) { return {}; }
CartridgeBuilder::CartridgeBuilder() : banks_(16, std::vector<uint8_t>(0x4000, 0)) {}
bool CartridgeBuilder::Place(int, uint32_t, const std::vector<uint8_t>&) { return false; }
uint32_t CartridgeBuilder::Allocate(int, size_t) { return 0; }
bool CartridgeBuilder::AddLevel(int, const LevelSpec&) { return false; }
bool CartridgeBuilder::AddSpriteTiles(const std::vector<Tile>&) { return false; }
bool CartridgeBuilder::Finish() { return false; }
std::vector<uint8_t> CartridgeBuilder::FileBytes() const { return {}; }
bool CartridgeBuilder::Write(const std::string&) const { return false; }
void CartridgeBuilder::LoadIntoRom() const {}
