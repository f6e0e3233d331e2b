#include "tools/IpsPatch.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kPatchTag[] = "PATCH";
constexpr char kEofTag[] = "EOF";
static_assert(kPatchMaxFileSize - 1 <= 0xFFFFFF, "every byte of the largest file needs a 24-bit offset");
constexpr size_t kRecordHeaderSize = 5;  // offset and size
constexpr size_t kRunBodySize = 3;       // run length and byte

// Which runs of one byte are worth a run record, by where they sit in their block of changes:
// a run record costs 8 bytes, and each literal part cut off beside it costs a 5-byte header.
constexpr size_t kWholeBlockRun = 4;
constexpr size_t kEdgeRun = 9;
constexpr size_t kInnerRun = 14;
// Unchanged bytes between two changes are copied along when that is shorter than a new header.
constexpr size_t kLongestBridgedGap = kRecordHeaderSize - 1;

class PatchWriter {
public:
    PatchWriter(std::span<const uint8_t> edited, std::vector<uint8_t>& out) : edited_(edited), out_(out) {}

    // edited[begin, end) as literal records.
    void Literal(size_t begin, size_t end) {
        while (begin < end) {
            // Starting one byte earlier rewrites a byte with the value it has in the edited file.
            if (begin == kIpsEofOffset) --begin;
            const size_t size = std::min(end - begin, kIpsMaxRecordSize);
            Header(begin, size);
            out_.insert(out_.end(), edited_.begin() + std::ptrdiff_t(begin),
                        edited_.begin() + std::ptrdiff_t(begin + size));
            begin += size;
        }
    }

    // edited[begin, end), all one byte, as run records.
    void Run(size_t begin, size_t end) {
        while (begin < end) {
            if (begin == kIpsEofOffset) {
                Literal(begin, begin + 1);
                ++begin;
                continue;
            }
            const size_t length = std::min(end - begin, kIpsMaxRecordSize);
            Header(begin, 0);
            Put16(length);
            out_.push_back(edited_[begin]);
            begin += length;
        }
    }

private:
    void Header(size_t offset, size_t size) {
        out_.push_back(uint8_t(offset >> 16));
        out_.push_back(uint8_t(offset >> 8));
        out_.push_back(uint8_t(offset));
        Put16(size);
    }
    void Put16(size_t value) {
        out_.push_back(uint8_t(value >> 8));
        out_.push_back(uint8_t(value));
    }

    std::span<const uint8_t> edited_;
    std::vector<uint8_t>& out_;
};

// One block of changed bytes [begin, end), with its long runs as run records.
void WriteBlock(PatchWriter& writer, std::span<const uint8_t> edited, size_t begin, size_t end) {
    size_t literalFrom = begin;
    size_t i = begin;
    while (i < end) {
        size_t runEnd = i + 1;
        while (runEnd < end && edited[runEnd] == edited[i]) ++runEnd;
        const bool atBegin = i == begin;
        const bool atEnd = runEnd == end;
        const size_t worth = atBegin && atEnd ? kWholeBlockRun : atBegin || atEnd ? kEdgeRun : kInnerRun;
        if (runEnd - i >= worth) {
            writer.Literal(literalFrom, i);
            writer.Run(i, runEnd);
            literalFrom = runEnd;
        }
        i = runEnd;
    }
    writer.Literal(literalFrom, end);
}

// How many bytes from a and b agree, at most `limit`: a block at a time over the long unchanged
// stretches that make up most of an edited cartridge.
size_t UnchangedLength(const uint8_t* a, const uint8_t* b, size_t limit) {
    constexpr size_t kBlock = 4096;
    size_t n = 0;
    while (limit - n >= kBlock && std::memcmp(a + n, b + n, kBlock) == 0) n += kBlock;
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

uint32_t Read24(std::span<const uint8_t> p, size_t at) {
    return uint32_t(p[at]) << 16 | uint32_t(p[at + 1]) << 8 | p[at + 2];
}
size_t Read16(std::span<const uint8_t> p, size_t at) { return size_t(p[at]) << 8 | p[at + 1]; }

bool TagAt(std::span<const uint8_t> p, size_t at, const char* tag) {
    const size_t n = std::strlen(tag);
    return p.size() - at >= n && std::memcmp(p.data() + at, tag, n) == 0;
}

std::string At(size_t position) { return " at patch byte " + std::to_string(position); }

}  // namespace

bool MakeIps(std::span<const uint8_t> original, std::span<const uint8_t> edited,
             std::vector<uint8_t>& patch, std::string& error) {
    if (!PatchSizeAllowed(edited.size(), kPatchedFile, error)) return false;
    if (edited.size() < original.size()) {
        error = "the edited file is shorter than the original, and IPS cannot shorten a file";
        return false;
    }
    std::vector<uint8_t> out(kPatchTag, kPatchTag + 5);
    PatchWriter writer(edited, out);
    auto changed = [&](size_t i) { return i >= original.size() || original[i] != edited[i]; };

    const size_t common = original.size();  // never more than edited.size()
    size_t i = 0;
    while (i < edited.size()) {
        if (i < common) i += UnchangedLength(original.data() + i, edited.data() + i, common - i);
        if (i == edited.size()) break;
        const size_t begin = i;
        size_t end = i + 1;
        for (;;) {
            while (end < edited.size() && changed(end)) ++end;
            size_t next = end;
            while (next < edited.size() && next - end <= kLongestBridgedGap && !changed(next)) ++next;
            if (next < edited.size() && next - end <= kLongestBridgedGap && changed(next)) {
                end = next;
                continue;
            }
            break;
        }
        WriteBlock(writer, edited, begin, end);
        i = end;
    }
    out.insert(out.end(), kEofTag, kEofTag + 3);
    if (!PatchSizeAllowed(out.size(), kPatchFile, error)) return false;
    patch = std::move(out);
    return true;
}

namespace {

// Walks the records after "PATCH" up to "EOF" and its optional cut size, calling
// onRecord(offset, size, patchPosition, isRun) for each: a literal's bytes start at
// patchPosition, a run's length and byte are at patchPosition.
template <class OnRecord>
bool WalkIps(std::span<const uint8_t> patch, IpsInfo& info, std::string& error, OnRecord onRecord) {
    if (!TagAt(patch, 0, kPatchTag)) {
        error = "not an IPS patch: it does not begin with \"PATCH\"";
        return false;
    }
    IpsInfo found;
    size_t p = 5;
    for (;;) {
        if (p == patch.size()) {
            error = "the patch ends without \"EOF\"";
            return false;
        }
        if (TagAt(patch, p, kEofTag)) {
            p += 3;
            break;
        }
        if (patch.size() - p < kRecordHeaderSize) {
            error = "truncated record header" + At(p) + " (or a damaged \"EOF\")";
            return false;
        }
        const size_t offset = Read24(patch, p);
        const size_t size = Read16(patch, p + 3);
        const size_t record = p;
        p += kRecordHeaderSize;
        size_t length = size;
        if (size == 0) {
            if (patch.size() - p < kRunBodySize) {
                error = "truncated run record" + At(record);
                return false;
            }
            length = Read16(patch, p);
            ++found.runs;
        } else if (patch.size() - p < size) {
            error = "truncated record" + At(record) + ": " + std::to_string(size) + " bytes announced, " +
                    std::to_string(patch.size() - p) + " present";
            return false;
        }
        onRecord(offset, length, p, size == 0);
        p += size == 0 ? kRunBodySize : size;
        ++found.records;
        if (length > 0) found.recordsEnd = std::max(found.recordsEnd, offset + length);
    }
    // Records reaching past the limit make a file over it, whatever file they are applied to.
    if (found.recordsEnd > kPatchMaxFileSize) return PatchSizeAllowed(found.recordsEnd, kPatchedFile, error);
    const size_t rest = patch.size() - p;
    if (rest == 3) {
        // The common extension: the size the patched file is cut to.
        found.cut = true;
        found.cutSize = Read24(patch, p);
        if (!PatchSizeAllowed(found.cutSize, kPatchedFile, error)) return false;
        if (found.cutSize < found.recordsEnd) {
            error = "the size after \"EOF\" (" + std::to_string(found.cutSize) +
                    ") cuts off bytes the patch's own records write (up to " + std::to_string(found.recordsEnd) + ")";
            return false;
        }
    } else if (rest != 0) {
        error = std::to_string(rest) + " unexpected bytes after \"EOF\"";
        return false;
    }
    info = found;
    return true;
}

}  // namespace

bool ReadIpsInfo(std::span<const uint8_t> patch, IpsInfo& info, std::string& error) {
    return WalkIps(patch, info, error, [](size_t, size_t, size_t, bool) {});
}

bool ApplyIps(std::span<const uint8_t> input, std::span<const uint8_t> patch,
              std::vector<uint8_t>& output, std::string& error) {
    // Checked first, so a damaged patch costs no copy of the input.
    IpsInfo info;
    if (!ReadIpsInfo(patch, info, error)) return false;
    const size_t reach = std::max(input.size(), info.recordsEnd);
    if (info.cut && info.cutSize > reach) {
        error = "the size after \"EOF\" (" + std::to_string(info.cutSize) + ") is beyond the end of the patched file";
        return false;
    }
    const size_t size = info.cut ? info.cutSize : reach;
    if (!PatchSizeAllowed(size, kPatchedFile, error)) return false;
    // The cut is never below the records, so only the input's bytes past it are left out.
    std::vector<uint8_t> out(input.begin(), input.begin() + std::ptrdiff_t(std::min(input.size(), size)));
    out.resize(size, 0);
    WalkIps(patch, info, error, [&](size_t offset, size_t length, size_t at, bool run) {
        auto to = out.begin() + std::ptrdiff_t(offset);
        if (run) {
            std::fill_n(to, length, patch[at + 2]);
        } else {
            std::copy_n(patch.begin() + std::ptrdiff_t(at), length, to);
        }
    });
    output = std::move(out);
    return true;
}
