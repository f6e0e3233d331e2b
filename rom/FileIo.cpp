#include "rom/FileIo.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

namespace {

constexpr char kNotRegular[] = "not a regular file";

bool Fail(const std::string& path, const std::string& why, std::string& error, std::string* reason) {
    error = path + ": " + why;
    if (reason) *reason = why;
    return false;
}

std::string SizeText(size_t bytes) {
    constexpr size_t kMiB = size_t(1) << 20;
    if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// Resizes `data` to `size` bytes, uninitialized. A large buffer is offered huge pages first:
// faulting in 16 MiB page by page costs more than reading the file into it.
void Grow(FileBytes& data, size_t size) {
    constexpr size_t kLarge = size_t(4) << 20;
    if (size >= kLarge && size > data.capacity()) {
        data.reserve(size);
        const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
        const uintptr_t begin = (reinterpret_cast<uintptr_t>(data.data()) + page - 1) & ~(page - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(data.data()) + data.capacity()) & ~(page - 1);
        if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // advice only
    }
    data.resize(size);
}

// Up to `cap` bytes of `path`, or `cap` + 1 with `refuseAbove`, which then reports a file
// longer than `cap` as too large.
bool ReadBounded(const std::string& path, FileBytes& bytes, std::string& error, size_t cap,
                 bool refuseAbove, std::string* reason) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    Descriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (fd.get() < 0) {
        // Some kinds (a socket) cannot even be opened; say what they are rather than why.
        const int failure = errno;
        if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return Fail(path, kNotRegular, error, reason);
        return Fail(path, std::strerror(failure), error, reason);
    }
    if (fstat(fd.get(), &st) != 0) return Fail(path, std::strerror(errno), error, reason);
    if (!S_ISREG(st.st_mode)) return Fail(path, kNotRegular, error, reason);
    const std::string tooLarge = "larger than " + SizeText(cap) + ", the most this program reads";
    if (refuseAbove && st.st_size > 0 && uintmax_t(st.st_size) > cap) return Fail(path, tooLarge, error, reason);

    // The file may still grow while it is read, so the reads stop one byte past the cap.
    const size_t stop = refuseAbove && cap < SIZE_MAX ? cap + 1 : cap;
    FileBytes data;
    try {
        size_t guess = std::min<uintmax_t>(uintmax_t(std::max<off_t>(st.st_size, 0)) + 1, stop);
        Grow(data, std::max<size_t>(guess, std::min<size_t>(stop, 1 << 16)));
        size_t got = 0;
        while (got < stop) {
            if (got == data.size()) Grow(data, std::min(stop, data.size() * 2));
            const ssize_t n = read(fd.get(), data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Fail(path, std::strerror(errno), error, reason);
            if (n == 0) break;
            got += size_t(n);
        }
        if (refuseAbove && got > cap) return Fail(path, tooLarge, error, reason);
        data.resize(got);
    } catch (const std::bad_alloc&) {
        return Fail(path, std::strerror(ENOMEM), error, reason);
    }
    bytes = std::move(data);
    return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

mode_t NewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool InGroup(gid_t group) {
    if (group == getegid()) return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// The write bit of the caller's class, as permissions read before any capability overrides them.
bool WriteBitSet(const struct stat& st) {
    if (st.st_uid == geteuid()) return st.st_mode & S_IWUSR;
    if (InGroup(st.st_gid)) return st.st_mode & S_IWGRP;
    return st.st_mode & S_IWOTH;
}

}  // namespace

bool ReadWholeFile(const std::string& path, FileBytes& bytes, std::string& error, size_t limit,
                   std::string* reason) {
    return ReadBounded(path, bytes, error, limit, true, reason);
}

bool ReadFileHead(const std::string& path, FileBytes& bytes, std::string& error, size_t count,
                  std::string* reason) {
    return ReadBounded(path, bytes, error, count, false, reason);
}

bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error,
                 std::string* reason) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    if (fs::is_symlink(target, ec) && fs::exists(target, ec)) {
        fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";

    mode_t mode = NewFileMode();
    struct stat existing;
    if (stat(target.c_str(), &existing) == 0) {
        // Renaming over a folder, FIFO or device would replace it with a plain file.
        // A folder gets the system's own words, which the editor's box shows in the user's language.
        if (S_ISDIR(existing.st_mode)) return Fail(path, std::strerror(EISDIR), error, reason);
        if (!S_ISREG(existing.st_mode)) return Fail(path, kNotRegular, error, reason);
        if (!WriteBitSet(existing)) return Fail(path, std::strerror(EACCES), error, reason);
        mode = existing.st_mode & 0777;
    }

    // A short fixed name, so a target name near the system's length limit still fits.
    std::string temp = (folder / ".tamlo-XXXXXX").string();
    Descriptor fd(mkstemp(temp.data()));
    if (fd.get() < 0) {
        const std::string why = std::strerror(errno);
        error = path + ": cannot create a temporary file beside it: " + why;
        if (reason) *reason = why;
        return false;
    }
    bool ok = fchmod(fd.get(), mode) == 0 || errno == EPERM;  // some file systems keep no modes
    ok = ok && WriteAll(fd.get(), bytes.data(), bytes.size()) && fsync(fd.get()) == 0;
    int failure = errno;
    if (fd.Close() != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        return Fail(path, std::strerror(failure), error, reason);
    }
    Descriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) fsync(dir.get());  // the rename should survive a crash too; a failure here loses nothing
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
