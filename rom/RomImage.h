// The cartridge's sixteen 16 KiB program banks, seen through the game's CPU address map.
//
// CPU address map, for the bank B that a read or write names as switched in:
//   0x8000-0xBFFF  banks[B][address - 0x8000]   (0 / dropped while B is not 0-15)
//   0xC000-0xFFFF  banks[15][address - 0xC000]  (whatever B is)
//   anything else  reads 0, writes are dropped
//
// Packed tile data (read by UnpackTiles), tiles one after the other from the given address:
//   offset 0, 1 byte   control byte C: H = (C >> 4) + 1 is the literal that repeats, R = C & 0x0F extra copies
//   offset 1, n bytes  16 - min(R, 16 - H) literals; literal H is followed by min(R, 16 - H) copies of itself
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rom/FileIo.h"

constexpr int kBankCount = 16;
constexpr int kBankSize = 0x4000;

// Every byte written through WriteByte, as (bank, offset, old and new value).
using ByteWriteHook = std::function<void(size_t bank, size_t offset, uint8_t before, uint8_t after)>;
// A run written through WriteBytes, one call per stretch of one bank: `count` bytes from `offset`
// on, `before` their old values; the bank holds the new ones.
using RangeWriteHook = std::function<void(size_t bank, size_t offset, const uint8_t* before, size_t count)>;

// The CPU addresses at which one byte is seen: none, one, or one in each window.
struct CpuAddresses {
    unsigned at[2] = {};
    size_t count = 0;
    const unsigned* begin() const { return at; }
    const unsigned* end() const { return at + count; }
};

struct RomImage {
    std::vector<std::vector<uint8_t>> banks;
    ByteWriteHook writeHook;  // the owner's journal and change notices
    RangeWriteHook rangeHook;  // the same for runs; without it a run is told byte by byte

    RomImage() = default;
    // The bytes alone: a copy reports to no one, and bytes assigned keep their owner's hook.
    RomImage(const RomImage& other) : banks(other.banks) {}
    RomImage& operator=(const RomImage& other) {
        banks = other.banks;
        return *this;
    }

    void AllocateBanks();
    // Every read and write names the bank switched into 0x8000-0xBFFF for it.
    int ReadByte(int bank, unsigned address) const;
    // Writes through the address map and tells the write hook.
    void WriteByte(int bank, unsigned address, uint8_t value);
    // Writes `count` bytes from address on, each as WriteByte would, and tells the range hook once
    // per mapped stretch (a run may cross from the switched window into the fixed one).
    void WriteBytes(int bank, unsigned address, const uint8_t* values, size_t count);
    // Puts a byte straight into a bank, unseen by the write hook; false outside the banks.
    bool PutBankByte(size_t bank, size_t offset, uint8_t value);
    // The bank and offset behind a CPU address; false where nothing is mapped.
    bool Locate(int switched, unsigned address, size_t& bank, size_t& offset) const;
    // Where the byte at this bank and offset is seen with `switched` switched in; kept off the
    // heap, as every change notice asks it.
    CpuAddresses AddressesOf(int switched, size_t bank, size_t offset) const;
    // `count` bytes from address on, each as ReadByte gives it, with a copy per mapped stretch.
    void ReadBytes(int bank, unsigned address, uint8_t* out, size_t count) const;
    // Little-endian word at address (two ReadByte calls).
    int ReadWord(int bank, unsigned address) const;

    // Writes count * 16 bytes to out, read through ReadByte with `bank` switched in.
    void UnpackTiles(int bank, uint8_t* out, unsigned address, int count) const;

    // Allocates the banks and fills them from a cartridge file's bytes: the first 16 bytes
    // are skipped unexamined, bytes past the end of `data` read as 0xFF, bytes past the
    // sixteenth bank are ignored.
    void LoadCartridgeBytes(const uint8_t* data, size_t size);
    // The file as saved: the fixed 16-byte header, then the 16 banks.
    std::vector<uint8_t> CartridgeBytes() const;
    // The same into `file`, whose memory is kept: a caller that makes many files in a row (the
    // fuzz targets, for every input) then has no new pages to fault in each time.
    void CartridgeBytesInto(std::vector<uint8_t>& file) const;

    // 0 when the file was read, 1 when it cannot be (banks untouched; *reason, when given,
    // gets the system's reason without the path). Only a regular file is read, and only as
    // much of it as the banks take.
    // With `read` given, the bytes read are left there.
    int LoadCartridge(const std::string& path, std::string* reason = nullptr, FileBytes* read = nullptr);
    // 0 when every byte reached the file, 1 otherwise (*reason as for LoadCartridge); an
    // existing file is replaced only by a complete copy and is left as it was on failure.
    // A read-only file is refused. With `written` given, the file's bytes are made there, in
    // memory it keeps, and left there.
    int SaveCartridge(const std::string& path, std::string* reason = nullptr, std::vector<uint8_t>* written = nullptr) const;
};
