/*
 * Exercises making, applying and inspecting IPS patches held in memory, without touching files.
 * MakeIps is checked in two ways: against exact patch bytes for small edits, and by feeding its
 * output to ApplyIps and comparing the result with the edited data. ApplyIps and ReadIpsInfo are
 * also given patches written out byte by byte, so that their reading of the format does not rest
 * on what MakeIps happens to write. Calls expected to fail must explain themselves in the error
 * text, and where an output buffer is preset, it must come back unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/PatchBytes.h"
#include "tools/IpsPatch.h"

namespace {

// Every record's offset as the applier would meet it, for checks on the maker's output.
std::vector<size_t> RecordOffsets(const Bytes& patch) {
    std::vector<size_t> offsets;
    size_t p = 5;
    // The tag is looked for only where a record would begin, so the same three letters inside a
    // record's data do not end the walk.
    while (p + 3 <= patch.size() && std::memcmp(patch.data() + p, "EOF", 3) != 0) {
        offsets.push_back(size_t(patch[p]) << 16 | size_t(patch[p + 1]) << 8 | patch[p + 2]);
        const size_t size = size_t(patch[p + 3]) << 8 | patch[p + 4];
        // A header is 3 offset bytes and 2 size bytes. Size 0 marks a run, followed by a 2-byte
        // count and the value, so a run takes 8 bytes however long it is.
        p += 5 + (size == 0 ? 3 : size);
    }
    return offsets;
}

// A failed ASSERT leaves only this helper, not the calling test: ApplyIps is not tried on a patch
// that was not made, and the caller's loop goes on to its next case.
void ExpectRoundTrip(const Bytes& original, const Bytes& edited) {
    Bytes patch, out;
    std::string error;
    ASSERT_TRUE(MakeIps(original, edited, patch, error)) << error;
    ASSERT_TRUE(ApplyIps(original, patch, out, error)) << error;
    // Compared as a bool so that a failure prints the two sizes instead of the contents, which
    // reach 16 MiB here.
    EXPECT_TRUE(out == edited) << "patched size " << out.size() << ", edited size " << edited.size();
    for (size_t offset : RecordOffsets(patch)) EXPECT_NE(offset, kIpsEofOffset);
}

constexpr size_t kEof = kIpsEofOffset;

TEST(IpsMake, WritesBigEndianRecordsBetweenTags) {
    Bytes original(0x20000, 0);
    Bytes edited = original;
    edited[0x012345] = 0x7A;
    Bytes patch;
    std::string error;
    ASSERT_TRUE(MakeIps(original, edited, patch, error));
    EXPECT_EQ(patch, Cat({Text("PATCH"), {0x01, 0x23, 0x45, 0x00, 0x01, 0x7A}, Text("EOF")}));

    // A long change to one value becomes a single run record.
    std::fill(edited.begin() + 0x100, edited.begin() + 0x300, 0xEE);
    ASSERT_TRUE(MakeIps(original, edited, patch, error));
    // The fill covers 0x300 - 0x100 = 0x200 bytes, hence size 00 00, count 02 00, value EE. The
    // earlier single-byte edit is still in place and follows, as records come in offset order.
    EXPECT_EQ(patch, Cat({Text("PATCH"), {0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0xEE},
                          {0x01, 0x23, 0x45, 0x00, 0x01, 0x7A}, Text("EOF")}));

    ASSERT_TRUE(MakeIps(original, original, patch, error));
    // Equal files are no error: the patch is just the two tags.
    EXPECT_EQ(patch, Text("PATCHEOF"));
}

TEST(IpsMake, RoundTripsEveryKindOfDifference) {
    const Bytes base = Noise(0x40010, 1);
    struct Case {
        const char* name;
        Bytes original, edited;
    };
    auto with = [&](auto change) {
        Bytes b = base;
        change(b);
        return b;
    };
    // The 16-bit size field holds at most 65535, so 70000 literal bytes need at least two records
    // and a run of 200000 at least four. Appended zeros cannot be left out as unchanged: without a
    // record reaching the last byte the output would stay 1000 bytes short.
    const Case cases[] = {
        {"unchanged", base, base},
        {"first byte", base, with([](Bytes& b) { b[0] ^= 0xFF; })},
        {"last byte", base, with([](Bytes& b) { b.back() ^= 0xFF; })},
        {"changes a few bytes apart",
         base, with([](Bytes& b) { b[100] ^= 1, b[104] ^= 1, b[110] ^= 1, b[200] ^= 1; })},
        {"literal longer than a record",
         base, with([](Bytes& b) { for (size_t i = 10; i < 10 + 70000; ++i) b[i] ^= 0x5A; })},
        {"run longer than a record",
         base, with([](Bytes& b) { std::fill(b.begin() + 5, b.begin() + 5 + 200000, 0x33); })},
        {"run inside a literal",
         base, with([](Bytes& b) {
             // The order matters: the fill overwrites the middle of the changed stretch, leaving
             // literals at 300-329 and 370-399 around 40 equal bytes.
             for (size_t i = 300; i < 400; ++i) b[i] ^= 0x81;
             std::fill(b.begin() + 330, b.begin() + 370, 0x00);
         })},
        {"grown by bytes equal to zero", base, Cat({base, Bytes(1000, 0)})},
        {"grown and changed", base, Cat({with([](Bytes& b) { b[7] = ~b[7]; }), Noise(77, 9)})},
        {"from an empty file", {}, Noise(300, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRoundTrip(c.original, c.edited);
    }
}

// Offset 0x454F46 is written as the letters "EOF", so a record starting there would be taken for
// the closing tag. A change at that byte has to be carried by a record that begins earlier, even
// if this repeats an unchanged byte.
TEST(IpsMake, NeverStartsARecordAtTheOffsetThatReadsAsEof) {
    const Bytes base(kEof + 0x20000, 0x11);
    auto with = [&](size_t from, size_t to, uint8_t value) {
        Bytes b = base;
        std::fill(b.begin() + from, b.begin() + to, value);
        return b;
    };
    struct Case {
        const char* name;
        Bytes original, edited;
    };
    // The split cases begin one full record before that offset, so cutting at the maximum size
    // would put the next record exactly on it; beginning one byte sooner puts the next record just
    // below it. The noise tails are long enough to keep the edited data from being shorter than
    // the base, which MakeIps refuses.
    const Case cases[] = {
        {"one byte there", base, with(kEof, kEof + 1, 0x99)},
        {"a run from there", base, with(kEof, kEof + 500, 0x99)},
        {"a literal from there", base, Cat({Bytes(base.begin(), base.begin() + kEof), Noise(0x20000, 3)})},
        {"a literal split there", base,
         Cat({Bytes(base.begin(), base.begin() + kEof - kIpsMaxRecordSize), Noise(0x30000, 5)})},
        {"a run split there", base, with(kEof - kIpsMaxRecordSize, kEof + 10, 0x99)},
        {"a run split one byte later", base, with(kEof - kIpsMaxRecordSize - 1, kEof + 10, 0x99)},
        {"the file grown from there", Bytes(base.begin(), base.begin() + kEof), with(kEof, kEof + 3, 0x42)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRoundTrip(c.original, c.edited);
    }
}

TEST(IpsMake, RefusesWhatIpsCannotExpress) {
    Bytes patch = Text("untouched"), original(100, 1), edited(99, 1);
    std::string error;
    EXPECT_FALSE(MakeIps(original, edited, patch, error));
    EXPECT_NE(error.find("shorter"), std::string::npos) << error;
    EXPECT_EQ(patch, Text("untouched"));

    const Bytes huge(kPatchMaxFileSize + 1, 0);
    // Cleared so that the next search cannot match the message of the first refusal.
    error.clear();
    EXPECT_FALSE(MakeIps(original, huge, patch, error));
    EXPECT_NE(error.find("16 MiB"), std::string::npos) << error;
    // The size limit applies even when the two files are equal and there is nothing to record.
    EXPECT_FALSE(MakeIps(huge, huge, patch, error));

    // Exactly 16 MiB still fits: its last byte has offset 0xFFFFFF.
    Bytes full(kPatchMaxFileSize, 0), fullEdited = full;
    fullEdited.back() = 1;
    ExpectRoundTrip(full, fullEdited);
}

TEST(IpsApply, ReadsHandWrittenRecords) {
    const Bytes input = {0, 1, 2, 3, 4, 5};
    const Bytes patch = Cat({Text("PATCH"),
                             {0x00, 0x00, 0x01, 0x00, 0x02, 0xAA, 0xBB},  // literal at 1
                             {0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0xCC},  // run of 3 at 4, past the end
                             {0x00, 0x00, 0x0A, 0x00, 0x01, 0xDD},  // beyond the end: zeros fill the gap
                             Text("EOF")});
    Bytes out;
    std::string error;
    ASSERT_TRUE(ApplyIps(input, patch, out, error)) << error;
    // The run covers 4 to 6 and grows the 6 bytes to 7; the record at 10 then grows them to 11,
    // leaving zeros at 7 to 9.
    EXPECT_EQ(out, (Bytes{0, 0xAA, 0xBB, 3, 0xCC, 0xCC, 0xCC, 0, 0, 0, 0xDD}));

    // The common extension after "EOF" cuts the file, down to the end of the records at most.
    ASSERT_TRUE(ApplyIps(input, Cat({Text("PATCHEOF"), {0x00, 0x00, 0x04}}), out, error)) << error;
    EXPECT_EQ(out, (Bytes{0, 1, 2, 3}));
    // The record ends at 1 + 2 = 3, so a cut to 3 is the smallest one allowed.
    ASSERT_TRUE(ApplyIps(input, Cat({Text("PATCH"), {0x00, 0x00, 0x01, 0x00, 0x02, 0xAA, 0xBB}, Text("EOF"),
                                     {0x00, 0x00, 0x03}}),
                         out, error))
        << error;
    EXPECT_EQ(out, (Bytes{0, 0xAA, 0xBB}));
}

TEST(IpsInfo, CountsRecordsAndTheirReach) {
    const Bytes patch = Cat({Text("PATCH"), {0x00, 0x00, 0x01, 0x00, 0x02, 0xAA, 0xBB},
                             {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x03, 0xCC}, {0x00, 0x00, 0x0A, 0x00, 0x01, 0xDD},
                             Text("EOF"), {0x00, 0x20, 0x00}});
    IpsInfo info;
    std::string error;
    ASSERT_TRUE(ReadIpsInfo(patch, info, error)) << error;
    EXPECT_EQ(info.records, 3u);
    EXPECT_EQ(info.runs, 1u);
    // The records end at 3, 0x1000 + 3 and 0x0B, so the reach is the largest end and not that of
    // the last record.
    EXPECT_EQ(info.recordsEnd, 0x1003u);
    EXPECT_TRUE(info.cut);
    EXPECT_EQ(info.cutSize, 0x2000u);

    // The same info is passed again, so the counts and the cut mark of the previous patch must not
    // survive.
    ASSERT_TRUE(ReadIpsInfo(Text("PATCHEOF"), info, error)) << error;
    EXPECT_EQ(info.records, 0u);
    EXPECT_FALSE(info.cut);
    EXPECT_FALSE(ReadIpsInfo(Cat({Text("PATCHEOF"), {0x00, 0x00, 0x00}}), info, error));
}

TEST(IpsApply, RejectsDamagedPatchesAndLeavesTheOutput) {
    struct Case {
        const char* name;
        Bytes patch;
        const char* mentions;
    };
    // The cut cases sit close to the limits: the literal ends at 6 and is cut to 5, the run ends
    // at 0x30 and is cut to 0x2F. In the last case the records end at 9 and 2, so a cut to 4
    // clears the later record but not the earlier one.
    const Case cases[] = {
        {"empty", {}, "PATCH"},
        {"other tag", Cat({Text("PATCX"), Text("EOF")}), "PATCH"},
        {"tag cut short", Text("PATC"), "PATCH"},
        {"no EOF", Text("PATCH"), "EOF"},
        {"EOF cut short", Text("PATCHEO"), "truncated"},
        {"record header cut short", Cat({Text("PATCH"), {0x00, 0x00, 0x01, 0x00}}), "truncated record header"},
        {"record data cut short", Cat({Text("PATCH"), {0x00, 0x00, 0x01, 0x00, 0x04, 1, 2, 3}}), "truncated record"},
        {"run cut short", Cat({Text("PATCH"), {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05}}), "truncated run"},
        {"record without EOF", Cat({Text("PATCH"), {0x00, 0x00, 0x01, 0x00, 0x01, 0x55}}), "EOF"},
        {"junk after EOF", Cat({Text("PATCHEOF"), {0x01}}), "after \"EOF\""},
        {"cut beyond the end", Cat({Text("PATCHEOF"), {0x00, 0x01, 0x00}}), "beyond"},
        {"cut to nothing", Cat({Text("PATCHEOF"), {0x00, 0x00, 0x00}}), "0 bytes"},
        {"cut into a literal record",
         Cat({Text("PATCH"), {0x00, 0x00, 0x04, 0x00, 0x02, 0xAA, 0xBB}, Text("EOF"), {0x00, 0x00, 0x05}}),
         "own records"},
        {"cut into a run record",
         Cat({Text("PATCH"), {0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x10, 0xCC}, Text("EOF"), {0x00, 0x00, 0x2F}}),
         "own records"},
        {"cut below an earlier record",
         Cat({Text("PATCH"), {0x00, 0x00, 0x08, 0x00, 0x01, 0xAA}, {0x00, 0x00, 0x01, 0x00, 0x01, 0xBB},
              Text("EOF"), {0x00, 0x00, 0x04}}),
         "own records"},
    };
    // With 16 bytes of input, the cut to 0x100 lies beyond the end.
    const Bytes input(16, 0x20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out = Text("untouched");
        std::string error;
        EXPECT_FALSE(ApplyIps(input, c.patch, out, error));
        // The wording shows which check refused the patch; a bare failure could come from a
        // different one.
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(out, Text("untouched"));
    }
}

}  // namespace
