// glibc's <endian.h> conversions for the Windows build, which runs on little-endian x86-64 only.
#pragma once

#include <cstdint>

// Converts integers between host and fixed byte order: the little-endian functions return the
// value unchanged, as the host already stores it so, and the big-endian ones reverse its bytes.
inline uint16_t htole16(uint16_t v) { return v; }
inline uint16_t le16toh(uint16_t v) { return v; }
inline uint32_t htole32(uint32_t v) { return v; }
inline uint32_t le32toh(uint32_t v) { return v; }
inline uint64_t htole64(uint64_t v) { return v; }
inline uint64_t le64toh(uint64_t v) { return v; }
// For example, 0x1234 becomes 0x3412, which this host stores as 0x12 then 0x34, the big-endian
// order.
inline uint16_t htobe16(uint16_t v) { return __builtin_bswap16(v); }
inline uint16_t be16toh(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t htobe32(uint32_t v) { return __builtin_bswap32(v); }
inline uint32_t be32toh(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t htobe64(uint64_t v) { return __builtin_bswap64(v); }
inline uint64_t be64toh(uint64_t v) { return __builtin_bswap64(v); }
