#include "rom/RomImage.h"


#include <algorithm>
#include <cstdio>
#include <memory>

#include "rom/Cartridge.h"
#include "rom/FileReplace.h"

RomImage romImage;

namespace {
ByteWriteHook byteWriteHook = nullptr;
}  // namespace

void SetByteWriteHook(ByteWriteHook hook) { byteWriteHook = hook; }

namespace {
constexpr unsigned kWindowStart = 0x8000;
constexpr unsigned kFixedStart = 0xC000;
constexpr unsigned kMapEnd = 0x10000;
constexpr int kFixedBank = kBankCount - 1;
constexpr size_t kBanksBytes = size_t(kBankCount) * kBankSize;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void RomImage::AllocateBanks() {
    banks.resize(kBankCount);
    for (auto& bank : banks) bank.resize(kBankSize, 0);
}

void RomImage::SelectBank(int bank) { selectedBank = bank; }

int RomImage::CurrentBank() const { return selectedBank; }

// A selected bank outside 0-15 (damaged data can ask for one) maps nothing, as do banks never
// allocated.
bool RomImage::Locate(unsigned address, size_t& bank, size_t& offset) const {
    if (address < kWindowStart || address >= kMapEnd) return false;
    int number = address < kFixedStart ? selectedBank : kFixedBank;
    offset = address < kFixedStart ? address - kWindowStart : address - kFixedStart;
    if (number < 0 || size_t(number) >= banks.size()) return false;
    bank = size_t(number);
    return offset < banks[bank].size();
}

int RomImage::ReadByte(unsigned address) const {
    size_t bank, offset;
    return Locate(address, bank, offset) ? banks[bank][offset] : 0;
}

void RomImage::WriteByte(unsigned address, uint8_t value) {
    size_t bank, offset;
    if (!Locate(address, bank, offset)) return;
    const uint8_t before = banks[bank][offset];
    banks[bank][offset] = value;
    if (byteWriteHook) byteWriteHook(bank, offset, before, value);
}

bool RomImage::PutBankByte(size_t bank, size_t offset, uint8_t value) {
    if (bank >= banks.size() || offset >= banks[bank].size()) return false;
    banks[bank][offset] = value;
    return true;
}

int RomImage::ReadWord(unsigned address) const { return ReadByte(address) | (ReadByte(address + 1) << 8); }

void RomImage::UnpackTiles(uint8_t* out, unsigned address, int count) const {
    unsigned p = address;
    for (int tile = 0; tile < count; ++tile) {
        int control = ReadByte(p);
        int repeated = (control >> 4) + 1;
        int copies = control & 0x0F;
        int remaining = 16;
        int literals = 0;
        while (remaining > 0) {
            ++p;
            uint8_t literal = uint8_t(ReadByte(p));
            *out++ = literal;
            ++literals;
            --remaining;
            if (literals == repeated) {
                for (int made = 0; made < copies && remaining > 0; ++made, --remaining) *out++ = literal;
            }
        }
        ++p;
    }
}

int RomImage::LoadCartridge(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return 1;
    // Everything past the end of the file reads as 0xFF, as an unprogrammed chip would.
    std::vector<uint8_t> data(kBanksBytes, 0xFF);
    uint8_t header[16];
    if (std::fread(header, 1, sizeof header, file.get()) == sizeof header) {
        std::fread(data.data(), 1, data.size(), file.get());
    }
    // A path that opens but cannot be read (a directory) is as unreadable as a missing one.
    if (std::ferror(file.get())) return 1;
    AllocateBanks();
    for (int b = 0; b < kBankCount; ++b) {
        std::copy_n(data.begin() + ptrdiff_t(b) * kBankSize, kBankSize, banks[size_t(b)].begin());
    }
    return 0;
}

// A failed save (full disk, no permission) never leaves a cut-off cartridge where a good one was.
int RomImage::SaveCartridge(const std::string& path) const {
    std::vector<uint8_t> data(size_t(kCartridgeFileSize), 0);
    std::copy(CartridgeHeader.begin(), CartridgeHeader.end(), data.begin());
    for (size_t b = 0; b < banks.size() && b < size_t(kBankCount); ++b) {
        size_t n = std::min(banks[b].size(), size_t(kBankSize));
        std::copy_n(banks[b].begin(), n, data.begin() + 16 + ptrdiff_t(b) * kBankSize);
    }
    std::string error;
    return ReplaceFile(path, data, error) ? 0 : 1;
}
