#include "rom/BpsPatch.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

namespace {

using Bytes = std::vector<uint8_t>;
using View = std::span<const uint8_t>;

constexpr char kMagic[] = "BPS1";
constexpr size_t kMagicSize = 4;
constexpr size_t kFooterSize = 12;
enum Kind { kSourceRead, kTargetRead, kSourceCopy, kTargetCopy };
const char* const kKindNames[] = {"SourceRead", "TargetRead", "SourceCopy", "TargetCopy"};

// The shortest stretch worth a copy action, and the window the copy finder hashes.
constexpr size_t kWindow = 8;
// Unchanged bytes worth a SourceRead inside a run of changes: fewer are cheaper as TargetRead.
constexpr size_t kShortestSourceRead = 4;
// Source windows are indexed every few bytes; any common stretch of kWindow + kSourceStride - 1
// bytes contains an indexed one.
constexpr size_t kSourceStride = 4;

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

uint32_t Read32(View p, size_t at) {
    return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}

void Put32(Bytes& p, uint32_t value) {
    for (int i = 0; i < 4; ++i) p.push_back(uint8_t(value >> (8 * i)));
}

void PutNumber(Bytes& p, uint64_t value) {
    for (;;) {
        const uint8_t low = value & 0x7F;
        value >>= 7;
        if (value == 0) {
            p.push_back(0x80 | low);
            return;
        }
        p.push_back(low);
        --value;
    }
}

// How many bytes from a and b agree, at most `limit`. Short agreements are common inside
// changed stretches, so the first bytes are compared one by one, long ones a block at a time.
size_t CommonLength(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t n = 0;
    const size_t head = std::min<size_t>(limit, 16);
    while (n < head && a[n] == b[n]) ++n;
    if (n < head) return n;
    constexpr size_t kBlock = 4096;
    while (limit - n >= kBlock && std::memcmp(a + n, b + n, kBlock) == 0) n += kBlock;
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A table of window positions by hash, one per slot: a later window takes the slot of an
// earlier one. Candidates are always checked byte by byte, so a collision costs only a miss.
class WindowIndex {
public:
    explicit WindowIndex(size_t positions) {
        while (bits_ < 22 && (size_t(1) << bits_) < positions) ++bits_;
        slots_.assign(size_t(1) << bits_, 0);
    }
    void Add(const uint8_t* data, size_t position) { slots_[Slot(data + position)] = uint32_t(position + 1); }
    // A position whose window may equal the one at `window`, or SIZE_MAX.
    size_t Find(const uint8_t* window) const {
        const uint32_t entry = slots_[Slot(window)];
        return entry == 0 ? SIZE_MAX : size_t(entry - 1);
    }

private:
    size_t Slot(const uint8_t* window) const { return size_t((Load64(window) * 0x9E3779B97F4A7C15ull) >> (64 - bits_)); }

    int bits_ = 10;
    std::vector<uint32_t> slots_;
};

class Encoder {
public:
    Encoder(View source, View target, Bytes& out, std::string_view metadata = {})
        : s_(source), t_(target), out_(out), metadata_(metadata) {}

    void Run() {
        out_.insert(out_.end(), kMagic, kMagic + kMagicSize);
        PutNumber(out_, s_.size());
        PutNumber(out_, t_.size());
        PutNumber(out_, metadata_.size());
        out_.insert(out_.end(), metadata_.begin(), metadata_.end());
        const size_t size = t_.size();
        size_t at = 0;
        while (at < size) {
            const size_t same = at < s_.size() ? CommonLength(&s_[at], &t_[at], std::min(s_.size(), size) - at) : 0;
            if (same >= kShortestSourceRead || (same > 0 && at + same == size)) {
                FlushLiteral(at);
                Action(kSourceRead, same);
                at += same;
                continue;
            }
            if (size - at >= kWindow && MostlyChanged(at) && TryCopy(at)) continue;
            if (targetIndex_ && size - at >= kWindow) targetIndex_->Add(t_.data(), at);
            ++at;
        }
        FlushLiteral(size);
        Put32(out_, BpsCrc32(s_.data(), s_.size()));
        Put32(out_, BpsCrc32(t_.data(), t_.size()));
        Put32(out_, BpsCrc32(out_.data(), out_.size()));
    }

private:
    // Copies are looked for only where most of a window differs from the source at the same
    // offset: a byte changed here and there never pays for indexing the whole source.
    bool MostlyChanged(size_t at) const {
        if (at + kWindow > s_.size()) return true;
        int differing = 0;
        for (size_t i = 0; i < kWindow; ++i) differing += s_[at + i] != t_[at + i];
        return differing >= int(kWindow / 2);
    }

    // A copy of at least kWindow bytes from the source or from the target written so far,
    // starting at `at` or pulled back into the pending literal; emitted when found.
    bool TryCopy(size_t& at) {
        if (!sourceIndex_) {
            sourceIndex_.emplace(s_.size() / kSourceStride);
            for (size_t p = 0; p + kWindow <= s_.size(); p += kSourceStride) sourceIndex_->Add(s_.data(), p);
            targetIndex_.emplace(t_.size() / kSourceStride);
        }
        const uint8_t* window = &t_[at];
        size_t best = 0, from = 0, start = at;
        Kind kind = kSourceCopy;
        auto consider = [&](View data, size_t candidate, Kind candidateKind) {
            if (candidate == SIZE_MAX) return;
            size_t length = CommonLength(&data[candidate], window, std::min(data.size() - candidate, t_.size() - at));
            size_t begin = at, copyFrom = candidate;
            while (begin > literalFrom_ && copyFrom > 0 && data[copyFrom - 1] == t_[begin - 1]) {
                --begin, --copyFrom, ++length;
            }
            if (length >= kWindow && length > best) best = length, from = copyFrom, start = begin, kind = candidateKind;
        };
        consider(s_, sourceIndex_->Find(window), kSourceCopy);
        consider(t_, targetIndex_->Find(window), kTargetCopy);
        if (best == 0) return false;

        FlushLiteral(start);
        if (kind == kSourceCopy && from == start) {
            Action(kSourceRead, best);
        } else {
            int64_t& cursor = kind == kSourceCopy ? sourceCursor_ : targetCursor_;
            Action(kind, best);
            const int64_t step = int64_t(from) - cursor;
            PutNumber(out_, uint64_t(step < 0 ? -step : step) << 1 | (step < 0 ? 1 : 0));
            cursor = int64_t(from + best);
        }
        at = start + best;
        literalFrom_ = at;
        return true;
    }

    void Action(Kind kind, size_t length) {
        PutNumber(out_, uint64_t(length - 1) << 2 | kind);
        literalFrom_ += length;
    }

    // The pending TargetRead: target bytes [literalFrom_, end).
    void FlushLiteral(size_t end) {
        if (end <= literalFrom_) return;
        const size_t begin = literalFrom_;
        Action(kTargetRead, end - begin);
        out_.insert(out_.end(), t_.begin() + std::ptrdiff_t(begin), t_.begin() + std::ptrdiff_t(end));
    }

    const View s_;
    const View t_;
    Bytes& out_;
    std::string_view metadata_;
    size_t literalFrom_ = 0;  // where the target not yet described by an action starts
    int64_t sourceCursor_ = 0;
    int64_t targetCursor_ = 0;
    std::optional<WindowIndex> sourceIndex_;
    std::optional<WindowIndex> targetIndex_;
};

std::string At(size_t position) { return " at patch byte " + std::to_string(position); }

// Reads the patch front to back; with `source` and `target` given it also writes the target.
class Decoder {
public:
    explicit Decoder(View patch) : p_(patch) {}

    bool Header(BpsInfo& info, std::string& error) {
        if (p_.size() < kMagicSize || std::memcmp(p_.data(), kMagic, kMagicSize) != 0) {
            error = "not a BPS patch: it does not begin with \"BPS1\"";
            return false;
        }
        if (p_.size() < kMagicSize + 3 + kFooterSize) {
            error = "truncated: " + std::to_string(p_.size()) + " bytes cannot hold the header and the checksums";
            return false;
        }
        end_ = p_.size() - kFooterSize;
        pos_ = kMagicSize;
        if (!Number(info.sourceSize, error) || !Number(info.targetSize, error) ||
            !Number(info.metadataSize, error)) {
            return false;
        }
        if (!PatchSizeAllowed(info.targetSize, kPatchedFile, error)) return false;
        if (info.metadataSize > end_ - pos_) {
            error = "the metadata (" + std::to_string(info.metadataSize) + " bytes) runs past the end of the actions";
            return false;
        }
        info.metadataAt = pos_;
        pos_ += size_t(info.metadataSize);
        info.sourceCrc = Read32(p_, end_);
        info.targetCrc = Read32(p_, end_ + 4);
        info.patchCrc = Read32(p_, end_ + 8);
        const uint32_t actual = BpsCrc32(p_.data(), end_ + 8);
        if (actual != info.patchCrc) {
            error = "the patch is damaged: its CRC32 is " + Hex(actual) + ", it records " + Hex(info.patchCrc);
            return false;
        }
        return true;
    }

    // Walks every action; writes into `target` (sized info.targetSize) when it is given.
    bool Actions(BpsInfo& info, View source, uint8_t* target, std::string& error) {
        const uint64_t sourceSize = info.sourceSize, targetSize = info.targetSize;
        uint64_t out = 0;
        int64_t sourceCursor = 0, targetCursor = 0;
        while (pos_ < end_) {
            const size_t at = pos_;
            uint64_t data;
            if (!Number(data, error)) return false;
            const Kind kind = Kind(data & 3);
            const uint64_t length = (data >> 2) + 1;
            const std::string what = std::string(kKindNames[kind]) + At(at);
            if (length > targetSize - out) {
                error = what + " writes past the target size (" + std::to_string(targetSize) + " bytes)";
                return false;
            }
            switch (kind) {
            case kSourceRead:
                if (out + length > sourceSize) {
                    error = what + " reads past the end of the source (" + std::to_string(sourceSize) + " bytes)";
                    return false;
                }
                if (target) std::memcpy(target + out, source.data() + out, length);
                break;
            case kTargetRead:
                if (length > end_ - pos_) {
                    error = what + ": its " + std::to_string(length) + " bytes run past the end of the actions";
                    return false;
                }
                if (target) std::memcpy(target + out, p_.data() + pos_, length);
                pos_ += size_t(length);
                break;
            case kSourceCopy:
            case kTargetCopy: {
                uint64_t step;
                if (!Number(step, error)) return false;
                int64_t& cursor = kind == kSourceCopy ? sourceCursor : targetCursor;
                cursor += (step & 1) ? -int64_t(step >> 1) : int64_t(step >> 1);
                if (kind == kSourceCopy && (cursor < 0 || uint64_t(cursor) + length > sourceSize)) {
                    error = what + " reads outside the source (" + std::to_string(sourceSize) + " bytes)";
                    return false;
                }
                // Each byte copied must already be written when it is read.
                if (kind == kTargetCopy && (cursor < 0 || uint64_t(cursor) >= out)) {
                    error = what + " reads target bytes not yet written";
                    return false;
                }
                if (target && kind == kSourceCopy) {
                    std::memcpy(target + out, source.data() + cursor, length);
                } else if (target) {
                    for (uint64_t i = 0; i < length; ++i) target[out + i] = target[uint64_t(cursor) + i];
                }
                cursor += int64_t(length);
                break;
            }
            }
            out += length;
            ++info.actions[kind];
        }
        if (out != targetSize) {
            error = "the actions make " + std::to_string(out) + " bytes, the target size is " +
                    std::to_string(targetSize);
            return false;
        }
        return true;
    }

private:
    // A variable-length number before the checksums. Numbers this program can meet are far
    // below 2^48; longer encodings are refused before they could overflow.
    bool Number(uint64_t& value, std::string& error) {
        const size_t start = pos_;
        uint64_t data = 0, shift = 1;
        for (;;) {
            if (pos_ >= end_) {
                error = "truncated number" + At(start);
                return false;
            }
            const uint8_t x = p_[pos_++];
            data += (x & 0x7F) * shift;
            if (x & 0x80) break;
            shift <<= 7;
            data += shift;
            if (shift > (uint64_t(1) << 42)) {
                error = "number too large" + At(start);
                return false;
            }
        }
        value = data;
        return true;
    }

    const View p_;
    size_t pos_ = 0;
    size_t end_ = 0;
};

}  // namespace

// libdeflate's CRC32 folds with carry-less multiplication: several times zlib's speed, and
// the checksums of both files are most of what a make of two large files computes.
uint32_t BpsCrc32(const uint8_t* data, size_t size) { return libdeflate_crc32(0, data, size); }

bool MakeBps(View source, View target, Bytes& patch, std::string& error, std::string_view metadata) {
    if (!PatchSizeAllowed(target.size(), kPatchedFile, error)) return false;
    Bytes out;
    Encoder(source, target, out, metadata).Run();
    if (!PatchSizeAllowed(out.size(), kPatchFile, error)) return false;
    patch = std::move(out);
    return true;
}

bool ReadBpsInfo(View patch, BpsInfo& info, std::string& error) {
    BpsInfo found;
    Decoder decoder(patch);
    if (!decoder.Header(found, error) || !decoder.Actions(found, {}, nullptr, error)) return false;
    info = found;
    return true;
}

bool ApplyBps(View source, View patch, Bytes& output, std::string& error) {
    BpsInfo info;
    Decoder decoder(patch);
    if (!decoder.Header(info, error)) return false;
    const uint32_t sourceCrc = BpsCrc32(source.data(), source.size());
    const bool sameSize = source.size() == info.sourceSize;
    if (sourceCrc != info.sourceCrc || !sameSize) {
        error = "made for another file: source CRC32 is " + Hex(sourceCrc) + ", the patch expects " +
                Hex(info.sourceCrc);
        if (!sameSize) {
            error += "; the source is " + std::to_string(source.size()) + " bytes, the patch expects " +
                     std::to_string(info.sourceSize);
        }
        return false;
    }
    Bytes target(size_t(info.targetSize));
    if (!decoder.Actions(info, source, target.data(), error)) return false;
    const uint32_t targetCrc = BpsCrc32(target.data(), target.size());
    if (targetCrc != info.targetCrc) {
        error = "the result is wrong: target CRC32 is " + Hex(targetCrc) + ", the patch expects " + Hex(info.targetCrc);
        return false;
    }
    output = std::move(target);
    return true;
}
