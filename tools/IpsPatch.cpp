#include "tools/IpsPatch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kPatchTag[] = "PATCH";
constexpr char kEofTag[] = "EOF";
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
    PatchWriter(const std::vector<uint8_t>& edited, std::vector<uint8_t>& out) : edited_(edited), out_(out) {}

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

    const std::vector<uint8_t>& edited_;
    std::vector<uint8_t>& out_;
};

// One block of changed bytes [begin, end), with its long runs as run records.
void WriteBlock(PatchWriter& writer, const std::vector<uint8_t>& edited, size_t begin, size_t end) {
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

uint32_t Read24(const std::vector<uint8_t>& p, size_t at) {
    return uint32_t(p[at]) << 16 | uint32_t(p[at + 1]) << 8 | p[at + 2];
}
size_t Read16(const std::vector<uint8_t>& p, size_t at) { return size_t(p[at]) << 8 | p[at + 1]; }

bool TagAt(const std::vector<uint8_t>& p, size_t at, const char* tag) {
    const size_t n = std::strlen(tag);
    return p.size() - at >= n && std::memcmp(p.data() + at, tag, n) == 0;
}

std::string At(size_t position) { return " at patch byte " + std::to_string(position); }

}  // namespace

bool MakeIps(const std::vector<uint8_t>& original, const std::vector<uint8_t>& edited,
             std::vector<uint8_t>& patch, std::string& error) {
    if (original.size() > kIpsMaxFileSize || edited.size() > kIpsMaxFileSize) {
        error = "files over 16 MiB cannot be described: IPS offsets are 24-bit";
        return false;
    }
    if (edited.size() < original.size()) {
        error = "the edited file is shorter than the original, and IPS cannot shorten a file";
        return false;
    }
    std::vector<uint8_t> out(kPatchTag, kPatchTag + 5);
    PatchWriter writer(edited, out);
    auto changed = [&](size_t i) { return i >= original.size() || original[i] != edited[i]; };

    size_t i = 0;
    while (i < edited.size()) {
        if (!changed(i)) {
            ++i;
            continue;
        }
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
    patch = std::move(out);
    return true;
}

bool ApplyIps(const std::vector<uint8_t>& input, const std::vector<uint8_t>& patch,
              std::vector<uint8_t>& output, std::string& error) {
    if (!TagAt(patch, 0, kPatchTag)) {
        error = "not an IPS patch: it does not begin with \"PATCH\"";
        return false;
    }
    std::vector<uint8_t> out = input;
    auto reach = [&out](size_t end) {
        if (out.size() < end) out.resize(end, 0);
    };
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
        if (size == 0) {
            if (patch.size() - p < kRunBodySize) {
                error = "truncated run record" + At(record);
                return false;
            }
            const size_t length = Read16(patch, p);
            reach(offset + length);
            std::fill_n(out.begin() + std::ptrdiff_t(offset), length, patch[p + 2]);
            p += kRunBodySize;
        } else {
            if (patch.size() - p < size) {
                error = "truncated record" + At(record) + ": " + std::to_string(size) + " bytes announced, " +
                        std::to_string(patch.size() - p) + " present";
                return false;
            }
            reach(offset + size);
            std::copy_n(patch.begin() + std::ptrdiff_t(p), size, out.begin() + std::ptrdiff_t(offset));
            p += size;
        }
    }
    const size_t rest = patch.size() - p;
    if (rest == 3) {
        // The common extension: the size the patched file is cut to.
        const size_t cut = Read24(patch, p);
        if (cut > out.size()) {
            error = "the size after \"EOF\" (" + std::to_string(cut) + ") is beyond the end of the patched file";
            return false;
        }
        out.resize(cut);
    } else if (rest != 0) {
        error = std::to_string(rest) + " unexpected bytes after \"EOF\"";
        return false;
    }
    output = std::move(out);
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error, size_t limit) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> data;
    uint8_t buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        if (data.size() + n > limit) {
            std::fclose(f);
            error = path + ": larger than 16 MiB, beyond the reach of 24-bit IPS offsets";
            return false;
        }
        data.insert(data.end(), buffer, buffer + n);
    }
    const bool failed = std::ferror(f);
    const int reason = errno;
    std::fclose(f);
    if (failed) {
        error = path + ": " + std::strerror(reason);
        return false;
    }
    bytes = std::move(data);
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

