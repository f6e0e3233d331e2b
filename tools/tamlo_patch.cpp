// tamlo-patch: makes, applies and describes IPS and BPS patches of whole cartridge files.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "editor/StartCopy.h"
#include "rom/FileIo.h"
#include "rom/Utf8Names.h"
#include "rom/BpsPatch.h"
#include "tools/IpsPatch.h"
#include "rom/PatchLimits.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kUsageText[] =
    "usage: tamlo-patch make [--bps] ORIGINAL EDITED OUT\n"
    "       tamlo-patch apply CARTRIDGE PATCH OUT\n"
    "       tamlo-patch info PATCH\n"
    "       tamlo-patch start LEVEL CARTRIDGE OUT\n"
    "       tamlo-patch --help | --version\n";

const char kHelpText[] =
    "Makes and applies patches of whole .nes files (the 16-byte header included).\n"
    "\n"
    "  make   writes to OUT the patch that turns ORIGINAL into EDITED: BPS when OUT ends\n"
    "         in .bps or with --bps, IPS otherwise; prints one summary line\n"
    "  apply  writes CARTRIDGE with PATCH applied to OUT; the format is read from PATCH\n"
    "  info   prints the format, sizes and checksums of PATCH without applying it\n"
    "  start  writes to OUT a copy of CARTRIDGE in which the game starts at LEVEL (0-49, not 16):\n"
    "         level pointers 0 and LEVEL swapped, and the object table's keys 0 and LEVEL\n"
    "\n"
    "The output is never one of the inputs and is replaced only by a complete file; a damaged\n"
    "patch, or a BPS patch made for another file, writes nothing. No file over 16 MiB is read or\n"
    "written, and no empty file is made.\n"
    "Exit status: 0 done, 1 failed, 2 wrong arguments.\n";

// kUnknown is an ordinary result for any file without a known tag, and each switch over the format
// has to handle it.
enum class Format { kIps, kBps, kUnknown };

int Fail(const std::string& message) {
    std::fprintf(stderr, "tamlo-patch: %s\n", message.c_str());
    return kFailed;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "tamlo-patch: %s\n%s", message.c_str(), kUsageText);
    return kUsage;
}

// Adds a plain s for every count but one: "1 byte", "0 bytes", "2 bytes". The noun must be one
// that forms its plural that way.
std::string Count(size_t n, const char* noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

// Goes by the first bytes and never by the file name, so a misnamed patch is still recognised.
Format FormatOf(std::span<const uint8_t> patch) {
    auto startsWith = [&](const char* tag) {
        const size_t n = std::strlen(tag);
        // The size test comes first, so a file shorter than the tag, even an empty one, is never
        // read past its end and ends up as kUnknown.
        return patch.size() >= n && std::memcmp(patch.data(), tag, n) == 0;
    };
    if (startsWith("PATCH")) return Format::kIps;
    if (startsWith("BPS1")) return Format::kBps;
    return Format::kUnknown;
}

const char kNotAPatch[] = "not a patch: it begins with neither \"PATCH\" (IPS) nor \"BPS1\" (BPS)";

// Case does not matter, so OUT.BPS counts, and so does a file called just ".bps".
bool EndsWithBps(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    // tolower is undefined for negative values, and the bytes of a UTF-8 name can be negative as
    // plain char, hence the cast.
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".bps";
}

// The output must never be one of the inputs: it is replaced, and the input would be lost.
bool RefuseOverwrite(const std::string& out, const std::vector<std::string>& inputs, std::string& error) {
    // Equal spelling settles it without looking at the disk; SameFile catches the same file under
    // two different names. True means refuse, with the reason in `error`.
    for (const std::string& in : inputs) {
        if (out == in || SameFile(out, in)) {
            error = out + " is also an input (" + in + "); choose another output name";
            return true;
        }
    }
    return false;
}

// `bps` already combines the option and the ending of the output name. The patch is built and read
// back in memory, and the output is replaced only after both have worked.
int Make(const std::string& originalPath, const std::string& editedPath, const std::string& outPath, bool bps) {
    std::string error;
    if (RefuseOverwrite(outPath, {originalPath, editedPath}, error)) return Fail(error);
    FileBytes original, edited;
    Bytes patch;
    if (!ReadWholeFile(originalPath, original, error, kPatchMaxFileSize)) return Fail(error);
    if (!ReadWholeFile(editedPath, edited, error, kPatchMaxFileSize)) return Fail(error);
    std::string summary;
    if (bps) {
        BpsInfo info;
        if (!MakeBps(original, edited, patch, error)) return Fail(editedPath + ": " + error);
        // Reading the fresh patch back supplies the count for the summary and also stops a patch
        // that our own reader rejects from being written. The IPS branch does the same.
        if (!ReadBpsInfo(patch, info, error)) return Fail("the patch made is unreadable: " + error);
        // The counts are kept per kind of action; the summary wants their sum.
        size_t actions = 0;
        for (size_t n : info.actions) actions += n;
        summary = "BPS patch " + outPath + ": " + Count(actions, "action");
    } else {
        IpsInfo info;
        if (!MakeIps(original, edited, patch, error)) return Fail(editedPath + ": " + error);
        if (!ReadIpsInfo(patch, info, error)) return Fail("the patch made is unreadable: " + error);
        summary = "IPS patch " + outPath + ": " + Count(info.records, "record");
    }
    // A patch is a new file, often written into a shared folder: a link found there is replaced.
    if (!ReplaceFile(outPath, patch, error, nullptr, LinkRule::Replace)) return Fail(error);
    // Printed only once the file is in place, so a summary line on stdout means that the patch
    // exists.
    std::printf("%s, %s\n", summary.c_str(), Count(patch.size(), "byte").c_str());
    return 0;
}

// The patched file is built completely in memory first. A patch that fails halfway therefore
// leaves an existing output untouched.
int Apply(const std::string& cartridgePath, const std::string& patchPath, const std::string& outPath) {
    std::string error;
    if (RefuseOverwrite(outPath, {cartridgePath, patchPath}, error)) return Fail(error);
    FileBytes cartridge, patch;
    Bytes patched;
    if (!ReadWholeFile(cartridgePath, cartridge, error, kPatchMaxFileSize)) return Fail(error);
    if (!ReadWholeFile(patchPath, patch, error, kPatchMaxFileSize)) return Fail(error);
    // Stays false for an unknown format, so that case leaves through the same error path as a
    // patch that could not be applied, with `error` set in each case.
    bool applied = false;
    switch (FormatOf(patch)) {
    case Format::kIps: applied = ApplyIps(cartridge, patch, patched, error); break;
    case Format::kBps: applied = ApplyBps(cartridge, patch, patched, error); break;
    case Format::kUnknown: error = kNotAPatch; break;
    }
    if (!applied) return Fail(patchPath + ": " + error + "; nothing written");
    if (!ReplaceFile(outPath, patched, error)) return Fail(error);
    return 0;
}

// Zero-padded to eight digits, so 0x1a2b prints as 0x00001a2b. That is ten characters and the
// terminator, well within the buffer.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

int Info(const std::string& patchPath) {
    std::string error;
    FileBytes patch;
    if (!ReadWholeFile(patchPath, patch, error, kPatchMaxFileSize)) return Fail(error);
    // The lines are gathered first and printed together at the end, so a patch that proves
    // unreadable prints nothing on stdout.
    std::vector<std::pair<std::string, std::string>> lines;
    switch (FormatOf(patch)) {
    case Format::kIps: {
        IpsInfo info;
        if (!ReadIpsInfo(patch, info, error)) return Fail(patchPath + ": " + error);
        lines = {{"format", "IPS"},
                 {"patch size", Count(patch.size(), "byte")},
                 {"records", std::to_string(info.records) + " (" + Count(info.runs, "run") + ")"},
                 {"records reach", Count(info.recordsEnd, "byte")},
                 {"cut to", info.cut ? Count(info.cutSize, "byte") : "no cut"},
                 {"checksums", "none (IPS carries none)"}};
        break;
    }
    case Format::kBps: {
        BpsInfo info;
        if (!ReadBpsInfo(patch, info, error)) return Fail(patchPath + ": " + error);
        size_t actions = 0;
        for (size_t n : info.actions) actions += n;
        // The array is indexed by the action codes of the BPS format: 0 SourceRead, 1 TargetRead,
        // 2 SourceCopy, 3 TargetCopy. The labels must stay in that order.
        lines = {{"format", "BPS"},
                 {"patch size", Count(patch.size(), "byte")},
                 {"source size", Count(info.sourceSize, "byte")},
                 {"target size", Count(info.targetSize, "byte")},
                 {"metadata", Count(info.metadataSize, "byte")},
                 {"actions", std::to_string(actions) + " (SourceRead " + std::to_string(info.actions[0]) +
                                 ", TargetRead " + std::to_string(info.actions[1]) + ", SourceCopy " +
                                 std::to_string(info.actions[2]) + ", TargetCopy " +
                                 std::to_string(info.actions[3]) + ")"},
                 {"source CRC32", Hex(info.sourceCrc)},
                 {"target CRC32", Hex(info.targetCrc)},
                 {"patch CRC32", Hex(info.patchCrc)}};
        break;
    }
    case Format::kUnknown: return Fail(patchPath + ": " + kNotAPatch);
    }
    // The colon is joined to the label before padding, so it stays next to the word and the spaces
    // follow it.
    for (const auto& [name, value] : lines) std::printf("%-13s %s\n", (name + ":").c_str(), value.c_str());
    return 0;
}

int Start(const std::string& levelText, const std::string& cartridgePath, const std::string& outPath) {
    // Digits only: "+3", " 3" or "3x" are no level numbers.
    if (levelText.empty() || levelText.size() > 3 ||
        levelText.find_first_not_of("0123456789") != std::string::npos)
        return UsageError("LEVEL must be a level number, not \"" + levelText + "\"");
    // At most three digits get here, so stoi can neither throw nor overflow, and "007" is 7. The
    // range is not checked here: a level that MakeStartCopy refuses ends with status 1, not with
    // the usage status 2.
    const int level = std::stoi(levelText);
    std::string error;
    if (RefuseOverwrite(outPath, {cartridgePath}, error)) return Fail(error);
    FileBytes read;
    if (!ReadWholeFile(cartridgePath, read, error, kPatchMaxFileSize)) return Fail(error);
    // MakeStartCopy changes the bytes in place, so it gets a vector of its own, which becomes the
    // output if nothing is refused.
    Bytes copy(read.begin(), read.end());
    if (const StartRefusal refusal = MakeStartCopy(copy, level); refusal != StartRefusal::kNone)
        return Fail(cartridgePath + ": " + StartRefusalText(refusal, level) + "; nothing written");
    if (!ReplaceFile(outPath, copy, error)) return Fail(error);
    return 0;
}

int Run(int argc, char** argv) {
    if (argc < 2) return UsageError("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::printf("%s\n%s", kUsageText, kHelpText);
        return 0;
    }
    if (command == "--version") {
        std::printf("tamlo-patch %s\n", TAMLO_VERSION);
        return 0;
    }
    // The number of names each command takes. Unknown commands return at once, so it is always set
    // before the check after the loop.
    size_t wanted;
    if (command == "make" || command == "apply" || command == "start") {
        wanted = 3;
    } else if (command == "info") {
        wanted = 1;
    } else {
        return UsageError("unknown command \"" + command + "\"");
    }
    std::vector<std::string> names;
    bool bps = false, optionsDone = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" or an empty argument is taken as a name, and after "--" so is everything
        // else.
        if (optionsDone || arg.size() < 2 || arg[0] != '-') {
            names.push_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--bps" && command == "make") {
            bps = true;
        } else if (arg == "--bps") {
            // A separate message, because the option exists but belongs to another command.
            return UsageError("--bps is an option of make only");
        } else {
            return UsageError("unknown option \"" + arg + "\"");
        }
    }
    // Once this has passed, indexing `names` below stays in range: three entries for make, apply
    // and start, one for info.
    if (names.size() != wanted) {
        return UsageError(command + " needs " + Count(wanted, command == "start" ? "argument" : "file name") +
                          ", got " + std::to_string(names.size()));
    }
    if (command == "start") return Start(names[0], names[1], names[2]);
    // Either sign is enough: --bps with an output called x.ips still makes a BPS patch.
    if (command == "make") return Make(names[0], names[1], names[2], bps || EndsWithBps(names[2]));
    if (command == "apply") return Apply(names[0], names[1], names[2]);
    return Info(names[0]);
}

}  // namespace

int main(int argc, char** argv) {
    const Utf8Arguments utf8(argc, argv);
    // Every input is bounded, but a failed allocation must still end in a message, not an abort.
    try {
        // Run's result becomes the exit status; an exception that escapes it ends as status 1 with
        // a message.
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
