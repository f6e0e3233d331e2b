// BPS patches: the number encoding, a hand-written patch, round trips through the maker and two
// appliers, and every kind of damage the applier must refuse without writing anything.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/PatchBytes.h"
#include "rom/BpsPatch.h"

namespace {

uint32_t Crc(const Bytes& b) { return uint32_t(crc32(0, b.data(), uInt(b.size()))); }

// Least significant byte first, as the three checksums at the end of a patch are stored:
// 0x12345678 gives 78 56 34 12.
Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// The format's number encoding, written here from its definition for hand-made patches.
Bytes Num(uint64_t value) {
    // Seven bits go into each byte, lowest group first, and the high bit marks the last byte.
    Bytes out;
    for (;;) {
        const uint8_t low = value & 0x7F;
        value >>= 7;
        if (value == 0) {
            out.push_back(0x80 | low);
            return out;
        }
        out.push_back(low);
        // Taking one off per continued byte leaves each value a single encoding. 128 writes 0x00,
        // is shifted to 1, drops to 0 and ends with 0x80; without this step the last byte would be
        // 0x81, which stands for 256.
        --value;
    }
}

// Header and actions, then the two file checksums and the patch's own.
Bytes Seal(const Bytes& body, uint32_t sourceCrc, uint32_t targetCrc) {
    // Both file checksums are taken as given, so a test can seal in a wrong one while the patch's
    // own checksum, computed over everything before it, still holds.
    Bytes p = Cat({body, Le32(sourceCrc), Le32(targetCrc)});
    return Cat({p, Le32(Crc(p))});
}

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", v);
    return text;
}

// A second applier, straight from the format and independent of the one under test; .at()
// turns any out-of-range access into an exception instead of a silent success.
Bytes ReferenceApply(const Bytes& source, const Bytes& patch) {
    // Starts behind the four magic bytes, which are not compared here; the checksums are not
    // looked at either, so the result rests on the actions alone.
    size_t p = 4;
    auto number = [&] {
        uint64_t data = 0, shift = 1;
        for (;;) {
            const uint8_t x = patch.at(p++);
            data += (x & 0x7F) * shift;
            if (x & 0x80) return data;
            shift <<= 7;
            // Undoes the one taken off while encoding. For 0x00 0x80 the first byte adds 0, shift
            // becomes 128 and is added, and the second byte adds 0 * 128, which makes 128.
            data += shift;
        }
    };
    number();
    // The number before this one, the source size, was read just to move p past it. The target
    // gets its full size at once, so an action that runs past it throws in at().
    Bytes target(number());
    // number() moves p as well. The right side is evaluated first, so the metadata length is added
    // to the position behind the number.
    p += number();
    size_t out = 0, sourceCursor = 0, targetCursor = 0;
    // The last 12 bytes are the three checksums, not actions.
    while (p < patch.size() - 12) {
        const uint64_t data = number();
        // The low two bits pick the action and the rest is the length less one: 0x93 holds 19, so
        // kind 3 and (19 >> 2) + 1 = 5 bytes.
        const uint64_t length = (data >> 2) + 1;
        switch (data & 3) {
        case 0:
            // SourceRead has no cursor of its own; it reads the source at the current output
            // position.
            for (uint64_t i = 0; i < length; ++i, ++out) target.at(out) = source.at(out);
            break;
        case 1:
            for (uint64_t i = 0; i < length; ++i) target.at(out++) = patch.at(p++);
            break;
        default: {
            const uint64_t step = number();
            size_t& cursor = (data & 3) == 2 ? sourceCursor : targetCursor;
            // The lowest bit of the step is its sign. 0x8D holds 13, which means 6 back; the
            // unsigned negation wraps, and the addition wraps back to the right place. Each cursor
            // stays where its last copy ended, so steps are relative to that.
            cursor += (step & 1) ? -(step >> 1) : (step >> 1);
            const Bytes& from = (data & 3) == 2 ? source : target;
            // Copied byte by byte, since a TargetCopy may overlap its own output. In the worked
            // example the last action reads from 14 and writes from 15, so each 'z' it writes is
            // the next one it reads.
            for (uint64_t i = 0; i < length; ++i) target.at(out++) = from.at(cursor++);
        }
        }
    }
    return target;
}

// The worked example: "ABCDEFGH" becomes "ABxyEFABCxyEFAzzzzz" through every action kind, with
// three bytes of metadata, steps back and forth, and a target copy that reads what it writes.
const Bytes kSource = Text("ABCDEFGH");
const Bytes kTarget = Text("ABxyEFABCxyEFAzzzzz");
// Cursors over the whole example: the source one goes 0, 4, 6, then back to 0 and on to 3; the
// target one goes 0, 2, 7, then 14 and on to 18. The lengths 2, 2, 2, 3, 5, 1 and 4 add up to the
// 19 bytes of the target.
const Bytes kActions = {
    0x84,                  // SourceRead 2: "AB"
    0x85, 'x', 'y',        // TargetRead 2
    0x86, 0x88,            // SourceCopy 2 from +4: "EF"
    0x8A, 0x8D,            // SourceCopy 3 from -6: "ABC"
    0x93, 0x84,            // TargetCopy 5 from +2: "xyEFA"
    0x81, 'z',             // TargetRead 1
    0x8F, 0x8E,            // TargetCopy 4 from +7: the 'z' just written, four times
};
const Bytes kHeader = Cat({Text("BPS1"), Num(8), Num(19), Num(3), Text("xml")});
const Bytes kExample = Seal(Cat({kHeader, kActions}), Crc(kSource), Crc(kTarget));

TEST(BpsFormat, NumbersUseTheFormatsEncoding) {
    struct Case {
        uint64_t value;
        Bytes encoded;
    };
    // The values sit on both sides of each change in length: one byte ends at 127, two at 16511
    // (128 + 128 * 128 - 1), three at 2113663. 262160 is the length of a cartridge file, 16 + 16 *
    // 16384.
    const Case cases[] = {
        {0, {0x80}},
        {1, {0x81}},
        {127, {0xFF}},
        {128, {0x00, 0x80}},
        {129, {0x01, 0x80}},
        {16511, {0x7F, 0xFF}},
        {16512, {0x00, 0x00, 0x80}},
        {262160, {0x10, 0x7F, 0x8E}},
        {2113663, {0x7F, 0x7F, 0xFF}},
        {2113664, {0x00, 0x00, 0x00, 0x80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The maker writes the source size first; a one-byte target the source lacks is one TargetRead.
        Bytes patch;
        std::string error;
        ASSERT_TRUE(MakeBps(Bytes(c.value, 0x5A), Bytes{0x07}, patch, error)) << error;
        // Without the magic and the checksums, what follows the source size is target size 1
        // (0x81), metadata size 0 (0x80), TargetRead of one byte (0x81) and the byte itself.
        EXPECT_EQ(Bytes(patch.begin() + 4, patch.end() - 12), Cat({c.encoded, {0x81, 0x80, 0x81, 0x07}}));
        BpsInfo info;
        // The source checksum is simply 0 here: the info reader gets no source, so it has nothing
        // to compare it with.
        ASSERT_TRUE(ReadBpsInfo(Seal(Cat({Text("BPS1"), c.encoded, Num(1), Num(0), {0x81, 0x07}}), 0, Crc({0x07})),
                                info, error))
            << error;
        EXPECT_EQ(info.sourceSize, c.value);
    }
    // The published check value of CRC-32 for these nine digits, which ties the function to the
    // standard and not just to the other results here.
    EXPECT_EQ(BpsCrc32(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u);
}

TEST(BpsApply, ReadsTheWorkedExample) {
    Bytes out;
    std::string error;
    ASSERT_TRUE(ApplyBps(kSource, kExample, out, error)) << error;
    EXPECT_EQ(out, kTarget);
    EXPECT_EQ(ReferenceApply(kSource, kExample), kTarget);

    BpsInfo info;
    ASSERT_TRUE(ReadBpsInfo(kExample, info, error)) << error;
    EXPECT_EQ(info.sourceSize, 8u);
    EXPECT_EQ(info.targetSize, 19u);
    EXPECT_EQ(info.metadataSize, 3u);
    // Counts are indexed by action kind: one SourceRead, then two each of TargetRead, SourceCopy
    // and TargetCopy.
    EXPECT_EQ(std::vector<size_t>(info.actions, info.actions + 4), (std::vector<size_t>{1, 2, 2, 2}));
    EXPECT_EQ(info.sourceCrc, Crc(kSource));
    EXPECT_EQ(info.targetCrc, Crc(kTarget));
    EXPECT_EQ(info.patchCrc, Crc(Bytes(kExample.begin(), kExample.end() - 4)));
}

TEST(BpsMake, RoundTripsThroughBothAppliers) {
    const Bytes a = Noise(8192, 1), b = Noise(8192, 2), c = Noise(8192, 3), fresh = Noise(4096, 4);
    const Bytes base = Cat({a, b, c});
    auto with = [&](auto change) {
        Bytes x = base;
        change(x);
        return x;
    };
    struct Case {
        const char* name;
        Bytes source, target;
        size_t largestPatch;  // beyond which the maker missed what it should find
        int kind;             // an action kind the patch must use, or -1
    };
    // Magic and checksums alone take 16 bytes of each limit. Where `fresh` occurs, its 4096 bytes
    // have to be stored once as literals; the block written twice gets no room for a second set,
    // so the repeat must come from the target. The 19000 zeros fit into 48 bytes through a
    // TargetCopy that overlaps itself.
    const Case cases[] = {
        {"unchanged", base, base, 32, 0},
        {"one byte to another", {0x01}, {0x02}, 32, 1},
        {"from nothing", {}, fresh, 4096 + 48, 1},
        {"to one byte", base, Bytes(1, base[0]), 32, 0},
        {"bytes changed here and there", base,
         with([](Bytes& x) { x[0] ^= 1, x[100] ^= 2, x[101] ^= 2, x[9000] = 7, x.back() ^= 0x80; }), 64, 1},
        {"grown", base, Cat({base, fresh}), 4096 + 48, 1},
        {"shortened", base, Bytes(base.begin(), base.begin() + 10000), 32, 0},
        {"blocks moved", base, Cat({a, c, b}), 48, 2},
        {"bytes inserted before the rest", base,
         Cat({Bytes(base.begin(), base.begin() + 5000), {1, 2, 3}, Bytes(base.begin() + 5000, base.end())}), 48, 2},
        {"new block written twice", base, Cat({a, fresh, b, fresh, c}), 4096 + 64, 3},
        {"a run of a new byte", base, with([](Bytes& x) { std::fill(x.begin() + 1000, x.begin() + 20000, 0); }), 48,
         3},
        {"rearranged and changed", base, Cat({c, fresh, with([](Bytes& x) { x[3] = 0; }), a}), 4096 + 96, 2},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        Bytes patch, out;
        std::string error;
        ASSERT_TRUE(MakeBps(t.source, t.target, patch, error)) << error;
        ASSERT_TRUE(ApplyBps(t.source, patch, out, error)) << error;
        EXPECT_TRUE(out == t.target);
        // The second applier keeps a mistake shared by maker and applier from passing as a good
        // round trip.
        EXPECT_TRUE(ReferenceApply(t.source, patch) == t.target);
        EXPECT_LE(patch.size(), t.largestPatch);
        BpsInfo info;
        ASSERT_TRUE(ReadBpsInfo(patch, info, error)) << error;
        if (t.kind >= 0) {
            EXPECT_GT(info.actions[t.kind], 0u) << "kind " << t.kind;
        }
    }
}

TEST(BpsMake, HandlesTheLargestTargetAndRefusesMore) {
    Bytes source(kPatchMaxFileSize, 0x11), target = source, patch, out;
    target[12345] = 0x22;
    target.back() = 0x33;
    std::string error;
    ASSERT_TRUE(MakeBps(source, target, patch, error)) << error;
    // Two changed bytes in 16 MiB must cost a few actions, not literals for the stretches between
    // them.
    EXPECT_LT(patch.size(), 64u);
    ASSERT_TRUE(ApplyBps(source, patch, out, error)) << error;
    EXPECT_TRUE(out == target);

    // From here on the target is one byte over the limit. The filled patch shows that a refusal
    // leaves the output argument alone.
    patch = Text("untouched");
    target.push_back(0);
    EXPECT_FALSE(MakeBps(source, target, patch, error));
    EXPECT_NE(error.find("16 MiB"), std::string::npos) << error;
    EXPECT_EQ(patch, Text("untouched"));
}

TEST(BpsApply, RefusesDamagedPatchesAndWritesNothing) {
    const uint32_t sourceCrc = Crc(kSource);
    // The patch checksum is right in these, so the refusal has to come from the fault in the body.
    // The target checksum of 0 is not reached, as the expected messages show.
    auto sealed = [&](const Bytes& body) { return Seal(body, sourceCrc, 0); };
    auto header = [](uint64_t source, uint64_t target) { return Cat({Text("BPS1"), Num(source), Num(target), Num(0)}); };
    Bytes flipped = kExample;
    flipped[kHeader.size() + 2] = 'X';  // inside the TargetRead, checksum left as it was
    struct Case {
        const char* name;
        Bytes patch;
        const char* mentions;
        bool seenWithoutSource;
    };
    // The copies miss by as little as possible. Step 7 << 1 with length 2 asks for source bytes 7
    // and 8 of 8; after two bytes written, step 2 << 1 points at target byte 2, the one about to
    // be written; a step of 1 << 1 | 1 goes to -1.
    const Case cases[] = {
        {"wrong magic", Seal(Cat({Text("BPS2"), Bytes(kExample.begin() + 4, kExample.end() - 12)}), sourceCrc,
                             Crc(kTarget)),
         "BPS1", true},
        {"empty", {}, "BPS1", true},
        {"no room for the checksums", Cat({Text("BPS1"), {0x88, 0x93, 0x80}}), "truncated", true},
        {"header number cut off", sealed(Cat({Text("BPS1"), {0x08, 0x00, 0x00}})), "truncated number", true},
        {"action number cut off", sealed(Cat({header(8, 19), {0x04}})), "truncated number", true},
        {"copy step missing", sealed(Cat({header(8, 19), {0x86}})), "truncated number", true},
        {"number too long", sealed(Cat({Text("BPS1"), Bytes(8, 0x00), {0x80, 0x80, 0x80}})), "too large", true},
        {"target over 16 MiB", sealed(header(8, kPatchMaxFileSize + 1)), "would be 16777217 bytes", true},
        {"metadata past the actions", sealed(Cat({Text("BPS1"), Num(8), Num(8), Num(100), Text("abc")})),
         "metadata", true},
        {"SourceRead past the source", sealed(Cat({header(8, 10), Num(9 << 2 | 0)})), "past the end of the source",
         true},
        {"TargetRead past the actions", sealed(Cat({header(8, 5), Num(4 << 2 | 1), Text("ab")})), "past the end",
         true},
        {"SourceCopy before the source", sealed(Cat({header(8, 2), Num(1 << 2 | 2), Num(1 << 1 | 1)})),
         "outside the source", true},
        {"SourceCopy past the source", sealed(Cat({header(8, 2), Num(1 << 2 | 2), Num(7 << 1)})),
         "outside the source", true},
        {"TargetCopy before anything is written", sealed(Cat({header(8, 2), Num(1 << 2 | 3), Num(0)})),
         "not yet written", true},
        {"TargetCopy of the byte being written",
         sealed(Cat({header(8, 4), Num(1 << 2 | 0), Num(1 << 2 | 3), Num(2 << 1)})), "not yet written", true},
        {"TargetCopy before the target", sealed(Cat({header(8, 4), Num(1 << 2 | 0), Num(1 << 2 | 3), Num(1 << 1 | 1)})),
         "not yet written", true},
        {"action past the target size", sealed(Cat({header(8, 2), Num(2 << 2 | 0)})), "past the target size", true},
        {"actions short of the target", sealed(Cat({header(8, 5), Num(1 << 2 | 0)})), "make 2 bytes", true},
        {"patch checksum wrong", flipped, "damaged", true},
        {"target checksum wrong", Seal(Cat({kHeader, kActions}), sourceCrc, Crc(kTarget) ^ 1), "target CRC32", false},
        {"source checksum wrong", Seal(Cat({kHeader, kActions}), sourceCrc ^ 1, Crc(kTarget)), "another file", false},
        {"source size wrong", Seal(Cat({Text("BPS1"), Num(9), Num(19), Num(3), Text("xml"), kActions}), sourceCrc,
                                   Crc(kTarget)),
         "another file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out = Text("untouched");
        std::string error;
        EXPECT_FALSE(ApplyBps(kSource, c.patch, out, error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(out, Text("untouched"));
        BpsInfo info;
        // The last three patches are well formed and fail just against the actual source or the
        // finished target, so reading their info must succeed.
        EXPECT_EQ(ReadBpsInfo(c.patch, info, error), !c.seenWithoutSource) << error;
    }
}

TEST(BpsApply, NamesBothChecksumsForAnotherSource) {
    // Same length as the real source, so the message names the checksums and says nothing of
    // sizes; the shorter source below adds the size part.
    const Bytes other = Text("ABCDEFGX");
    Bytes out = Text("untouched");
    std::string error;
    EXPECT_FALSE(ApplyBps(other, kExample, out, error));
    EXPECT_EQ(error, "made for another file: source CRC32 is " + Hex(Crc(other)) + ", the patch expects " +
                         Hex(Crc(kSource)));
    EXPECT_EQ(out, Text("untouched"));

    const Bytes shorter = Text("ABCDEFG");
    EXPECT_FALSE(ApplyBps(shorter, kExample, out, error));
    EXPECT_EQ(error, "made for another file: source CRC32 is " + Hex(Crc(shorter)) + ", the patch expects " +
                         Hex(Crc(kSource)) + "; the source is 7 bytes, the patch expects 8");
    EXPECT_EQ(out, Text("untouched"));
}

}  // namespace
