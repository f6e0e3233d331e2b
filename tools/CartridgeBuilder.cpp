/*
 * Assembles a cartridge image in memory, bank by bank, and hands it out as bytes, a file or a
 * loaded Cartridge. AddLevel turns a level description into byte blocks, finds room for them with
 * Allocate, and writes them through Place, which also records each occupied region so that later
 * searches and overlap checks see it. Object entries are only queued by AddLevel; Finish sorts and
 * writes them, so it comes after the last AddLevel and before the image is used. Failures return
 * false or 0 and leave the reason in `error`.
 */
#include "tools/CartridgeBuilder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "rom/Cartridge.h"
#include "rom/CartridgeLayout.h"
#include "rom/RomImage.h"

namespace {

constexpr uint32_t kWindowStart = 0x8000;
constexpr uint32_t kWindowEnd = 0xC000;
constexpr uint32_t kPointerTable = layout::kLevelPointers;
constexpr uint32_t kObjectTableStart = layout::kObjectTable;
constexpr uint32_t kObjectTableEnd = layout::kObjectTableEnd;
constexpr uint32_t kLevelDataStart = layout::kLevelDataStart;
constexpr int kHeaderSize = layout::kHeaderSize;

// Runs at compile time and narrows each layout entry to the three fields the builder needs, so
// code, base and record size have a single source.
constexpr std::array<KindTable, layout::kObjectKinds.size()> KindTablesOf() {
    std::array<KindTable, layout::kObjectKinds.size()> tables{};
    for (size_t i = 0; i < tables.size(); ++i) {
        const layout::KindLayout& kind = layout::kObjectKinds[i];
        tables[i] = {uint8_t(kind.code), uint16_t(kind.base), uint8_t(kind.recordSize)};
    }
    return tables;
}
constexpr auto kKindTables = KindTablesOf();

// The room Allocate may hand out in a bank; banks 6, 7 (fixed sprite tiles) and 15 have none.
bool FreeArea(int bank, uint32_t& begin, uint32_t& end) {
    // These banks are closed to Allocate only; Place still accepts them, which is how
    // AddSpriteTiles reaches its fixed addresses.
    if (bank < 0 || bank >= kBankCount || bank == 6 || bank == 7 || bank == 15) return false;
    // Bank 1 starts later because the pointer, object and parameter tables sit at fixed addresses
    // below the level data, and tables not yet written have no region to protect them.
    begin = bank == 1 ? kLevelDataStart : kWindowStart;
    end = kWindowEnd;
    return true;
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", unsigned(value));
    return text;
}

// Stores the low byte first, so 0x9416 becomes 16 94. Both `at` and `at + 1` must already exist in
// the vector.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes[at] = uint8_t(value & 0xFF);
    bytes[at + 1] = uint8_t((value >> 8) & 0xFF);
}

}  // namespace

const KindTable* KindTableFor(int code) {
    for (const KindTable& table : kKindTables)
        if (table.code == code) return &table;
    return nullptr;
}

// Each tile becomes one control byte plus its literals: the high nibble is the run's start minus
// one, the low nibble its length. UniformTile(1) is eight 0xFF then eight 0x00; the runs at 1 and
// 9 both have length 7, the first wins, and the result is 07 FF followed by eight 00, ten bytes. A
// tile without repeats takes 17 bytes, a tile of one repeated byte takes two (0F and the byte).
std::vector<uint8_t> PackTiles(const std::vector<Tile>& tiles) {
    std::vector<uint8_t> packed;
    for (const Tile& tile : tiles) {
        // Longest run of copies after some literal, at most 15; the first such literal wins ties.
        int bestH = 16, bestR = 0;
        for (int h = 1; h < 16; ++h) {
            int r = 0;
            while (h + r < 16 && r < 15 && tile[h + r] == tile[h - 1]) ++r;
            if (r > bestR) bestH = h, bestR = r;
        }
        packed.push_back(bestR == 0 ? 0x00 : uint8_t(((bestH - 1) << 4) | bestR));
        for (int i = 0; i < 16; ++i)
            if (i < bestH || i >= bestH + bestR) packed.push_back(tile[i]);
    }
    return packed;
}

// The first eight bytes hold bit 0 of the rows' pixels and the last eight hold bit 1, so value 2
// gives eight 0x00 and then eight 0xFF. Higher bits of `value` are ignored.
Tile UniformTile(int value) {
    Tile tile{};
    for (int row = 0; row < 8; ++row) {
        tile[row] = (value & 1) ? 0xFF : 0x00;
        tile[row + 8] = (value & 2) ? 0xFF : 0x00;
    }
    return tile;
}

// The fill below is not recorded as a region, so Finish can still place the object table over it.
CartridgeBuilder::CartridgeBuilder() : banks_(kBankCount, std::vector<uint8_t>(kBankSize, 0)) {
    // Stray zeros here would read as entries of level 0 in the editor's search.
    std::fill(banks_[1].begin() + (kObjectTableStart - kWindowStart),
              banks_[1].begin() + (kObjectTableEnd - kWindowStart), 0xFF);
}

// Returns false in every case, so callers can report and leave in one statement. Callers that add
// context build the new string from the old `error` before it is replaced.
bool CartridgeBuilder::Fail(const std::string& message) {
    error = message;
    return false;
}

bool CartridgeBuilder::Place(int bank, uint32_t address, const std::vector<uint8_t>& bytes) {
    if (bank < 0 || bank >= kBankCount) return Fail("bank " + std::to_string(bank) + " does not exist");
    // The sum is 64 bits wide so that a large address cannot wrap around and pass the window
    // check.
    const uint64_t end = uint64_t(address) + bytes.size();
    if (address < kWindowStart || end > kWindowEnd)
        return Fail("bank " + std::to_string(bank) + ": " + Hex(address) + "-" + Hex(uint32_t(end - 1)) +
                    " leaves the bank window 0x8000-0xBFFF");
    if (bytes.empty()) return true;
    for (const Region& r : regions_) {
        // Regions are half-open, so a block ending at 0x9410 and another starting there do not
        // collide. Nothing is written until all regions have been checked.
        if (r.bank == bank && address < r.end && r.begin < end)
            return Fail("bank " + std::to_string(bank) + ": " + Hex(address) + "-" + Hex(uint32_t(end - 1)) +
                        " overlaps " + Hex(r.begin) + "-" + Hex(r.end - 1) + " placed before");
    }
    std::copy(bytes.begin(), bytes.end(), banks_[size_t(bank)].begin() + (address - kWindowStart));
    regions_.push_back({bank, address, uint32_t(end)});
    return true;
}

// First fit: walks the bank's regions in address order and moves the candidate past each one until
// a gap is large enough. It reserves nothing, so the result must be placed before the next search
// in that bank. 0 can signal failure because real addresses start at 0x8000. For size 0 it fails
// only in banks without a free area, and the address may be the start of an occupied region.
uint32_t CartridgeBuilder::Allocate(int bank, size_t size) {
    uint32_t begin, end;
    if (!FreeArea(bank, begin, end)) return 0;
    std::vector<std::pair<uint32_t, uint32_t>> taken;
    for (const Region& r : regions_)
        if (r.bank == bank) taken.push_back({r.begin, r.end});
    std::sort(taken.begin(), taken.end());
    uint32_t candidate = begin;
    for (const auto& [b, e] : taken) {
        // Regions wholly below the candidate, such as the fixed tables of bank 1, cannot affect
        // the search.
        if (e <= candidate) continue;
        if (b >= candidate && b - candidate >= size) break;
        candidate = std::max(candidate, e);
    }
    if (candidate > end || end - candidate < size) return 0;
    return candidate;
}

uint32_t CartridgeBuilder::PlaceAnywhere(int bank, const std::vector<uint8_t>& bytes, const char* what) {
    const uint32_t address = Allocate(bank, bytes.size());
    if (address == 0) {
        Fail(std::string("no room for ") + what + " of " + std::to_string(bytes.size()) + " bytes in bank " +
             std::to_string(bank));
        return 0;
    }
    return Place(bank, address, bytes) ? address : 0;
}

// The key is the bank plus the full contents, so equal bytes in two banks get a copy in each.
// Failed placements are not remembered.
uint32_t CartridgeBuilder::PlaceShared(int bank, const std::vector<uint8_t>& bytes, const char* what) {
    const auto key = std::make_pair(bank, bytes);
    if (auto found = shared_.find(key); found != shared_.end()) return found->second;
    const uint32_t address = PlaceAnywhere(bank, bytes, what);
    if (address != 0) shared_[key] = address;
    return address;
}

// Shared blocks and the map are placed first, then the header block that points to them, then
// object records. Blocks placed before a failure stay in the image.
bool CartridgeBuilder::AddLevel(int n, const LevelSpec& level) {
    if (n < 0 || n >= kCartridgeLevels) return Fail("level " + std::to_string(n) + " is not 0-49");
    const std::string where = "level " + std::to_string(n) + ": ";
    const size_t cells = size_t(level.width) * 6;
    if (level.map.size() > cells)
        return Fail(where + "map has " + std::to_string(level.map.size()) + " cells, more than width * 6");

    // Squares: empty sets still get an address in the bank's free room.
    std::vector<uint8_t> squares;
    for (const SquareDef& def : level.squares) squares.insert(squares.end(), def.begin(), def.end());
    uint32_t squaresAddress;
    if (squares.empty()) {
        squaresAddress = Allocate(level.squaresBank, 0);
        if (squaresAddress == 0) return Fail(where + "bank " + std::to_string(level.squaresBank) + " has no room");
    } else if ((squaresAddress = PlaceShared(level.squaresBank, squares, "squares")) == 0) {
        return Fail(where + error);
    }

    std::vector<uint8_t> map(level.map);
    // Padding to the full size makes the map empty only for width 0; width 12 always gives 72
    // cells.
    map.resize(cells, 0);
    uint32_t mapAddress;
    if (map.empty()) {
        mapAddress = Allocate(2, 0);
    } else if ((mapAddress = PlaceAnywhere(2, map, "the map")) == 0) {
        return Fail(where + error);
    }

    // Header, palette block, tile list and name block lie one after the other in bank 1.
    std::vector<uint8_t> tileList;
    for (const TileLoad& load : level.tiles) {
        if (load.bank == 0x00 || load.bank == 0xFF)
            return Fail(where + "a tile load in bank " + std::to_string(load.bank) + " would end the tile list");
        // The entry stores the tile count in a single byte.
        if (load.tiles.size() > 255) return Fail(where + "a tile load holds more than 255 tiles");
        const uint32_t address = PlaceShared(load.bank, PackTiles(load.tiles), "packed tiles");
        if (address == 0) return Fail(where + error);
        tileList.insert(tileList.end(), {load.bank, uint8_t(load.tiles.size()), load.first,
                                         uint8_t(address & 0xFF), uint8_t(address >> 8)});
    }
    tileList.insert(tileList.end(), 5, 0x00);

    std::vector<uint8_t> block(kHeaderSize + 16, 0);
    const size_t palette = kHeaderSize;
    // Offsets are taken from the block's size just before each part is appended, and become CPU
    // addresses once the header's address is known.
    const size_t list = block.size();
    block.insert(block.end(), tileList.begin(), tileList.end());
    const size_t name = block.size();
    block.insert(block.end(), 2, 0x00);
    block.insert(block.end(), level.name.begin(), level.name.end());
    std::copy(level.palette.begin(), level.palette.end(), block.begin() + palette + 3);

    // The block is complete in size here, but its pointers are absolute, so the address must be
    // found before they are filled in. With a 22-byte header at 0x9400, the palette is at 0x9416
    // and the tile list at 0x9426; one tile load makes that list ten bytes, putting the name block
    // at 0x9430.
    const uint32_t header = Allocate(1, block.size());
    if (header == 0) return Fail(where + "no room for the header in bank 1");
    block[0] = level.width;
    PutWord(block, 3, squaresAddress);
    block[9] = level.squaresBank;
    PutWord(block, 12, header + palette);
    PutWord(block, 14, header + list);
    PutWord(block, 16, header + name);
    PutWord(block, 20, mapAddress);
    // The pointer slot doubles as the check for duplicates: a second level 3 would overlap the
    // word at 0x8076.
    if (!Place(1, kPointerTable + 2 * uint32_t(n), {uint8_t(header & 0xFF), uint8_t(header >> 8)}))
        return Fail(where + "added twice (" + error + ")");
    if (!Place(1, header, block)) return Fail(where + error);

    for (const ObjectSpec& object : level.objects) {
        // The object still gets its table entry, since the whole list is queued below.
        if (object.record.empty()) continue;
        const KindTable* table = KindTableFor(object.code);
        if (!table) return Fail(where + "code " + std::to_string(object.code) + " has no kind to take a record");
        if (object.record.size() > table->recordSize)
            return Fail(where + "a record of " + std::to_string(object.record.size()) + " bytes for code " +
                        std::to_string(object.code) + ", whose records hold " + std::to_string(table->recordSize));
        std::vector<uint8_t> record(object.record);
        record.resize(table->recordSize, 0);
        // Two objects with the same code and index cannot both bring a record, because the second
        // would overlap the first.
        if (!Place(1, table->base + uint32_t(object.index) * table->recordSize, record))
            return Fail(where + "record " + std::to_string(object.index) + " of code " +
                        std::to_string(object.code) + ": " + error);
    }
    objectRuns_.push_back({n, level.objects});
    return true;
}

bool CartridgeBuilder::AddSpriteTiles(const std::vector<Tile>& tiles) {
    if (tiles.size() != layout::kSpriteTileCount)
        return Fail("sprite tiles: " + std::to_string(tiles.size()) + " given, " +
                    std::to_string(layout::kSpriteTileCount) + " needed");
    // Each kind takes its own slice of the tile list, packed as one block at a fixed address. A
    // second call fails on the overlap.
    for (const layout::KindLayout& load : layout::kObjectKinds) {
        const auto first = tiles.begin() + load.spriteFirst;
        const std::vector<Tile> group(first, first + load.spriteCount);
        if (!Place(load.spriteBank, load.spriteAddress, PackTiles(group)))
            return Fail("sprite tiles " + std::to_string(load.spriteFirst) + "-" +
                        std::to_string(load.spriteFirst + load.spriteCount - 1) + ": " + error);
    }
    return true;
}

// Can succeed only once, since even a table without objects places its closing byte. Levels added
// afterwards would not have their objects in the table.
bool CartridgeBuilder::Finish() {
    std::vector<std::pair<int, std::vector<ObjectSpec>>> runs(objectRuns_);
    std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint8_t> table;
    for (const auto& [level, objects] : runs)
        for (const ObjectSpec& object : objects) table.insert(table.end(), {uint8_t(level), object.code, object.index});
    // Only the key of the closing entry must be there; the area around it already reads 0xFF.
    table.push_back(0xFF);
    // Place knows only the bank window and earlier regions, so it would let a long table run into
    // parameter records that are not yet written.
    if (kObjectTableStart + table.size() > kObjectTableEnd)
        return Fail("object table of " + std::to_string(table.size() / 3) + " entries does not fit before " +
                    Hex(kObjectTableEnd));
    // When Place fails, Fail prefixes its message and the expression is false.
    return Place(1, kObjectTableStart, table) || Fail("object table: " + error);
}

std::vector<uint8_t> CartridgeBuilder::FileBytes() const {
    std::vector<uint8_t> bytes(CartridgeHeader.begin(), CartridgeHeader.end());
    for (const auto& bank : banks_) bytes.insert(bytes.end(), bank.begin(), bank.end());
    return bytes;
}

bool CartridgeBuilder::Write(const std::string& path) const {
    const std::vector<uint8_t> bytes = FileBytes();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing before the test flushes buffered data, so a late write error shows in the result, as
    // does a failed open. `error` is not set here.
    out.close();
    return bool(out);
}

void CartridgeBuilder::LoadInto(Cartridge& cart) const {
    cart.rom.AllocateBanks();
    for (int bank = 0; bank < kBankCount; ++bank) cart.rom.banks[size_t(bank)] = banks_[size_t(bank)];
    cart.usable = true;
}
