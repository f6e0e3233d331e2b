// The size limit both patch formats share: make, apply and info of IPS and BPS, and every file
// tamlo-patch reads, stop at the same 16 MiB, so a patch one command writes the others accept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// IPS offsets are 24-bit: the last byte of a 16 MiB file is at 0xFFFFFF.
constexpr size_t kPatchMaxFileSize = size_t(1) << 24;

// The files PatchSizeAllowed names.
inline constexpr char kPatchedFile[] = "the patched file";
inline constexpr char kPatchFile[] = "the patch";

// True when a file of `size` bytes may be written as `what` (kPatchedFile or kPatchFile):
// 1 byte to kPatchMaxFileSize. An empty result is refused like a damaged one: no cartridge is
// empty. Otherwise false with `error` saying so.
inline bool PatchSizeAllowed(uint64_t size, const char* what, std::string& error) {
    if (size > 0 && size <= kPatchMaxFileSize) return true;
    error = std::string(what) + " would be " + std::to_string(size) +
            " bytes; a patch and the file it makes must each hold 1 byte to 16 MiB (16777216 bytes)";
    return false;
}
