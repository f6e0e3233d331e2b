// What a file held when the program last read or wrote it, so that a later write can tell whether
// another program changed the file meanwhile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct FileStamp {
    uint64_t size = 0;
    int64_t modified = 0;  // the modification time, in the file system's own ticks
    uint64_t hash = 0;     // of the whole content
    bool operator==(const FileStamp&) const = default;
};

// The stamp of `path` as it is now: none when it cannot be read (missing, not a regular file,
// larger than `limit`, no permission).
std::optional<FileStamp> StampOf(const std::string& path, size_t limit);

// The stamp of `path` just read or written whole as `content`: its hash taken from `content`,
// without reading the file again, when the sizes agree; otherwise as StampOf reads it. A change
// made between the write and this look shows as a changed file at the next check, never as none.
std::optional<FileStamp> StampOf(const std::string& path, const uint8_t* content, size_t size, size_t limit);

// Whether `path` no longer holds what `stamp` recorded. The size and the modification time are
// compared first; only when both agree is the file read again and its hash compared, since a
// quick rewrite can keep both. A file that is gone has nothing to lose and counts as unchanged; one
// that cannot be read any more counts as changed.
bool ChangedSince(const std::string& path, const FileStamp& stamp, size_t limit);
