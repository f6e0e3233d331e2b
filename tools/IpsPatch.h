// IPS patches, the ROM-hacking community's format, for whole .nes files (header included).
//
// Patch file:
//   offset 0   5 bytes  "PATCH"
//   then records, one after the other:
//     0   3 bytes  file offset, big-endian; never 0x454F46, which would read as "EOF"
//     3   2 bytes  size, big-endian; 1-65535 bytes of data follow
//     5   size     the bytes to write at the offset
//   or, with size 0, a run:
//     3   2 bytes  0
//     5   2 bytes  run length, big-endian
//     7   1 byte   the byte written run-length times from the offset
//   then 3 bytes "EOF"
//   optionally 3 more bytes, big-endian: the size the patched file is cut to
// Records may write past the end of the file; a gap before them is filled with zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rom/PatchLimits.h"

constexpr uint32_t kIpsEofOffset = 0x454F46;
constexpr size_t kIpsMaxRecordSize = 0xFFFF;

// The patch that turns `original` into `edited`. False, with `error` set and `patch` untouched,
// when `edited` is empty or over kPatchMaxFileSize, is shorter than `original` (the basic format
// cannot cut), or when the patch itself would be over kPatchMaxFileSize.
bool MakeIps(std::span<const uint8_t> original, std::span<const uint8_t> edited,
             std::vector<uint8_t>& patch, std::string& error);

// `input` with `patch` applied. False, with `error` set and `output` untouched, when the patch
// lacks "PATCH", has a truncated record, lacks "EOF" or has unexpected bytes after it, when its
// cut-to-size extension cuts to 0 bytes, below the end of its own records or beyond the end of
// the patched file, or when the patched file would be empty or over kPatchMaxFileSize.
bool ApplyIps(std::span<const uint8_t> input, std::span<const uint8_t> patch,
              std::vector<uint8_t>& output, std::string& error);

// What a patch holds, read without applying it.
struct IpsInfo {
    size_t records = 0;
    size_t runs = 0;          // records that repeat one byte
    size_t recordsEnd = 0;    // one past the last byte any record writes
    bool cut = false;         // the cut-to-size extension is present
    size_t cutSize = 0;
};

// False, with `error` set, for the same damage ApplyIps refuses (records reaching past
// kPatchMaxFileSize included), except what depends on the file the patch is applied to: a cut
// beyond its end, or an empty result of a patch without records.
bool ReadIpsInfo(std::span<const uint8_t> patch, IpsInfo& info, std::string& error);
