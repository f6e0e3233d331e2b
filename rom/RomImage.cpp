/*
 * Holds a cartridge as a set of banks and gives access to them by CPU address. Reads and writes go
 * through Locate, which turns a switched bank number and an address into a bank and an offset; the
 * write methods then report the old bytes to a hook. Loading drops the file's header and fills the
 * banks, and saving puts CartridgeHeader in front of them again, so a header that differed in the
 * loaded file is not kept.
 */
#include "rom/RomImage.h"

#include <algorithm>
#include <cstring>

#include "rom/Cartridge.h"
#include "rom/FileIo.h"

namespace {
constexpr unsigned kWindowStart = 0x8000;
constexpr unsigned kFixedStart = 0xC000;
constexpr unsigned kMapEnd = 0x10000;
constexpr int kFixedBank = kBankCount - 1;
constexpr size_t kBanksBytes = size_t(kBankCount) * kBankSize;
}  // namespace

// Banks that already exist keep their bytes; only what resize adds is set to 0.
void RomImage::AllocateBanks() {
    banks.resize(kBankCount);
    for (auto& bank : banks) bank.resize(kBankSize, 0);
}

// A switched bank outside 0-15 (damaged data can ask for one) maps nothing, as do banks never
// allocated.
bool RomImage::Locate(int switched, unsigned address, size_t& bank, size_t& offset) const {
    if (address < kWindowStart || address >= kMapEnd) return false;
    // 0x8000-0xBFFF shows the switched bank and 0xC000-0xFFFF the last bank, whatever `switched`
    // is: 0x8005 is offset 5 of the switched bank, 0xC005 offset 5 of the last.
    int number = address < kFixedStart ? switched : kFixedBank;
    offset = address < kFixedStart ? address - kWindowStart : address - kFixedStart;
    if (number < 0 || size_t(number) >= banks.size()) return false;
    bank = size_t(number);
    return offset < banks[bank].size();
}

// Locate's map turned round; asked for every byte an edit writes, so without Locate's steps.
CpuAddresses RomImage::AddressesOf(int switched, size_t bank, size_t offset) const {
    CpuAddresses addresses;
    if (offset >= size_t(kBankSize) || bank >= banks.size() || offset >= banks[bank].size()) return addresses;
    // With the last bank switched in, the same byte shows twice: offset 5 gives 0x8005 and 0xC005.
    // A bank that is neither switched in nor the last gets a count of 0.
    if (switched >= 0 && size_t(switched) == bank) addresses.at[addresses.count++] = kWindowStart + unsigned(offset);
    if (bank == size_t(kFixedBank)) addresses.at[addresses.count++] = kFixedStart + unsigned(offset);
    return addresses;
}

int RomImage::ReadByte(int switched, unsigned address) const {
    size_t bank, offset;
    return Locate(switched, address, bank, offset) ? banks[bank][offset] : 0;
}

// Copies run by run, looking up the bank once for each: 32 bytes from 0xBFF0 are 16 from the end
// of the switched window and 16 from the start of the last bank. Unmapped addresses give 0 one
// byte at a time, so `out` is still filled to `count`.
void RomImage::ReadBytes(int switched, unsigned address, uint8_t* out, size_t count) const {
    while (count > 0) {
        size_t bank, offset;
        if (!Locate(switched, address, bank, offset)) {
            *out++ = 0;
            ++address;
            --count;
            continue;
        }
        // To the end of the window the address lies in, or of its bank, whichever comes first.
        const unsigned windowEnd = address < kFixedStart ? kFixedStart : kMapEnd;
        const size_t n = std::min({count, size_t(windowEnd - address), banks[bank].size() - offset});
        out = std::copy_n(banks[bank].begin() + ptrdiff_t(offset), n, out);
        address += unsigned(n);
        count -= n;
    }
}

// A write to an unmapped address is dropped without calling the hook. A mapped one calls it even
// when the value stays the same.
void RomImage::WriteByte(int switched, unsigned address, uint8_t value) {
    size_t bank, offset;
    if (!Locate(switched, address, bank, offset)) return;
    const uint8_t before = banks[bank][offset];
    banks[bank][offset] = value;
    if (writeHook) writeHook(bank, offset, before, value);
}

void RomImage::WriteBytes(int switched, unsigned address, const uint8_t* values, size_t count) {
    std::vector<uint8_t> before;
    while (count > 0) {
        size_t bank, offset;
        if (!Locate(switched, address, bank, offset)) {
            ++values;
            ++address;
            --count;
            continue;
        }
        const unsigned windowEnd = address < kFixedStart ? kFixedStart : kMapEnd;
        const size_t n = std::min({count, size_t(windowEnd - address), banks[bank].size() - offset});
        uint8_t* at = banks[bank].data() + offset;
        // rangeHook takes the place of writeHook here, once per run, and sees the new bytes
        // already in the bank with the old ones in `before`. A hook must not resize the bank,
        // since `at` points into it.
        if (rangeHook) {
            before.assign(at, at + n);
            std::copy_n(values, n, at);
            rangeHook(bank, offset, before.data(), n);
        } else {
            for (size_t i = 0; i < n; ++i) {
                const uint8_t old = at[i];
                at[i] = values[i];
                if (writeHook) writeHook(bank, offset + i, old, values[i]);
            }
        }
        values += n;
        address += unsigned(n);
        count -= n;
    }
}

// Takes a bank and an offset instead of a CPU address and calls no hook, so the caller must record
// the change itself if it needs to.
bool RomImage::PutBankByte(size_t bank, size_t offset, uint8_t value) {
    if (bank >= banks.size() || offset >= banks[bank].size()) return false;
    banks[bank][offset] = value;
    return true;
}

// Low byte first: 0x34 then 0x12 gives 0x1234. Each byte is located on its own, so a word at
// 0xBFFF takes its high byte from the last bank.
int RomImage::ReadWord(int bank, unsigned address) const {
    return ReadByte(bank, address) | (ReadByte(bank, address + 1) << 8);
}

// Writes 16 bytes per tile, so `out` must hold 16 * count. The control byte's high digit plus 1
// says which literal is repeated, the low digit how many extra copies it gets. For 0x3B the fourth
// literal gets 11 copies, making 15 bytes, and one more literal completes the tile.
void RomImage::UnpackTiles(int bank, uint8_t* out, unsigned address, int count) const {
    unsigned p = address;
    for (int tile = 0; tile < count; ++tile) {
        int control = ReadByte(bank, p);
        int repeated = (control >> 4) + 1;
        int copies = control & 0x0F;
        int remaining = 16;
        int literals = 0;
        while (remaining > 0) {
            ++p;
            uint8_t literal = uint8_t(ReadByte(bank, p));
            *out++ = literal;
            ++literals;
            --remaining;
            if (literals == repeated) {
                // `literals` is not reset, so a tile has one repeat at most; `remaining` cuts the
                // copies off at the tile's end.
                for (int made = 0; made < copies && remaining > 0; ++made, --remaining) *out++ = literal;
            }
        }
        ++p;
    }
}

void RomImage::LoadCartridgeBytes(const uint8_t* data, size_t size) {
    AllocateBanks();
    const size_t header = CartridgeHeader.size();
    // A file no longer than the header counts as having no bank data, and bytes past the last bank
    // are ignored.
    const size_t present = size > header ? std::min(size - header, kBanksBytes) : 0;
    for (int b = 0; b < kBankCount; ++b) {
        auto& bank = banks[size_t(b)];
        const size_t start = size_t(b) * kBankSize;
        // Comparing first keeps the unsigned subtraction from wrapping for banks past the end of
        // the data.
        const size_t n = present > start ? std::min(present - start, size_t(kBankSize)) : 0;
        // memcpy, not std::copy: under the sanitizers a copy's memmove goes byte by byte.
        if (n > 0) std::memcpy(bank.data(), data + header + start, n);
        // Everything past the end of the file reads as 0xFF, as an unprogrammed chip would.
        std::fill(bank.begin() + ptrdiff_t(n), bank.end(), uint8_t(0xFF));
    }
}

std::vector<uint8_t> RomImage::CartridgeBytes() const {
    std::vector<uint8_t> data;
    CartridgeBytesInto(data);
    return data;
}

void RomImage::CartridgeBytesInto(std::vector<uint8_t>& data) const {
    // Banks that are missing or short leave zeros here, so the result has the full file size in
    // any case.
    data.assign(size_t(kCartridgeFileSize), 0);
    std::copy(CartridgeHeader.begin(), CartridgeHeader.end(), data.begin());
    for (size_t b = 0; b < banks.size() && b < size_t(kBankCount); ++b) {
        size_t n = std::min(banks[b].size(), size_t(kBankSize));
        // The 16 must equal CartridgeHeader.size(), which LoadCartridgeBytes skips.
        std::memcpy(data.data() + 16 + b * kBankSize, banks[b].data(), n);
    }
}

// Returns 0 on success and 1 on failure, with the banks unchanged. A shorter file still loads, and
// bytes past kCartridgeFileSize are not read. `read` receives the bytes as they were in the file,
// header included.
int RomImage::LoadCartridge(const std::string& path, std::string* reason, FileBytes* read) {
    FileBytes own;
    FileBytes& data = read ? *read : own;
    std::string error;
    if (!ReadFileHead(path, data, error, size_t(kCartridgeFileSize), reason)) return 1;
    LoadCartridgeBytes(data.data(), data.size());
    return 0;
}

// A failed save (full disk, no permission) never leaves a cut-off cartridge where a good one was.
int RomImage::SaveCartridge(const std::string& path, std::string* reason, std::vector<uint8_t>* written) const {
    std::vector<uint8_t> own;
    // `written` is filled before the save is tried, so it holds the bytes even when 1 is returned.
    std::vector<uint8_t>& data = written ? *written : own;
    CartridgeBytesInto(data);
    std::string error;
    return ReplaceFile(path, data, error, reason) ? 0 : 1;
}
