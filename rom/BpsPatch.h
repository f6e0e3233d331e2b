// BPS patches, the format now recommended for sharing ROM hacks: unlike IPS they carry CRC32
// checksums of the file they were made for, of the result and of themselves.
//
// Patch file (all fixed-size numbers little-endian):
//   4 bytes   "BPS1"
//   number    source size
//   number    target size
//   number    metadata size, then that many bytes of metadata
//   actions, each a number: (length - 1) << 2 | kind, then
//     0 SourceRead  target[out, out + length) = source[out, out + length)
//     1 TargetRead  length bytes follow, copied to the target
//     2 SourceCopy  a number: signed step of the source cursor; copies source[cursor, cursor + length)
//     3 TargetCopy  a number: signed step of the target cursor; copies target bytes already written,
//                   one by one, so the copy may overlap what it writes
//   4 bytes   CRC32 of the source
//   4 bytes   CRC32 of the target
//   4 bytes   CRC32 of everything before these 4 bytes
// Numbers are variable-length: 7 bits per byte, low bits first, the last byte has bit 7 set, and
// each continued byte adds 1 << (7 * position) so every value has exactly one encoding.
// A signed step is stored as (|step| << 1) | (step < 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rom/PatchLimits.h"

// The patch that turns `source` into `target`, carrying `metadata` (free text). False, with `error` set and `patch` untouched,
// when `target` is empty or over kPatchMaxFileSize, or the patch itself would be over it.
bool MakeBps(std::span<const uint8_t> source, std::span<const uint8_t> target,
             std::vector<uint8_t>& patch, std::string& error, std::string_view metadata = {});

// `source` with `patch` applied. False, with `error` set and `output` untouched, when the patch
// is damaged (wrong magic, truncated numbers, actions outside the source or the target, a target
// size of 0 or over kPatchMaxFileSize, a wrong patch checksum), was made for another source file,
// or gives a result whose checksum differs from the one it promises.
bool ApplyBps(std::span<const uint8_t> source, std::span<const uint8_t> patch,
              std::vector<uint8_t>& output, std::string& error);

// What a patch holds, read without a source.
struct BpsInfo {
    uint64_t sourceSize = 0;
    uint64_t targetSize = 0;
    uint64_t metadataSize = 0;
    size_t metadataAt = 0;  // where the metadata begins in the patch
    size_t actions[4] = {0, 0, 0, 0};  // SourceRead, TargetRead, SourceCopy, TargetCopy
    uint32_t sourceCrc = 0;
    uint32_t targetCrc = 0;
    uint32_t patchCrc = 0;
};

// False, with `error` set, for every damage ApplyBps can see without the source.
bool ReadBpsInfo(std::span<const uint8_t> patch, BpsInfo& info, std::string& error);

// CRC32 as BPS uses it (the same as zlib's and gzip's).
uint32_t BpsCrc32(const uint8_t* data, size_t size);
