// Both patch makers against references that walk the files one byte at a time: the makers skip
// unchanged stretches in blocks, so a difference at the very start or end of a file, or one that
// sits on or across a block's edge, is where a skipped or doubled byte would show.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/PatchBytes.h"
#include "rom/BpsPatch.h"
#include "tools/IpsPatch.h"

namespace {

// offset, length: edited bytes
using Changes = std::vector<std::pair<size_t, size_t>>;

struct Fixture {
    const char* name;
    size_t size;
    Changes changes;
    size_t grownBy;  // fresh bytes appended to the edited file
};

// Changes of one to three bytes, at least eight bytes apart: no eight-byte window is mostly
// changed, so the BPS maker looks for no copies and its output follows from the bytes alone.
const Fixture kFixtures[] = {
    {"first byte", 10000, {{0, 1}}, 0},
    {"last byte", 10000, {{9999, 1}}, 0},
    {"first and last bytes", 8192, {{0, 1}, {8191, 1}}, 0},
    {"each side of a 4 KiB edge", 12288, {{4095, 1}, {4104, 1}, {8191, 1}, {8200, 1}}, 0},
    {"across 4 KiB edges", 12289, {{4094, 3}, {8191, 2}, {12287, 2}}, 0},
    // The makers compare in blocks that start one byte past the change before (BPS first
    // compares 16 bytes one by one): these changes sit on the last byte of such blocks.
    {"on the last byte of IPS's blocks", 9000, {{100, 1}, {4196, 1}, {8292, 1}}, 0},
    {"on the last byte of BPS's blocks", 9000, {{100, 1}, {4212, 1}, {8324, 1}}, 0},
    {"within the first 16 bytes", 9000, {{3, 1}, {15, 1}, {16, 2}}, 0},
    {"gaps of 4 and 5 unchanged bytes", 9000, {{4000, 1}, {4005, 1}, {4100, 1}, {4106, 1}, {4200, 2}, {4206, 1}}, 0},
    {"gaps of 8 to 11 unchanged bytes", 9000, {{4090, 1}, {4099, 1}, {4109, 1}, {4120, 1}, {4132, 2}}, 0},
    {"unchanged, then grown", 8192, {}, 3},
    {"changed at the end, then grown", 8195, {{8194, 1}}, 2},
    {"nothing at all changed", 16384, {}, 0},
};

std::pair<Bytes, Bytes> Files(const Fixture& f) {
    const Bytes original = Noise(f.size, 11);
    Bytes edited = original;
    for (auto [offset, length] : f.changes) {
        // Never the original value, and never four equal bytes in a row, so no run record is due.
        for (size_t i = 0; i < length; ++i) edited[offset + i] = uint8_t(original[offset + i] ^ (0x11 * (i + 1)));
    }
    const Bytes tail = Noise(f.grownBy, 12);
    edited.insert(edited.end(), tail.begin(), tail.end());
    return {original, edited};
}

void Put16(Bytes& out, size_t v) { out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)}); }

// IPS: every changed byte, with unchanged gaps of up to four bytes bridged, as literal records.
Bytes ReferenceIps(const Bytes& original, const Bytes& edited) {
    auto changed = [&](size_t i) { return i >= original.size() || original[i] != edited[i]; };
    Bytes out = Text("PATCH");
    size_t i = 0;
    while (i < edited.size()) {
        if (!changed(i)) {
            ++i;
            continue;
        }
        size_t end = i + 1, gap = 0;
        for (size_t j = end; j < edited.size() && gap <= 4; ++j) {
            if (changed(j)) end = j + 1, gap = 0;
            else ++gap;
        }
        out.insert(out.end(), {uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i)});
        Put16(out, end - i);
        out.insert(out.end(), edited.begin() + std::ptrdiff_t(i), edited.begin() + std::ptrdiff_t(end));
        i = end;
    }
    return Cat({out, Text("EOF")});
}

void PutNumber(Bytes& out, uint64_t v) {
    for (;; v = (v >> 7) - 1) {
        if (v < 0x80) {
            out.push_back(uint8_t(0x80 | v));
            return;
        }
        out.push_back(uint8_t(v & 0x7F));
    }
}

void Put32(Bytes& out, uint32_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }

uint32_t Crc(const Bytes& b) { return uint32_t(crc32(0, b.data(), uInt(b.size()))); }

// BPS without copies: unchanged stretches of four bytes or more (or ending the target) as
// SourceRead, everything else as TargetRead; checksums from zlib.
Bytes ReferenceBps(const Bytes& source, const Bytes& target) {
    Bytes out = Text("BPS1");
    PutNumber(out, source.size());
    PutNumber(out, target.size());
    PutNumber(out, 0);
    size_t literal = 0, at = 0;
    auto flush = [&] {
        if (literal == at) return;
        PutNumber(out, (at - literal - 1) << 2 | 1);
        out.insert(out.end(), target.begin() + std::ptrdiff_t(literal), target.begin() + std::ptrdiff_t(at));
    };
    while (at < target.size()) {
        size_t same = 0;
        while (at + same < std::min(source.size(), target.size()) && source[at + same] == target[at + same]) ++same;
        if (same >= 4 || (same > 0 && at + same == target.size())) {
            flush();
            PutNumber(out, (same - 1) << 2);
            at += same;
            literal = at;
        } else {
            ++at;
        }
    }
    flush();
    Put32(out, Crc(source));
    Put32(out, Crc(target));
    Put32(out, Crc(out));
    return out;
}

TEST(PatchMake, MatchesAByteByByteReferenceAtStartEndAndBlockEdges) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const auto [original, edited] = Files(f);
        Bytes patch;
        std::string error;
        ASSERT_TRUE(MakeIps(original, edited, patch, error)) << error;
        EXPECT_TRUE(patch == ReferenceIps(original, edited)) << "IPS patch of " << patch.size() << " bytes";
        ASSERT_TRUE(MakeBps(original, edited, patch, error)) << error;
        EXPECT_TRUE(patch == ReferenceBps(original, edited)) << "BPS patch of " << patch.size() << " bytes";
    }
}

TEST(PatchMake, BpsChecksumsAgreeWithZlibAtEveryLengthAndAlignment) {
    // Lengths around the sizes a folding CRC handles in one step, from aligned and unaligned starts.
    const Bytes data = Noise(70000, 5);
    for (size_t start : {0, 1, 3, 7}) {
        for (size_t length : {0, 1, 15, 16, 17, 63, 64, 65, 255, 256, 257, 4095, 4096, 4097, 65536 + 5}) {
            const Bytes piece(data.begin() + std::ptrdiff_t(start), data.begin() + std::ptrdiff_t(start + length));
            EXPECT_EQ(BpsCrc32(data.data() + start, length), Crc(piece)) << "start " << start << ", length " << length;
        }
    }
}

}  // namespace
