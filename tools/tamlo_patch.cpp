// tamlo-patch: makes and applies IPS patches of whole cartridge files.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "rom/FileIo.h"
#include "tools/IpsPatch.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;
// Targets stop at 16 MiB; the margin leaves room for patches larger than their target, and
// nothing bigger is ever read.
constexpr size_t kReadLimit = size_t(32) << 20;

const char kUsageText[] =
    "usage: tamlo-patch make ORIGINAL EDITED OUT.ips\n"
    "       tamlo-patch apply CARTRIDGE PATCH.ips OUT.nes\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "tamlo-patch: %s\n", message.c_str());
    return kFailed;
}

// The output must never be one of the inputs: it is replaced, and the input would be lost.
bool RefuseOverwrite(const std::string& out, const std::vector<std::string>& inputs, std::string& error) {
    for (const std::string& in : inputs) {
        if (out == in || SameFile(out, in)) {
            error = out + " is also an input (" + in + "); choose another output name";
            return true;
        }
    }
    return false;
}

int Make(const std::string& originalPath, const std::string& editedPath, const std::string& outPath) {
    std::string error;
    if (RefuseOverwrite(outPath, {originalPath, editedPath}, error)) return Fail(error);
    FileBytes original, edited;
    std::vector<uint8_t> patch;
    if (!ReadWholeFile(originalPath, original, error, kReadLimit)) return Fail(error);
    if (!ReadWholeFile(editedPath, edited, error, kReadLimit)) return Fail(error);
    if (!MakeIps(original, edited, patch, error)) return Fail(editedPath + ": " + error);
    if (!ReplaceFile(outPath, patch, error)) return Fail(error);
    return 0;
}

int Apply(const std::string& cartridgePath, const std::string& patchPath, const std::string& outPath) {
    std::string error;
    if (RefuseOverwrite(outPath, {cartridgePath, patchPath}, error)) return Fail(error);
    FileBytes cartridge, patch;
    std::vector<uint8_t> patched;
    if (!ReadWholeFile(cartridgePath, cartridge, error, kReadLimit)) return Fail(error);
    if (!ReadWholeFile(patchPath, patch, error, kReadLimit)) return Fail(error);
    if (!ApplyIps(cartridge, patch, patched, error)) return Fail(patchPath + ": " + error + "; nothing written");
    if (!ReplaceFile(outPath, patched, error)) return Fail(error);
    return 0;
}

int Run(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsageText, stdout);
        return 0;
    }
    if (argc != 5) {
        std::fputs(kUsageText, stderr);
        return kUsage;
    }
    const std::string command = argv[1];
    if (command == "make") return Make(argv[2], argv[3], argv[4]);
    if (command == "apply") return Apply(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "tamlo-patch: unknown command \"%s\"\n", argv[1]);
    std::fputs(kUsageText, stderr);
    return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // Every input is bounded, but a failed allocation must still end in a message, not an abort.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
