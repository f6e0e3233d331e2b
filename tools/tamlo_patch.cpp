// tamlo-patch: makes and applies IPS patches of whole cartridge files.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rom/FileReplace.h"
#include "tools/IpsPatch.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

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
    std::vector<uint8_t> original, edited, patch;
    if (!ReadWholeFile(originalPath, original, error, kIpsMaxFileSize)) return Fail(error);
    if (!ReadWholeFile(editedPath, edited, error, kIpsMaxFileSize)) return Fail(error);
    if (!MakeIps(original, edited, patch, error)) return Fail(editedPath + ": " + error);
    if (!ReplaceFile(outPath, patch, error)) return Fail(error);
    return 0;
}

int Apply(const std::string& cartridgePath, const std::string& patchPath, const std::string& outPath) {
    std::string error;
    if (RefuseOverwrite(outPath, {cartridgePath, patchPath}, error)) return Fail(error);
    std::vector<uint8_t> cartridge, patch, patched;
    if (!ReadWholeFile(cartridgePath, cartridge, error)) return Fail(error);
    if (!ReadWholeFile(patchPath, patch, error)) return Fail(error);
    if (!ApplyIps(cartridge, patch, patched, error)) return Fail(patchPath + ": " + error + "; nothing written");
    if (!ReplaceFile(outPath, patched, error)) return Fail(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
