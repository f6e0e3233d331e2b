// The ROM image: CPU address map for the bank each access names, the packed tile decoder, loading and saving.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <tuple>
#include <vector>

#include "rom/Cartridge.h"
#include "rom/RomImage.h"
#include "tests/support/TestSupport.h"

namespace {

// A byte no bank shares at any offset, and never 0, so a read from the wrong place shows.
uint8_t Marker(int bank, int offset) { return uint8_t((bank * 37 + offset * 7) % 255 + 1); }

// `head`, then `count` copies of `fill`.
std::vector<uint8_t> Then(const std::vector<uint8_t>& head, size_t count, uint8_t fill) {
    std::vector<uint8_t> bytes(head.size() + count, fill);
    std::copy(head.begin(), head.end(), bytes.begin());
    return bytes;
}

class RomTest : public CoreTest {
protected:
    void FillBanksWithMarkers() {
        for (int b = 0; b < kBankCount; ++b) {
            for (int i = 0; i < kBankSize; ++i) Rom().banks[b][i] = Marker(b, i);
        }
    }
    // Places bytes at a CPU address of the switchable window of a bank.
    void Put(int bank, unsigned address, const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) Rom().banks[bank][address - 0x8000 + i] = bytes[i];
    }
    std::vector<uint8_t> Unpack(int bank, unsigned address, int count) {
        std::vector<uint8_t> out(size_t(count) * 16, 0xCC);
        Rom().UnpackTiles(bank, out.data(), address, count);
        return out;
    }
};

// Bank 3 switched in, then a bank outside the cartridge: the upper window is bank 15 either way.
TEST_F(RomTest, AddressMapShowsSwitchedBankThenBank15) {
    FillBanksWithMarkers();
    struct Case {
        int bank;
        unsigned address;
        int expected;
    };
    const Case cases[] = {
        {3, 0x0000, 0},
        {3, 0x6000, 0},
        {3, 0x7FFF, 0},
        {3, 0x8000, Marker(3, 0)},
        {3, 0x9234, Marker(3, 0x1234)},
        {3, 0xBFFF, Marker(3, 0x3FFF)},
        {3, 0xC000, Marker(15, 0)},
        {3, 0xFFFF, Marker(15, 0x3FFF)},
        {3, 0x10000, 0},
        {3, 0x18000, 0},
        {3, UINT_MAX, 0},
        {0, 0x8000, Marker(0, 0)},
        {15, 0x8123, Marker(15, 0x123)},
        {-1, 0x8000, 0},
        {16, 0xBFFF, 0},
        {INT_MAX, 0xC000, Marker(15, 0)},
        {INT_MIN, 0xFFFF, Marker(15, 0x3FFF)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rom().ReadByte(c.bank, c.address), c.expected) << "bank " << c.bank << " address " << std::hex << c.address;
    }
}

TEST_F(RomTest, WritesOutsideTheMapChangeNothing) {
    FillBanksWithMarkers();
    auto before = Rom().banks;
    for (unsigned address : {0x0000u, 0x6000u, 0x7FFFu, 0x10000u, 0x1C000u, UINT_MAX}) {
        Rom().WriteByte(3, address, 0x00);
    }
    EXPECT_EQ(Rom().banks, before);
}

// Each read and write goes through the bank it names, whatever the one before named.
TEST_F(RomTest, TheNamedBankSwitchesOnlyTheLowerWindow) {
    Rom().banks[4][0] = 0x44;
    Rom().WriteByte(3, 0x8000, 0xAB);
    EXPECT_EQ(Rom().ReadByte(4, 0x8000), 0x44);
    EXPECT_EQ(Rom().ReadByte(3, 0x8000), 0xAB);
    EXPECT_EQ(Rom().banks[3][0], 0xAB);
    EXPECT_EQ(Rom().banks[4][0], 0x44);
    Rom().WriteByte(4, 0xC000, 0x5C);
    EXPECT_EQ(Rom().ReadByte(3, 0xC000), 0x5C);
    EXPECT_EQ(Rom().banks[15][0], 0x5C);
}

TEST_F(RomTest, Bank15SwitchedInAliasesBothWindows) {
    Rom().WriteByte(15, 0x8123, 0x5A);
    EXPECT_EQ(Rom().ReadByte(15, 0xC123), 0x5A);
    EXPECT_EQ(Rom().ReadByte(0, 0xC123), 0x5A);
    Rom().WriteByte(15, 0xFFFF, 0xA5);
    EXPECT_EQ(Rom().ReadByte(15, 0xBFFF), 0xA5);
}

TEST_F(RomTest, HighBytesReadUnsignedAndWordsLittleEndian) {
    Rom().banks[15][0] = 0xFF;
    Rom().banks[15][1] = 0xFE;
    EXPECT_EQ(Rom().ReadByte(0, 0xC000), 255);
    EXPECT_EQ(Rom().ReadWord(0, 0xC000), 0xFEFF);
    Rom().banks[15][0x3FFF] = 0x80;
    EXPECT_EQ(Rom().ReadWord(0, 0xFFFF), 0x0080);  // the high byte lies past the map
    // A word across the windows' edge: its low byte from the switched bank, its high one from bank 15.
    Rom().banks[6][0x3FFF] = 0x34;
    Rom().banks[15][0] = 0x12;
    EXPECT_EQ(Rom().ReadWord(6, 0xBFFF), 0x1234);
}

TEST_F(RomTest, BankOutsideTheCartridgeReadsZeroAndDropsWrites) {
    FillBanksWithMarkers();
    auto before = Rom().banks;
    for (int bank : {-1, 16, 255, INT_MIN, INT_MAX}) {
        EXPECT_EQ(Rom().ReadByte(bank, 0x8000), 0) << bank;
        EXPECT_EQ(Rom().ReadByte(bank, 0xBFFF), 0) << bank;
        EXPECT_EQ(Rom().ReadByte(bank, 0xC000), Marker(15, 0)) << bank;
        Rom().WriteByte(bank, 0x8000, 0);
        Rom().WriteByte(bank, 0xBFFF, 0);
    }
    EXPECT_EQ(Rom().banks, before);
}

// Where a byte shows: the CPU addresses AddressesOf names are exactly those at which ReadByte,
// with that bank switched in, reads the byte.
TEST_F(RomTest, AddressesOfNamesEveryWindowShowingTheByte) {
    FillBanksWithMarkers();
    using Addresses = std::vector<unsigned>;
    struct Case {
        int switched;
        size_t bank;
        size_t offset;
        Addresses expected;
    };
    const Case cases[] = {
        {3, 15, 0x0000, {0xC000}},              // the fixed bank, in the upper window only
        {3, 15, 0x3FFF, {0xFFFF}},
        {3, 3, 0x0000, {0x8000}},               // the switched bank, in the lower window
        {3, 3, 0x3FFF, {0xBFFF}},
        {3, 4, 0x0123, {}},                     // a bank not switched in shows nowhere
        {15, 15, 0x0123, {0x8123, 0xC123}},     // bank 15 switched in: both windows
        {15, 3, 0x0123, {}},
        {3, 3, 0x4000, {}},                     // offsets past the bank
        {15, 15, 0x4000, {}},
        {3, 3, size_t(-1), {}},
        {-1, 15, 0x0010, {0xC010}},             // a switched bank outside 0-15 maps the lower window to nothing
        {16, 15, 0x0010, {0xC010}},
        {INT_MAX, 0, 0x0010, {}},
        {-1, size_t(-1), 0x0010, {}},
        {3, 16, 0x0000, {}},                    // a bank outside the cartridge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "switched " << c.switched << " bank " << c.bank << " offset " << std::hex
                                        << c.offset);
        const CpuAddresses found = Rom().AddressesOf(c.switched, c.bank, c.offset);
        const Addresses addresses(found.begin(), found.end());
        EXPECT_EQ(addresses, c.expected);
        for (unsigned address : addresses) {
            size_t bank = 99, offset = 99;
            ASSERT_TRUE(Rom().Locate(c.switched, address, bank, offset)) << std::hex << address;
            EXPECT_EQ(bank, c.bank);
            EXPECT_EQ(offset, c.offset);
            EXPECT_EQ(Rom().ReadByte(c.switched, address), Marker(int(c.bank), int(c.offset)));
        }
    }
}

// A run of bytes reads what ReadByte gives byte by byte, across the window's edges, the end of
// the map, an unmapped bank and the end of the address range.
TEST_F(RomTest, ReadBytesMatchesReadByteAcrossTheMap) {
    FillBanksWithMarkers();
    struct Case {
        int bank;
        unsigned address;
        size_t count;
    };
    const Case cases[] = {
        {3, 0x8100, 17},        {3, 0xBFF8, 16},    {3, 0xFFF8, 16},     {3, 0x7FF8, 16},
        {-1, 0xBFF8, 16},       {16, 0x7FFF, 0x4002}, {15, 0xBFFF, 2},   {0, 0xFFFFFFF8u, 16},
        {7, 0x8000, 0x8000},    {7, 0x9000, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> expected(c.count), read(c.count, 0xCC);
        for (size_t i = 0; i < c.count; ++i) expected[i] = uint8_t(Rom().ReadByte(c.bank, c.address + unsigned(i)));
        Rom().ReadBytes(c.bank, c.address, read.data(), c.count);
        EXPECT_EQ(read, expected) << "bank " << c.bank << " address " << std::hex << c.address;
    }
    RomImage unallocated;
    std::vector<uint8_t> read(4, 0xCC);
    unallocated.ReadBytes(0, 0xBFFE, read.data(), read.size());
    EXPECT_EQ(read, std::vector<uint8_t>(4, 0));
}

// A run lands where WriteByte would put each of its bytes, and the hooks hear it once per
// stretch of one bank, or, without a range hook, byte by byte.
TEST(RomWriteBytes, EachStretchOfABankIsOneRangeAndUnmappedBytesAreDropped) {
    struct Case {
        const char* name;
        int bank;
        unsigned address;
        size_t count;
        std::vector<std::pair<size_t, size_t>> ranges;  // (bank, offset) of each stretch heard
    };
    const Case cases[] = {
        {"inside the switched window", 3, 0x8100, 40, {{3, 0x100}}},
        {"from the switched window into the fixed one", 3, 0xBFFC, 8, {{3, 0x3FFC}, {15, 0}}},
        {"from below the map into it", 3, 0x7FFD, 6, {{3, 0}}},
        {"past the map's end", 3, 0xFFFE, 5, {{15, 0x3FFE}}},
        {"a switched bank that maps nothing, on into the fixed one", 40, 0xBFFE, 4, {{15, 0}}},
        {"nothing", 3, 0x8000, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> values(c.count);
        for (size_t i = 0; i < c.count; ++i) values[i] = uint8_t(0x40 + i);
        RomImage byBytes, byRun;
        byBytes.AllocateBanks();
        byRun.AllocateBanks();
        std::vector<std::tuple<size_t, size_t, uint8_t, uint8_t>> bytesHeard, runHeard;
        std::vector<std::pair<size_t, size_t>> ranges;
        byBytes.writeHook = [&](size_t b, size_t o, uint8_t before, uint8_t after) { bytesHeard.emplace_back(b, o, before, after); };
        byRun.rangeHook = [&](size_t b, size_t o, const uint8_t* before, size_t n) {
            ranges.emplace_back(b, o);
            for (size_t i = 0; i < n; ++i) runHeard.emplace_back(b, o + i, before[i], byRun.banks[b][o + i]);
        };
        for (size_t i = 0; i < c.count; ++i) byBytes.WriteByte(c.bank, c.address + unsigned(i), values[i]);
        byRun.WriteBytes(c.bank, c.address, values.data(), values.size());
        EXPECT_EQ(byRun.banks, byBytes.banks);
        EXPECT_EQ(runHeard, bytesHeard);
        EXPECT_EQ(ranges, c.ranges);
        // Without a range hook the byte hook hears each byte as WriteByte's would.
        RomImage plain;
        plain.AllocateBanks();
        std::vector<std::tuple<size_t, size_t, uint8_t, uint8_t>> plainHeard;
        plain.writeHook = [&](size_t b, size_t o, uint8_t before, uint8_t after) { plainHeard.emplace_back(b, o, before, after); };
        plain.WriteBytes(c.bank, c.address, values.data(), values.size());
        EXPECT_EQ(plainHeard, bytesHeard);
    }
}

TEST_F(RomTest, UnallocatedImageReadsZeroAndDropsWrites) {
    RomImage rom;
    int writes = 0;
    rom.writeHook = [&](size_t, size_t, uint8_t, uint8_t) { ++writes; };
    rom.WriteByte(0, 0x8000, 1);
    rom.WriteByte(0, 0xC000, 1);
    EXPECT_EQ(rom.ReadByte(0, 0x8000), 0);
    EXPECT_EQ(rom.ReadByte(0, 0xFFFF), 0);
    EXPECT_TRUE(rom.banks.empty());
    EXPECT_EQ(writes, 0);
}

TEST_F(RomTest, AllocateBanksKeepsExistingBytes) {
    Rom().banks.assign(20, std::vector<uint8_t>(3, 0x77));
    Rom().banks[2] = {1, 2, 3, 4, 5};
    Rom().banks[5].assign(0x5000, 0x66);
    Rom().AllocateBanks();
    ASSERT_EQ(Rom().banks.size(), size_t(kBankCount));
    for (const auto& bank : Rom().banks) ASSERT_EQ(bank.size(), size_t(kBankSize));
    EXPECT_EQ(Rom().banks[2][4], 5);
    EXPECT_EQ(Rom().banks[2][5], 0);
    EXPECT_EQ(Rom().banks[5][0x3FFF], 0x66);
    EXPECT_EQ(Rom().banks[15][2], 0x77);
    EXPECT_EQ(Rom().banks[15][3], 0);
}

TEST_F(RomTest, UnpackWorkedExample) {
    Put(5, 0x9000, {0x2A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x0F, 0x00, 0x0F, 0x77});
    std::vector<uint8_t> expected = Then({0x11, 0x22, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33,
                                          0x33, 0x33, 0x33, 0x33, 0x33, 0x44, 0x55, 0x66}, 16, 0x00);
    expected = Then(expected, 16, 0x77);  // a third tile starts at 0x9009
    EXPECT_EQ(Unpack(5, 0x9000, 3), expected);
}

TEST_F(RomTest, UnpackRunIsCutAtTheTileEnd) {
    // 0x7F: eight literals, then the eighth repeated in the eight places left; 9 packed bytes.
    Put(0, 0x8000, {0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 0x0F, 0xEE});
    std::vector<uint8_t> expected = Then({1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8}, 16, 0xEE);
    EXPECT_EQ(Unpack(0, 0x8000, 2), expected);
}

// Every control byte against the format: literals 1..H, min(R, 16 - H) copies of literal H,
// the rest of the literals; the next tile starts right after the literals used.
TEST_F(RomTest, UnpackEveryControlByte) {
    for (int control = 0; control < 256; ++control) {
        int h = (control >> 4) + 1;
        int copies = std::min(control & 0x0F, 16 - h);
        int literals = 16 - copies;
        std::vector<uint8_t> packed = {uint8_t(control)};
        for (int i = 1; i <= literals; ++i) packed.push_back(uint8_t(0x40 + i));
        packed.push_back(0x0F);
        packed.push_back(0xEE);
        packed.push_back(0x99);  // must never be read
        Put(7, 0xA000, packed);

        std::vector<uint8_t> expected;
        for (int i = 1; i <= h; ++i) expected.push_back(uint8_t(0x40 + i));
        expected.insert(expected.end(), size_t(copies), uint8_t(0x40 + h));
        for (int i = h + 1; i <= literals; ++i) expected.push_back(uint8_t(0x40 + i));
        expected.insert(expected.end(), 16, 0xEE);
        ASSERT_EQ(Unpack(7, 0xA000, 2), expected) << "control " << std::hex << control;
    }
}

TEST_F(RomTest, UnpackNothingForCountZero) {
    std::vector<uint8_t> out(16, 0xCC);
    Rom().UnpackTiles(0, out.data(), 0x8000, 0);
    Rom().UnpackTiles(0, out.data(), 0x8000, -3);
    EXPECT_EQ(out, std::vector<uint8_t>(16, 0xCC));
}

TEST_F(RomTest, UnpackContinuesInBank15AfterTheWindow) {
    Put(2, 0xBFFC, {0x00, 1, 2, 3});
    for (int i = 0; i < 13; ++i) Rom().banks[15][i] = uint8_t(4 + i);
    std::vector<uint8_t> expected;
    for (int i = 1; i <= 16; ++i) expected.push_back(uint8_t(i));
    EXPECT_EQ(Unpack(2, 0xBFFC, 1), expected);
}

TEST_F(RomTest, UnpackPastTheMapGivesZeros) {
    for (int i = 0; i < 8; ++i) Rom().banks[15][0x3FF8 + i] = uint8_t(i == 0 ? 0x00 : 0x10 + i);
    // The rest of tile 0, then tiles read from 0x10000 on, are zeros.
    std::vector<uint8_t> expected = Then({0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}, 16 * 3 - 7, 0x00);
    EXPECT_EQ(Unpack(0, 0xFFF8, 3), expected);
}

// Loading from bytes: 16 bytes skipped, the banks in order, 0xFF past the end of the data.
TEST_F(RomTest, LoadFromBytesTakesTheBanksAfterTheHeader) {
    const size_t full = size_t(kCartridgeFileSize);
    for (size_t size : {size_t(0), size_t(5), size_t(16), size_t(17), size_t(16 + kBankSize + 3), full - 1, full,
                        full + 1000}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> file(size);
        for (size_t i = 0; i < size; ++i) file[i] = uint8_t(i * 31 + i / kBankSize * 5 + 1);
        RomImage rom;
        rom.LoadCartridgeBytes(file.data(), file.size());
        ASSERT_EQ(rom.banks.size(), size_t(kBankCount));
        for (int b = 0; b < kBankCount; ++b) {
            ASSERT_EQ(rom.banks[b].size(), size_t(kBankSize));
            for (int i = 0; i < kBankSize; ++i) {
                const size_t k = 16 + size_t(b) * kBankSize + size_t(i);
                ASSERT_EQ(rom.banks[b][i], k < size ? file[k] : 0xFF) << "bank " << b << " offset " << i;
            }
        }
    }
}

TEST_F(RomTest, CartridgeBytesAreTheFixedHeaderAndTheBanks) {
    FillBanksWithMarkers();
    const std::vector<uint8_t> bytes = Rom().CartridgeBytes();
    ASSERT_EQ(bytes.size(), size_t(kCartridgeFileSize));
    EXPECT_TRUE(std::equal(CartridgeHeader.begin(), CartridgeHeader.end(), bytes.begin()));
    EXPECT_EQ(bytes[16 + 5 * kBankSize + 9], Marker(5, 9));
    EXPECT_EQ(bytes.back(), Marker(15, kBankSize - 1));

    RomImage loaded;
    loaded.LoadCartridgeBytes(bytes.data(), bytes.size());
    EXPECT_EQ(loaded.banks, Rom().banks);

    // Banks never allocated are saved as zeros behind the header.
    EXPECT_EQ(RomImage{}.CartridgeBytes(), Then({CartridgeHeader.begin(), CartridgeHeader.end()}, kBankCount * kBankSize, 0));
}

TEST_F(RomTest, FileLoadAndSaveRefuseWithTheSystemsReason) {
    TempDir dir;
    FillBanksWithMarkers();
    const auto banks = Rom().banks;
    ASSERT_EQ(mkfifo(dir.Path("fifo.nes").c_str(), 0644), 0);
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {dir.Path("fifo.nes"), "not a regular file"},  // no writer: a plain read would wait forever
        {dir.Path("missing.nes"), std::strerror(ENOENT)},
        {dir.path(), "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string reason;
        EXPECT_EQ(Rom().LoadCartridge(c.path, &reason), 1);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(Rom().banks, banks);
    }

    // A read-only cartridge is the user's protection, the superuser's own included.
    const std::string kept = dir.Path("kept.nes");
    WriteFileBytes(kept, {1, 2, 3});
    chmod(kept.c_str(), 0444);
    std::string reason;
    EXPECT_EQ(Rom().SaveCartridge(kept, &reason), 1);
    EXPECT_EQ(reason, std::strerror(EACCES));
    EXPECT_EQ(ReadFileBytes(kept), std::vector<uint8_t>({1, 2, 3}));

    ASSERT_EQ(Rom().SaveCartridge(dir.Path("saved.nes"), &reason), 0);
    EXPECT_EQ(ReadFileBytes(dir.Path("saved.nes")), Rom().CartridgeBytes());
}

}  // namespace
