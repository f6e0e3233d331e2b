// Both patch formats stop at the same sizes in make, apply and info: a result of exactly 16 MiB
// is made, applied and described; one byte more, or an empty result, is refused and writes nothing.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/PatchBytes.h"
#include "rom/BpsPatch.h"
#include "tools/IpsPatch.h"
#include "rom/PatchLimits.h"

namespace {

enum class Format { kIps, kBps };
enum class Command { kMake, kApply, kInfo };

constexpr uint64_t kLargest = uint64_t(1) << 24;

// make: the original and the edited file; apply: the cartridge and the patch; info: the patch.
struct Inputs {
    Bytes first, second;
};

uint32_t Crc(const Bytes& b) { return uint32_t(crc32(0, b.data(), uInt(b.size()))); }

void PutLe32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// The format's number encoding, written here from its definition.
void PutNumber(Bytes& b, uint64_t value) {
    for (;;) {
        const uint8_t low = value & 0x7F;
        value >>= 7;
        if (value == 0) {
            b.push_back(0x80 | low);
            return;
        }
        b.push_back(low);
        --value;
    }
}

// A BPS patch of `source` whose target is `size` bytes of 0x07: one TargetRead, then one
// TargetCopy that repeats it; the checksums are right, so only the size can be refused.
Bytes BpsPatchTo(const Bytes& source, uint64_t size) {
    Bytes p = Text("BPS1");
    PutNumber(p, source.size());
    PutNumber(p, size);
    PutNumber(p, 0);
    if (size > 0) {
        PutNumber(p, 0 << 2 | 1);
        p.push_back(0x07);
    }
    if (size > 1) {
        PutNumber(p, (size - 2) << 2 | 3);
        PutNumber(p, 0);
    }
    PutLe32(p, Crc(source));
    PutLe32(p, Crc(Bytes(size, 0x07)));
    PutLe32(p, Crc(p));
    return p;
}

// An IPS patch whose result is `size` bytes from any cartridge up to 16 MiB: one byte written
// at size - 1, or, for 0, the extension that cuts the file to nothing.
Bytes IpsPatchTo(uint64_t size) {
    if (size == 0) return Cat({Text("PATCHEOF"), {0, 0, 0}});
    const uint64_t last = std::min<uint64_t>(size - 1, 0xFFFFFF);
    const uint8_t length = uint8_t(size - last);
    Bytes p = Cat({Text("PATCH"), {uint8_t(last >> 16), uint8_t(last >> 8), uint8_t(last), 0, length}});
    p.insert(p.end(), length, 0x07);
    return Cat({p, Text("EOF")});
}

// Inputs whose result is `size` bytes.
Inputs InputsFor(Format format, Command command, uint64_t size) {
    if (command == Command::kMake) {
        // One byte changed at the end of a file of the same size, so the patch stays small.
        const Bytes original(std::min(size, kLargest), 0x5A);
        Bytes edited(size, 0x5A);
        if (size > 0) edited.back() = 0x07;
        return {original, edited};
    }
    const Bytes small(size == 0 ? 0 : 64, 0x5A);
    return {small, format == Format::kIps ? IpsPatchTo(size) : BpsPatchTo(small, size)};
}

struct Outcome {
    bool ok;
    std::string error;
    uint64_t resultSize;  // of the file made, or for info the size the patch reaches or promises
};

Outcome RunCommand(Format format, Command command, const Inputs& in) {
    Outcome o{false, "", 0};
    const Bytes untouched = Text("untouched");
    Bytes out = untouched;
    switch (command) {
    case Command::kMake:
        o.ok = format == Format::kIps ? MakeIps(in.first, in.second, out, o.error)
                                      : MakeBps(in.first, in.second, out, o.error);
        if (o.ok) {
            // The patch made must give back the edited file.
            Bytes back;
            std::string error;
            const bool applied = format == Format::kIps ? ApplyIps(in.first, out, back, error)
                                                        : ApplyBps(in.first, out, back, error);
            EXPECT_TRUE(applied) << error;
            EXPECT_TRUE(back == in.second);
            EXPECT_LT(out.size(), 4096u);
            o.resultSize = back.size();
        }
        break;
    case Command::kApply:
        o.ok = format == Format::kIps ? ApplyIps(in.first, in.second, out, o.error)
                                      : ApplyBps(in.first, in.second, out, o.error);
        if (o.ok) o.resultSize = out.size();
        break;
    case Command::kInfo:
        if (format == Format::kIps) {
            IpsInfo info;
            o.ok = ReadIpsInfo(in.second, info, o.error);
            o.resultSize = info.recordsEnd;
        } else {
            BpsInfo info;
            o.ok = ReadBpsInfo(in.second, info, o.error);
            o.resultSize = info.targetSize;
        }
        break;
    }
    if (!o.ok) {
        EXPECT_EQ(out, untouched) << "a refusal wrote its output";
    }
    return o;
}

const char* Name(Format f) { return f == Format::kIps ? "IPS" : "BPS"; }
const char* Name(Command c) { return c == Command::kMake ? "make" : c == Command::kApply ? "apply" : "info"; }

std::string Refusal(const char* what, uint64_t size) {
    return std::string(what) + " would be " + std::to_string(size) +
           " bytes; a patch and the file it makes must each hold 1 byte to 16 MiB (16777216 bytes)";
}

TEST(PatchLimits, EveryCommandOfBothFormatsStopsAtTheSameSizes) {
    static_assert(kPatchMaxFileSize == kLargest);
    struct Size {
        uint64_t size;
        bool allowed;
    };
    const Size sizes[] = {{kLargest, true}, {kLargest + 1, false}, {0, false}};
    for (Format format : {Format::kIps, Format::kBps}) {
        for (Command command : {Command::kMake, Command::kApply, Command::kInfo}) {
            for (const Size& s : sizes) {
                SCOPED_TRACE(std::string(Name(format)) + " " + Name(command) + ", result of " + std::to_string(s.size));
                const Outcome o = RunCommand(format, command, InputsFor(format, command, s.size));
                EXPECT_EQ(o.ok, s.allowed) << o.error;
                if (s.allowed) {
                    EXPECT_EQ(o.resultSize, s.size);
                } else {
                    EXPECT_EQ(o.error, Refusal(kPatchedFile, s.size));
                }
            }
        }
    }
}

TEST(PatchLimits, ResultsDecidedByTheCartridgeOrThePatchSizeAreRefusedToo) {
    struct Case {
        const char* name;
        Format format;
        Command command;
        Inputs inputs;
        std::string error;
    };
    const Bytes noise = Noise(kLargest, 3);
    const Case cases[] = {
        // A patch without records keeps the cartridge's size, whatever it is.
        {"IPS apply, no records, to an empty cartridge", Format::kIps, Command::kApply, {{}, Text("PATCHEOF")},
         Refusal(kPatchedFile, 0)},
        {"IPS apply, no records, to a cartridge over the limit", Format::kIps, Command::kApply,
         {Bytes(kLargest + 1, 0x5A), Text("PATCHEOF")}, Refusal(kPatchedFile, kLargest + 1)},
        // The farthest a record reaches: a run of 0xFFFF bytes from offset 0xFFFFFF.
        {"IPS apply, a run reaching farthest", Format::kIps, Command::kApply,
         {Bytes(64, 0x5A), Cat({Text("PATCH"), {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x01}, Text("EOF")})},
         Refusal(kPatchedFile, 0xFFFFFF + 0xFFFF)},
        // Noise cannot be described in fewer bytes than it holds: the patch is over the limit,
        // and no apply or info could read it back.
        {"IPS make, patch over the limit", Format::kIps, Command::kMake, {{}, noise}, ""},
        {"BPS make, patch over the limit", Format::kBps, Command::kMake, {{}, noise}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = RunCommand(c.format, c.command, c.inputs);
        EXPECT_FALSE(o.ok);
        if (!c.error.empty()) {
            EXPECT_EQ(o.error, c.error);
        } else {
            EXPECT_EQ(o.error.rfind(std::string(kPatchFile) + " would be ", 0), 0u) << o.error;
        }
    }
}

}  // namespace
