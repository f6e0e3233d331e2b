#include "rom/FileIo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>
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

// Signals that end a process by default and are sent to end one: a replacement under way removes
// its temporary file before the process ends.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kSignalCount = std::size(kEndingSignals);
// Replacements at once (tamlo-export writes from up to 64 jobs); more wait for a slot.
constexpr ptrdiff_t kTempSlots = 64;

// The temporary files being written, and the dispositions the handler replaced while any is.
struct PendingTemps {
    enum State : int { kFree, kCreating, kNamed };
    struct Slot {
        // kCreating: `path` is complete and `creator` is about to create it; kNamed: it may exist.
        std::atomic<int> state{kFree};
        std::atomic<pid_t> creator{0};
        char path[PATH_MAX] = {};
    };
    Slot slots[kTempSlots];
    // Set by the handler: the process is ending, and no thread may create another temporary file.
    std::atomic<bool> ending{false};
    // The handler reads only the slots; the rest is the replacements', under `lock`.
    std::mutex lock;
    bool taken[kTempSlots] = {};
    std::atomic<ptrdiff_t> active{0};  // slots taken; waited on when all are
    bool installed[kSignalCount] = {};
    struct sigaction previous[kSignalCount] = {};
};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<pid_t>::is_always_lock_free,
              "the handler reads the slots");
// Static because a signal handler can reach nothing else.
constinit PendingTemps pendingTemps;

// Whether a thread other than the handler's own is between naming a file and creating it.
bool OthersCreating(pid_t self) {
    for (const PendingTemps::Slot& slot : pendingTemps.slots) {
        if (slot.state.load() == PendingTemps::kCreating && slot.creator.load() != self) return true;
    }
    return false;
}

// Async-signal-safe: atomics, gettid, nanosleep, unlink, sigaction and raise only. Other threads
// go on while it runs (tamlo-export's jobs): once `ending` is set none starts a file, those
// creating one are given a moment to finish, and then every named file is removed.
void RemoveTempsAndRaise(int signal) {
    pendingTemps.ending.store(true);
    const pid_t self = gettid();
    for (int wait = 0; wait < 1000 && OthersCreating(self); ++wait) {
        const struct timespec moment = {0, 1000000};
        nanosleep(&moment, nullptr);
    }
    for (const PendingTemps::Slot& slot : pendingTemps.slots) {
        if (slot.state.load() != PendingTemps::kFree) unlink(slot.path);
    }
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(signal, &byDefault, nullptr);
    // Blocked until the handler returns, then it ends the process as if no handler had been there.
    raise(signal);
}

// A slot for one temporary file. While any slot is held, each ending signal whose disposition is
// the default removes the named files first; ignored signals and handlers of the program's own are
// left alone. Signals reach whichever thread does not block them, so the handler is process-wide.
class TempCleanup {
public:
    TempCleanup() {
        for (;;) {
            {
                const std::lock_guard<std::mutex> hold(pendingTemps.lock);
                if (pendingTemps.active < kTempSlots) {
                    slot_ = size_t(std::find(std::begin(pendingTemps.taken), std::end(pendingTemps.taken), false) -
                                   std::begin(pendingTemps.taken));
                    pendingTemps.taken[slot_] = true;
                    if (pendingTemps.active++ == 0) Install();
                    return;
                }
            }
            pendingTemps.active.wait(kTempSlots);
        }
    }
    ~TempCleanup() {
        Forget();
        {
            const std::lock_guard<std::mutex> hold(pendingTemps.lock);
            pendingTemps.taken[slot_] = false;
            if (--pendingTemps.active == 0) Restore();
        }
        pendingTemps.active.notify_one();
    }
    TempCleanup(const TempCleanup&) = delete;
    TempCleanup& operator=(const TempCleanup&) = delete;

    // Names the file to remove, before it is created; false when the name cannot be a path at all.
    // Once the handler has begun, the process is ending: the thread waits for that instead.
    bool Name(const std::string& path) {
        if (path.size() >= PATH_MAX) return false;
        PendingTemps::Slot& slot = pendingTemps.slots[slot_];
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.creator.store(gettid());
        slot.state.store(PendingTemps::kCreating);
        // Sequentially consistent with the handler's store and loads: it sees this slot, or this
        // thread sees `ending`.
        if (pendingTemps.ending.load()) {
            slot.state.store(PendingTemps::kFree);
            for (;;) pause();
        }
        return true;
    }
    // The file exists now, or its creation failed; either way the handler no longer waits for it.
    void Created() { pendingTemps.slots[slot_].state.store(PendingTemps::kNamed); }
    void Forget() { pendingTemps.slots[slot_].state.store(PendingTemps::kFree); }

private:
    static void Install() {
        struct sigaction ours {};
        ours.sa_handler = RemoveTempsAndRaise;
        sigemptyset(&ours.sa_mask);
        for (int s : kEndingSignals) sigaddset(&ours.sa_mask, s);
        for (size_t i = 0; i < kSignalCount; ++i) {
            struct sigaction current {};
            pendingTemps.installed[i] = sigaction(kEndingSignals[i], nullptr, &current) == 0 &&
                                        current.sa_handler == SIG_DFL &&
                                        sigaction(kEndingSignals[i], &ours, nullptr) == 0;
            if (pendingTemps.installed[i]) pendingTemps.previous[i] = current;
        }
    }
    static void Restore() {
        for (size_t i = 0; i < kSignalCount; ++i) {
            struct sigaction current {};
            // A handler the program set meanwhile stays.
            if (pendingTemps.installed[i] && sigaction(kEndingSignals[i], nullptr, &current) == 0 &&
                current.sa_handler == RemoveTempsAndRaise) {
                sigaction(kEndingSignals[i], &pendingTemps.previous[i], nullptr);
            }
            pendingTemps.installed[i] = false;
        }
    }

    size_t slot_ = 0;
};

uint64_t RandomBits() {
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != ssize_t(sizeof bits)) bits = 0;
    const auto now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return bits ^ (now * 0x9E3779B97F4A7C15ull) ^ (uint64_t(gettid()) << 40);
}

// Creates ".tamlo-" and six random characters in `folder` as mkstemp would (mode 0600, another
// name when one is taken), but names it to `cleanup` first, so no signal finds it unnamed.
int CreateTemp(const std::filesystem::path& folder, TempCleanup& cleanup, std::string& temp) {
    constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr uint64_t kCharCount = sizeof kChars - 1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t bits = RandomBits();
        std::string name = ".tamlo-";
        for (int i = 0; i < 6; ++i, bits /= kCharCount) name += kChars[bits % kCharCount];
        temp = (folder / name).string();
        if (!cleanup.Name(temp)) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const int failure = errno;
        cleanup.Created();
        if (fd >= 0) return fd;
        cleanup.Forget();
        errno = failure;
        if (failure != EEXIST) return -1;
    }
    return -1;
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
                 std::string* reason, LinkRule links) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    if (links == LinkRule::Follow && fs::is_symlink(target, ec) && fs::exists(target, ec)) {
        fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";

    mode_t mode = NewFileMode();
    struct stat existing;
    // With LinkRule::Replace a link is looked at, not through: the rename replaces the link itself.
    const int looked = links == LinkRule::Follow ? stat(target.c_str(), &existing) : lstat(target.c_str(), &existing);
    if (looked == 0 && !S_ISLNK(existing.st_mode)) {
        // Renaming over a folder, FIFO or device would replace it with a plain file.
        // A folder gets the system's own words, which the editor's box shows in the user's language.
        if (S_ISDIR(existing.st_mode)) return Fail(path, std::strerror(EISDIR), error, reason);
        if (!S_ISREG(existing.st_mode)) return Fail(path, kNotRegular, error, reason);
        if (!WriteBitSet(existing)) return Fail(path, std::strerror(EACCES), error, reason);
        mode = existing.st_mode & 0777;
    }

    // A short fixed name, so a target name near the system's length limit still fits.
    TempCleanup cleanup;
    std::string temp;
    Descriptor fd(CreateTemp(folder, cleanup, temp));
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
    if (!ok) unlink(temp.c_str());
    cleanup.Forget();
    if (!ok) return Fail(path, std::strerror(failure), error, reason);
    Descriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) fsync(dir.get());  // the rename should survive a crash too; a failure here loses nothing
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool AppendFile::Create(const std::string& path, std::string& error, std::string* reason) {
    Close();
    // O_EXCL refuses any existing name, a symbolic link included, so no write follows a link.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return Fail(path, std::strerror(errno), error, reason);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        return Fail(path, std::strerror(code), error, reason);
    }
    fd_ = fd;
    path_ = path;
    return true;
}

bool AppendFile::Append(const uint8_t* data, size_t size, std::string& error, std::string* reason) {
    if (fd_ < 0) return Fail(path_, "not open", error, reason);
    if (!WriteAll(fd_, data, size)) return Fail(path_, std::strerror(errno), error, reason);
    return true;
}

bool AppendFile::Sync(std::string& error, std::string* reason) {
    if (fd_ < 0) return Fail(path_, "not open", error, reason);
    if (fdatasync(fd_) != 0) return Fail(path_, std::strerror(errno), error, reason);
    return true;
}

bool AppendFile::IsOpen() const { return fd_ >= 0; }

void AppendFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

bool LockedByOther(const std::string& path) {
    Descriptor fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return false;
    // Our own lock on another descriptor of the same file conflicts too: flock locks belong to
    // the open file, so this process's own journal also counts as held.
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK;
    flock(fd.get(), LOCK_UN);
    return false;
}
