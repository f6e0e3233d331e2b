// Reading and replacing the files a user names. Any name may lead anywhere (a folder, a FIFO,
// a device, a huge file), so every read is bounded and refuses what is not a regular file,
// and a file is only ever replaced by a complete copy of its new content.
//
// Each helper returns false on failure with `error` set to "PATH: REASON" and, when `reason`
// is given, *reason set to REASON alone (the system's text, such as "No space left on device",
// or the helper's own, such as "not a regular file").
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <utility>
#include <vector>

// Leaves the bytes a vector grows by uninitialized (other constructions as usual), so a file is
// written into its buffer once instead of being zeroed first: for 16 MiB that is most of the time.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        std::construct_at(p, std::forward<Args>(args)...);
    }
};

#ifndef _WIN32
// A file descriptor, closed when the scope ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, for callers that must see close's own failure.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};
#endif

// A file's bytes as read; converts to std::span<const uint8_t> like any vector.
using FileBytes = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;

// The whole of `path` into `bytes`; a file of more than `limit` bytes is refused without being
// read. A symbolic link is followed; anything but a regular file is refused before any read,
// so a FIFO cannot make it wait. `bytes` is untouched on failure.
bool ReadWholeFile(const std::string& path, FileBytes& bytes, std::string& error, size_t limit,
                   std::string* reason = nullptr);

// At most the first `count` bytes of `path` (fewer when the file is shorter; a longer file is
// fine). Same refusals as ReadWholeFile.
bool ReadFileHead(const std::string& path, FileBytes& bytes, std::string& error, size_t count,
                  std::string* reason = nullptr);

// What a symbolic link at the name to replace stands for. A file the user names is the file the
// link leads to (editors save a linked cartridge into its target); a name the program makes itself
// (a backup, a picture, a patch, a copy for the emulator, the settings) is the link alone, which is
// replaced: a link planted there, even by another user in a shared folder, never redirects a write.
enum class LinkRule { Follow, Replace };

// Writes `bytes` to a temporary file beside `path` (".tamlo-" and six random characters),
// flushes it to disk and renames it over `path`, so `path` either stays exactly as it was or
// holds all of `bytes`; SIGINT, SIGTERM or SIGHUP left at their defaults still end the process
// meanwhile, but remove the temporary file first, and no thread makes another one after that. An
// existing file keeps its permission bits; a new one (or one in place of a link replaced) gets
// those of any new file. A symbolic link is handled as `links` says. An existing file that is not
// a regular file, or whose write bit for the caller's class (owner, group, others) is clear, is
// refused, the superuser included: a read-only file is the user's way to protect it. On Windows the
// read-only attribute stands for the write bit, and the new file replaces the old one through
// MoveFileExW.
bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error,
                 std::string* reason = nullptr, LinkRule links = LinkRule::Follow);

// A file the program keeps appending to while it runs (the recovery journal). Create makes it new
// (a name already taken, by a file or a planted link, is refused: nothing is ever written through a
// link), readable and writable by its owner alone, and holds a lock on it for the object's life,
// which the system drops when the process ends, however it ends: LockedByOther tells a live
// writer's file from one left behind. Each Append reaches the system at once, so a killed process
// loses none of it; Sync takes it to the disk, against a power cut.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile() { Close(); }
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    bool Create(const std::string& path, std::string& error, std::string* reason = nullptr);
    bool Append(const uint8_t* data, size_t size, std::string& error, std::string* reason = nullptr);
    bool Sync(std::string& error, std::string* reason = nullptr);
    bool IsOpen() const;
    const std::string& Path() const { return path_; }
    void Close();

private:
    std::string path_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// True when a live process holds `path` open as an AppendFile.
bool LockedByOther(const std::string& path);

// True when both names lead to the same existing file (same device and inode; on Windows the
// same volume serial number and file index), through symbolic links, hard links or different
// spellings of the path.
bool SameFile(const std::string& a, const std::string& b);
