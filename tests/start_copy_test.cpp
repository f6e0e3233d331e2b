// The start-at-a-level copy: the copy's level 0 is the original's level N in every value the
// editor reads, objects included, and nothing else changes; refusals change nothing.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "editor/StartCopy.h"
#include "level/LevelLoader.h"
#include "level/LevelState.h"
#include "rom/CartridgeLayout.h"
#include "rom/RomImage.h"
#include "tools/CartridgeBuilder.h"

namespace {

using Entries = std::vector<std::tuple<int, int>>;  // (kind code, record index) of each entry

RomImage RomOf(const std::vector<uint8_t>& file) {
    RomImage rom;
    rom.LoadCartridgeBytes(file.data(), file.size());
    return rom;
}

// Level n's objects as the editor walks them: from its first entry while the key is n.
Entries RunOf(const RomImage& rom, int n) {
    const LevelHeader header = ReadLevelHeader(rom, n);
    Entries run;
    for (unsigned a = unsigned(header.objectEntry); a <= 0xFFFD && rom.ReadByte(1, a) == n; a += 3)
        run.emplace_back(rom.ReadByte(1, a + 1), rom.ReadByte(1, a + 2));
    return run;
}

// The header's values that come from the level's data, not from its number.
auto DataOf(const LevelHeader& h) {
    return std::make_tuple(h.width, h.mapAddress, h.squaresBank, h.squaresAddress, h.paletteAddress, h.tileList,
                           h.nameBlock);
}

size_t FileOffset(unsigned address) { return 16 + size_t(layout::kHeaderBank) * kBankSize + (address - 0x8000); }

class StartCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        const CartridgeBuilder demo = DemoCartridge();
        ASSERT_TRUE(demo.error.empty()) << demo.error;
        original_ = demo.FileBytes();
    }
    std::vector<uint8_t> original_;
};

// Every playable level of the demo, its neighbour level 1 and the last one among them.
TEST_F(StartCopyTest, FirstLevelIsTheChosenOneAndItsSlotHoldsLevelZero) {
    const RomImage before = RomOf(original_);
    for (int n = 1; n < layout::kLevelCount; ++n) {
        if (n == layout::kSkippedLevel) continue;
        SCOPED_TRACE("level " + std::to_string(n));
        std::vector<uint8_t> copy = original_;
        ASSERT_EQ(MakeStartCopy(copy, n), StartRefusal::kNone);
        const RomImage after = RomOf(copy);
        EXPECT_EQ(DataOf(ReadLevelHeader(after, 0)), DataOf(ReadLevelHeader(before, n)));
        EXPECT_EQ(DataOf(ReadLevelHeader(after, n)), DataOf(ReadLevelHeader(before, 0)));
        ASSERT_FALSE(RunOf(before, n).empty());
        EXPECT_EQ(RunOf(after, 0), RunOf(before, n));
        EXPECT_EQ(RunOf(after, n), RunOf(before, 0));
        for (int other = 1; other < layout::kLevelCount; ++other) {
            if (other == n) continue;
            EXPECT_EQ(DataOf(ReadLevelHeader(after, other)), DataOf(ReadLevelHeader(before, other))) << other;
            EXPECT_EQ(RunOf(after, other), RunOf(before, other)) << other;
        }
        // Only the two pointers and the keys of the two runs differ.
        const size_t keys = RunOf(before, 0).size() + RunOf(before, n).size();
        size_t changed = 0;
        for (size_t i = 0; i < copy.size(); ++i) changed += copy[i] != original_[i];
        EXPECT_LE(changed, 4 + keys);
        // Made twice, the copy is the original again.
        ASSERT_EQ(MakeStartCopy(copy, n), StartRefusal::kNone);
        EXPECT_EQ(copy, original_);
    }
}

TEST_F(StartCopyTest, LevelZeroIsThePlainCopy) {
    std::vector<uint8_t> copy = original_;
    EXPECT_EQ(MakeStartCopy(copy, 0), StartRefusal::kNone);
    EXPECT_EQ(copy, original_);
}

TEST_F(StartCopyTest, RefusedLevelsAndShortFilesChangeNothing) {
    const struct {
        int level;
        size_t size;
        StartRefusal refusal;
        const char* words;
    } cases[] = {
        {16, 0, StartRefusal::kNotPlayable, "level 16 is not a playable level"},
        {-1, 0, StartRefusal::kOutOfRange, "levels are 0-49"},
        {50, 0, StartRefusal::kOutOfRange, "level 50 does not exist"},
        {255, 0, StartRefusal::kOutOfRange, "level 255 does not exist"},
        {3, FileOffset(layout::kObjectTableEnd) - 1, StartRefusal::kTooShort, "too short"},
        {3, 100, StartRefusal::kTooShort, "too short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        std::vector<uint8_t> copy = original_;
        if (c.size) copy.resize(c.size);
        const std::vector<uint8_t> kept = copy;
        const StartRefusal refusal = MakeStartCopy(copy, c.level);
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(copy, kept);
        EXPECT_NE(StartRefusalText(refusal, c.level).find(c.words), std::string::npos)
            << StartRefusalText(refusal, c.level);
    }
    // A file that just holds the object table is enough.
    std::vector<uint8_t> shortest(original_.begin(), original_.begin() + long(FileOffset(layout::kObjectTableEnd)));
    EXPECT_EQ(MakeStartCopy(shortest, 3), StartRefusal::kNone);
}

// Bytes after the table's closing entry are no entries: a stray 0 or N there stays.
TEST_F(StartCopyTest, KeysAfterTheTablesEndStay) {
    std::vector<uint8_t> copy = original_;
    unsigned end = layout::kObjectTable;
    while (copy[FileOffset(end)] < layout::kLevelCount) end += layout::kObjectEntrySize;
    ASSERT_LT(end + 2 * layout::kObjectEntrySize, layout::kObjectTableEnd);
    const size_t stray0 = FileOffset(end + layout::kObjectEntrySize);
    const size_t stray7 = FileOffset(end + 2 * layout::kObjectEntrySize);
    copy[stray0] = 0;
    copy[stray7] = 7;
    ASSERT_EQ(MakeStartCopy(copy, 7), StartRefusal::kNone);
    EXPECT_EQ(copy[stray0], 0);
    EXPECT_EQ(copy[stray7], 7);
}

// Level 0 and level N side by side with runs of one entry each, level N's ending the table.
TEST(StartCopySmall, AdjacentRunsOfOneEntryKeepTheirEnds) {
    LevelSpec zero = SmallLevel();
    zero.objects = {ObjectSpec{3, 0, {10, 0, 20}}};
    LevelSpec one = SmallLevel(20);
    one.objects = {ObjectSpec{2, 1, {30, 0, 40}}, ObjectSpec{12, 2, {50, 0, 60}}};
    CartridgeBuilder builder;
    ASSERT_TRUE(builder.AddLevel(0, zero)) << builder.error;
    ASSERT_TRUE(builder.AddLevel(1, one)) << builder.error;
    ASSERT_TRUE(builder.Finish()) << builder.error;
    std::vector<uint8_t> copy = builder.FileBytes();
    ASSERT_EQ(MakeStartCopy(copy, 1), StartRefusal::kNone);
    const RomImage after = RomOf(copy);
    EXPECT_EQ(ReadLevelHeader(after, 0).width, 20);
    EXPECT_EQ(RunOf(after, 0), (Entries{{2, 1}, {12, 2}}));
    EXPECT_EQ(RunOf(after, 1), (Entries{{3, 0}}));
    EXPECT_EQ(unsigned(ReadLevelHeader(after, 1).objectEntry), layout::kObjectTable);
}

}  // namespace
