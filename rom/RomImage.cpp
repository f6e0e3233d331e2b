#include "rom/RomImage.h"
// STUB
RomImage romImage;
void RomImage::AllocateBanks() { banks.assign(kBankCount, std::vector<uint8_t>(kBankSize, 0)); }
void RomImage::SelectBank(int bank) { selectedBank = bank; }
int RomImage::CurrentBank() const { return selectedBank; }
int RomImage::ReadByte(unsigned) const { return 0; }
void RomImage::WriteByte(unsigned, uint8_t) {}
int RomImage::ReadWord(unsigned a) const { return ReadByte(a) | (ReadByte(a + 1) << 8); }
void RomImage::UnpackTiles(uint8_t*, unsigned, int) const {}
int RomImage::LoadCartridge(const std::string&) { return 1; }
int RomImage::SaveCartridge(const std::string&) const { return 1; }
