/*
 * Builds a set of small cartridges, each with one field of level 0 pushed past a limit; every case
 * starts again from SmallLevel(12), so no damage carries over into the next.
 */
#include "tools/DamagedCartridges.h"

namespace {

std::vector<uint8_t> Build(const LevelSpec& level0) {
    CartridgeBuilder builder = SmallCartridgeWith(level0);
    // A builder that reports an error yields an empty file, so a case that could not be built has
    // no bytes to open.
    return builder.error.empty() ? builder.FileBytes() : std::vector<uint8_t>{};
}

// A name line of `length` letters, then the end of the text.
std::vector<uint8_t> LongLine(int length) {
    std::vector<uint8_t> name(size_t(length), 'a');
    name.push_back(0xFF);
    return name;
}

}  // namespace

std::vector<DamagedCartridge> DamagedCartridges() {
    std::vector<DamagedCartridge> cartridges;

    LevelSpec level = SmallLevel(12);
    level.name = LongLine(52);
    cartridges.push_back({"name-line-52-bytes", Build(level), "a level name runs too long"});

    level = SmallLevel(12);
    level.name.clear();
    for (int line = 0; line < 10; ++line) level.name.insert(level.name.end(), {'A', 0xFE});
    // The last break becomes the terminator, leaving ten lines parted by nine breaks in 20 bytes.
    level.name.back() = 0xFF;
    cartridges.push_back({"name-tenth-line", Build(level), "a level name has too many lines"});

    level = SmallLevel(12);
    level.tiles.assign(52, TileLoad{3, 0, {UniformTile(1)}});
    cartridges.push_back({"tile-list-52-entries", Build(level), "a level's tile list runs too long"});

    level = SmallLevel(12);
    level.objects.clear();
    for (int i = 0; i < 35; ++i) {
        level.objects.push_back({12, uint8_t(i), {uint8_t(8 + 10 * i), 0, 100}});
    }
    cartridges.push_back({"object-run-35-entries", Build(level), "a level has too many objects"});

    return cartridges;
}
