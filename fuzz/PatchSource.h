// The file fuzz_patch applies patches to and edits, shared with the seed maker that makes
// patches of it: noise, then runs and a repeated block, something for every kind of BPS action.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> PatchFuzzSource() {
    std::vector<uint8_t> source(8192);
    uint32_t seed = 12345;
    for (size_t i = 0; i < 4096; ++i) {
        seed = seed * 1664525u + 1013904223u;
        source[i] = uint8_t(seed >> 24);
    }
    for (size_t i = 4096; i < 6144; ++i) source[i] = uint8_t(i / 300);
    std::copy_n(source.begin() + 100, 2048, source.begin() + 6144);
    return source;
}
