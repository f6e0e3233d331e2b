// Replacing a file only with a complete copy of its new content.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it over
// `path`, so `path` either stays exactly as it was or holds all of `bytes`. An existing file
// keeps its permission bits; a new one gets those of any new file. Through a symbolic link the
// file it points at is replaced. False, with `error` naming the file and the reason, on failure.
bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
