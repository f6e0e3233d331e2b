// The patch formats of tamlo-patch on arbitrary bytes. The first byte chooses what the rest is:
//   0  a patch file: apply and info of both formats against a small fixed source
//   1  a BPS patch sealed here: 4 bytes of target CRC32, then the header and actions after
//      "BPS1"; the source's CRC32 and the patch's own are added, so the actions are reached
//   2  edits of the fixed source (runs, bytes, inserts, cuts, moved blocks, growth), then a
//      make and apply of both formats, which must give back the edited file exactly
//   3  any two files, the original's length first: make and apply as for 2
// Beyond the absence of faults, the readers must agree: an apply that succeeds has an info that
// succeeds and a result of the size the info gives, inside the limits; what only an apply refuses
// depends on the source. An IPS result is compared with a plain applier written here.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/PatchSource.h"
#include "rom/BpsPatch.h"
#include "tools/IpsPatch.h"
#include "rom/PatchLimits.h"

namespace {

using Bytes = std::vector<uint8_t>;

[[noreturn]] void Trap(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "fuzz_patch: %s %s\n", what, detail.c_str());
    std::abort();
}

const Bytes& Source() {
    static const Bytes source = PatchFuzzSource();
    return source;
}

void PutLe32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// The IPS records applied one after the other, as the format reads them; false on damage.
bool PlainIps(const Bytes& input, const Bytes& patch, Bytes& out) {
    if (patch.size() < 8 || std::memcmp(patch.data(), "PATCH", 5) != 0) return false;
    out = input;
    size_t p = 5;
    while (patch.size() - p >= 3 && std::memcmp(patch.data() + p, "EOF", 3) != 0) {
        if (patch.size() - p < 5) return false;
        const size_t offset = size_t(patch[p]) << 16 | size_t(patch[p + 1]) << 8 | patch[p + 2];
        size_t size = size_t(patch[p + 3]) << 8 | patch[p + 4];
        p += 5;
        const bool run = size == 0;
        if (run) {
            if (patch.size() - p < 3) return false;
            size = size_t(patch[p]) << 8 | patch[p + 1];
        } else if (patch.size() - p < size) {
            return false;
        }
        // A record of no bytes writes nothing, so it does not lengthen the file either.
        if (size > 0 && out.size() < offset + size) out.resize(offset + size, 0);
        for (size_t i = 0; i < size; ++i) out[offset + i] = run ? patch[p + 2] : patch[p + i];
        p += run ? 3 : size;
    }
    if (patch.size() - p < 3) return false;
    p += 3;
    if (patch.size() - p == 3) {
        const size_t cut = size_t(patch[p]) << 16 | size_t(patch[p + 1]) << 8 | patch[p + 2];
        if (cut > out.size()) return false;
        out.resize(cut);
    }
    return true;
}

void ReadIps(const Bytes& patch) {
    const Bytes& source = Source();
    IpsInfo info;
    std::string infoError, applyError;
    const bool infoOk = ReadIpsInfo(patch, info, infoError);
    Bytes out = {0xEE};
    const bool applyOk = ApplyIps(source, patch, out, applyError);
    if (applyOk && !infoOk) Trap("IPS apply took a patch info refuses:", infoError);
    if (!applyOk) {
        if (out != Bytes{0xEE}) Trap("IPS apply changed its output on a refusal");
        // Only a cut beyond the end depends on the source (which is not empty).
        const bool beyond = info.cut && info.cutSize > std::max(source.size(), info.recordsEnd);
        if (infoOk && !beyond) Trap("IPS apply refused what info took:", applyError);
        return;
    }
    const size_t expected = info.cut ? info.cutSize : std::max(source.size(), info.recordsEnd);
    if (out.size() != expected || out.empty() || out.size() > kPatchMaxFileSize) {
        Trap("IPS result size", std::to_string(out.size()) + ", expected " + std::to_string(expected));
    }
    Bytes plain;
    if (!PlainIps(source, patch, plain) || plain != out) Trap("IPS result differs from the plain applier's");
}

void ReadBps(const Bytes& patch) {
    const Bytes& source = Source();
    BpsInfo info;
    std::string infoError, applyError;
    const bool infoOk = ReadBpsInfo(patch, info, infoError);
    Bytes out = {0xEE};
    const bool applyOk = ApplyBps(source, patch, out, applyError);
    if (applyOk && !infoOk) Trap("BPS apply took a patch info refuses:", infoError);
    if (!applyOk) {
        if (out != Bytes{0xEE}) Trap("BPS apply changed its output on a refusal");
        // Only the checksums of the two files depend on the source.
        const bool sourceDependent = applyError.rfind("made for another file", 0) == 0 ||
                                     applyError.rfind("the result is wrong", 0) == 0;
        if (infoOk && !sourceDependent) Trap("BPS apply refused what info took:", applyError);
        return;
    }
    if (out.size() != info.targetSize || out.empty() || out.size() > kPatchMaxFileSize ||
        BpsCrc32(out.data(), out.size()) != info.targetCrc || info.sourceSize != source.size()) {
        Trap("BPS result disagrees with its info");
    }
}

// A BPS patch of the fixed source around the body, with every checksum but the target's right.
Bytes Sealed(FuzzedDataProvider& in) {
    const uint32_t targetCrc = in.ConsumeIntegral<uint32_t>();
    Bytes patch = {'B', 'P', 'S', '1'};
    const Bytes body = in.ConsumeRemainingBytes<uint8_t>();
    patch.insert(patch.end(), body.begin(), body.end());
    PutLe32(patch, BpsCrc32(Source().data(), Source().size()));
    PutLe32(patch, targetCrc);
    PutLe32(patch, BpsCrc32(patch.data(), patch.size()));
    return patch;
}

// The fixed source changed as the script says, at most 64 KiB.
Bytes Edited(FuzzedDataProvider& in) {
    constexpr size_t kMost = 64 << 10;
    Bytes e = Source();
    for (int step = 0; step < 32 && in.remaining_bytes() > 0; ++step) {
        const size_t at = in.ConsumeIntegralInRange<size_t>(0, e.size());
        const size_t length = in.ConsumeIntegralInRange<size_t>(0, 4096);
        switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0: {  // a run of one byte over what is there
            const uint8_t value = in.ConsumeIntegral<uint8_t>();
            const size_t n = std::min(length, e.size() - at);
            std::fill_n(e.begin() + std::ptrdiff_t(at), n, value);
            break;
        }
        case 1: {  // bytes from the script over what is there
            const Bytes bytes = in.ConsumeBytes<uint8_t>(std::min(length, e.size() - at));
            std::copy(bytes.begin(), bytes.end(), e.begin() + std::ptrdiff_t(at));
            break;
        }
        case 2: {  // bytes from the script inserted
            const Bytes bytes = in.ConsumeBytes<uint8_t>(std::min(length, kMost - e.size()));
            e.insert(e.begin() + std::ptrdiff_t(at), bytes.begin(), bytes.end());
            break;
        }
        case 3:  // a stretch cut out
            e.erase(e.begin() + std::ptrdiff_t(at), e.begin() + std::ptrdiff_t(std::min(e.size(), at + length)));
            break;
        case 4: {  // a block of the file copied elsewhere over what is there
            const size_t to = in.ConsumeIntegralInRange<size_t>(0, e.size());
            const size_t n = std::min({length, e.size() - at, e.size() - to});
            const Bytes block(e.begin() + std::ptrdiff_t(at), e.begin() + std::ptrdiff_t(at + n));
            std::copy(block.begin(), block.end(), e.begin() + std::ptrdiff_t(to));
            break;
        }
        case 5:  // grown by zeros or cut to `at`
            if (in.ConsumeBool()) e.resize(std::min(kMost, e.size() + length), 0);
            else e.resize(at);
            break;
        }
    }
    return e;
}

void RoundTrip(const Bytes& original, const Bytes& edited) {
    const bool fits = !edited.empty() && edited.size() <= kPatchMaxFileSize;
    std::string error;
    Bytes patch, out;

    const bool ipsMade = MakeIps(original, edited, patch, error);
    if (ipsMade != (fits && edited.size() >= original.size())) Trap("IPS make:", error);
    if (ipsMade) {
        IpsInfo info;
        if (!ReadIpsInfo(patch, info, error)) Trap("IPS info of a made patch:", error);
        if (!ApplyIps(original, patch, out, error)) Trap("IPS apply of a made patch:", error);
        if (out != edited) Trap("IPS round trip does not give back the edited file");
    }

    patch.clear();
    const bool bpsMade = MakeBps(original, edited, patch, error);
    if (bpsMade != fits) Trap("BPS make:", error);
    if (!bpsMade) return;
    BpsInfo info;
    if (!ReadBpsInfo(patch, info, error)) Trap("BPS info of a made patch:", error);
    if (info.sourceSize != original.size() || info.targetSize != edited.size() ||
        info.sourceCrc != BpsCrc32(original.data(), original.size()) ||
        info.targetCrc != BpsCrc32(edited.data(), edited.size())) {
        Trap("BPS info of a made patch disagrees with the files");
    }
    out.clear();
    if (!ApplyBps(original, patch, out, error)) Trap("BPS apply of a made patch:", error);
    if (out != edited) Trap("BPS round trip does not give back the edited file");
    // The same patch on another file is refused.
    Bytes other = original;
    if (other.empty()) other.push_back(0);
    else other.back() ^= 0x01;
    if (ApplyBps(other, patch, out, error)) Trap("BPS apply took a file the patch was not made for");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegral<uint8_t>() % 4) {
    case 0: {
        const Bytes patch = in.ConsumeRemainingBytes<uint8_t>();
        ReadIps(patch);
        ReadBps(patch);
        break;
    }
    case 1: ReadBps(Sealed(in)); break;
    case 2: {
        const Bytes edited = Edited(in);
        RoundTrip(Source(), edited);
        break;
    }
    case 3: {
        const size_t originalSize = in.ConsumeIntegralInRange<size_t>(0, in.remaining_bytes());
        const Bytes original = in.ConsumeBytes<uint8_t>(originalSize);
        RoundTrip(original, in.ConsumeRemainingBytes<uint8_t>());
        break;
    }
    }
    return 0;
}
