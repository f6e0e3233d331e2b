// FileIo.h on Windows: the same promises through the W calls, with UTF-8 names turned into UTF-16.
#include "rom/FileIo.h"

#include <windows.h>
// Windows names its own call ReplaceFile too, as a macro; this file means the one of FileIo.h.
#undef ReplaceFile

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <new>

#include "rom/Utf8Names.h"

namespace {

constexpr char kNotRegular[] = "not a regular file";

bool Fail(const std::string& path, const std::string& why, std::string& error, std::string* reason) {
    error = path + ": " + why;
    if (reason) *reason = why;
    return false;
}

// The texts a Linux build gives for the same failures, so messages and tests read alike; the
// system's own (localised) text for the rest.
std::string SystemReason(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
        return "No such file or directory";
    case ERROR_ACCESS_DENIED:
        return "Permission denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "No space left on device";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return "Cannot allocate memory";
    case ERROR_FILENAME_EXCED_RANGE:
        return "File name too long";
    case ERROR_INVALID_NAME:
        return "Invalid argument";
    default:
        break;
    }
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = n && text ? std::wstring(text, n) : std::wstring();
    if (text) LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' || wide.back() == L'.')) {
        wide.pop_back();
    }
    return wide.empty() ? "system error " + std::to_string(code) : Utf8FromWide(wide);
}

std::string SizeText(size_t bytes) {
    constexpr size_t kMiB = size_t(1) << 20;
    if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// A handle, closed when the scope ends.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (Valid()) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    // Closes now, for callers that must see the close's own failure.
    bool Close() {
        const bool ok = CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

// Opens `name` for its attributes only (folders too), following links; sharing everything, so
// no other program is hindered.
HANDLE OpenForQuery(const std::wstring& name) {
    return CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A regular file: on a disk (not a console, a printer port or a pipe) and not a folder.
bool IsRegular(HANDLE h) {
    if (GetFileType(h) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReadBounded(const std::string& path, FileBytes& bytes, std::string& error, size_t cap, bool refuseAbove,
                 std::string* reason) {
    const std::wstring name = WideFromUtf8(path);
    // Folders open too (backup semantics), so that they are refused as what they are.
    Handle file(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.Valid()) {
        const DWORD failure = GetLastError();
        Handle probe(OpenForQuery(name));
        if (probe.Valid() && !IsRegular(probe.get())) return Fail(path, kNotRegular, error, reason);
        return Fail(path, SystemReason(failure), error, reason);
    }
    if (!IsRegular(file.get())) return Fail(path, kNotRegular, error, reason);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return Fail(path, SystemReason(GetLastError()), error, reason);
    const std::string tooLarge = "larger than " + SizeText(cap) + ", the most this program reads";
    if (refuseAbove && size.QuadPart > 0 && uint64_t(size.QuadPart) > cap) return Fail(path, tooLarge, error, reason);

    // The file may still grow while it is read, so the reads stop one byte past the cap.
    const size_t stop = refuseAbove && cap < SIZE_MAX ? cap + 1 : cap;
    FileBytes data;
    try {
        const size_t guess = size_t(std::min<uint64_t>(uint64_t(std::max<LONGLONG>(size.QuadPart, 0)) + 1, stop));
        data.resize(std::max<size_t>(guess, std::min<size_t>(stop, 1 << 16)));
        size_t got = 0;
        while (got < stop) {
            if (got == data.size()) data.resize(std::min(stop, data.size() * 2));
            const DWORD ask = DWORD(std::min<size_t>(data.size() - got, size_t(1) << 30));
            DWORD n = 0;
            if (!ReadFile(file.get(), data.data() + got, ask, &n, nullptr)) {
                return Fail(path, SystemReason(GetLastError()), error, reason);
            }
            if (n == 0) break;
            got += n;
        }
        if (refuseAbove && got > cap) return Fail(path, tooLarge, error, reason);
        data.resize(got);
    } catch (const std::bad_alloc&) {
        return Fail(path, SystemReason(ERROR_NOT_ENOUGH_MEMORY), error, reason);
    }
    bytes = std::move(data);
    return true;
}

bool WriteAll(HANDLE h, const uint8_t* data, size_t size) {
    while (size > 0) {
        DWORD n = 0;
        if (!WriteFile(h, data, DWORD(std::min<size_t>(size, size_t(1) << 30)), &n, nullptr)) return false;
        if (n == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// The folder part of a name ("" for none), after the last / or \.
std::wstring FolderOf(const std::wstring& name) {
    const size_t cut = name.find_last_of(L"/\\");
    if (cut == std::wstring::npos) return name.size() >= 2 && name[1] == L':' ? name.substr(0, 2) : L"";
    return name.substr(0, cut + 1);
}

// Six characters that differ between calls and processes; a clash is retried by the caller.
std::wstring TempSuffix() {
    static std::atomic<uint64_t> counter{0};
    uint64_t x = GetTickCount64() ^ (uint64_t(GetCurrentProcessId()) << 32) ^ (counter++ * 0x9E3779B97F4A7C15ull);
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    x ^= uint64_t(now.QuadPart) * 0xBF58476D1CE4E5B9ull;
    static const wchar_t kChars[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::wstring suffix;
    for (int i = 0; i < 6; ++i) {
        x ^= x >> 31;
        x *= 0x94D049BB133111EBull;
        suffix += kChars[(x >> 40) % 62];
    }
    return suffix;
}

}  // namespace

bool ReadWholeFile(const std::string& path, FileBytes& bytes, std::string& error, size_t limit, std::string* reason) {
    return ReadBounded(path, bytes, error, limit, true, reason);
}

bool ReadFileHead(const std::string& path, FileBytes& bytes, std::string& error, size_t count, std::string* reason) {
    return ReadBounded(path, bytes, error, count, false, reason);
}

bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error, std::string* reason,
                 LinkRule links) {
    std::wstring target = WideFromUtf8(path);
    DWORD attributes = GetFileAttributesW(target.c_str());
    // A link replaced is no existing file: the move replaces the link itself, not what it leads to.
    if (links == LinkRule::Replace && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        attributes = INVALID_FILE_ATTRIBUTES;
    } else if (attributes != INVALID_FILE_ATTRIBUTES) {
        Handle existing(OpenForQuery(target));
        if (existing.Valid()) {
            // Through a symbolic link the file it points at is replaced, as on Linux.
            if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                wchar_t resolved[MAX_PATH * 4];
                const DWORD n = GetFinalPathNameByHandleW(existing.get(), resolved, DWORD(std::size(resolved)), FILE_NAME_NORMALIZED);
                if (n > 0 && n < std::size(resolved)) {
                    target.assign(resolved, n);
                    attributes = GetFileAttributesW(target.c_str());
                }
            }
            // Moving over a folder or a device would replace it with a plain file, or fail half-way.
            if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Fail(path, "Is a directory", error, reason);
            if (!IsRegular(existing.get())) return Fail(path, kNotRegular, error, reason);
        }
        // The read-only attribute is the user's way to protect a file.
        if (attributes & FILE_ATTRIBUTE_READONLY) return Fail(path, "Permission denied", error, reason);
    } else {
        // A device name ("NUL", "COM1") has no attributes but opens as a device.
        Handle device(OpenForQuery(target));
        if (device.Valid() && !IsRegular(device.get())) return Fail(path, kNotRegular, error, reason);
    }

    const std::wstring folder = FolderOf(target);
    std::wstring temp;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temp = folder + L".tamlo-" + TempSuffix();
        created = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    Handle file(created);
    if (!file.Valid()) {
        const std::string why = SystemReason(GetLastError());
        error = path + ": cannot create a temporary file beside it: " + why;
        if (reason) *reason = why;
        return false;
    }
    bool ok = WriteAll(file.get(), bytes.data(), bytes.size()) && FlushFileBuffers(file.get());
    DWORD failure = ok ? 0 : GetLastError();
    if (!file.Close() && ok) {
        ok = false;
        failure = GetLastError();
    }
    // Keeps the old file's hidden or archive marks, as the Linux build keeps its permission bits.
    if (ok && attributes != INVALID_FILE_ATTRIBUTES) {
        const DWORD kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (kept) SetFileAttributesW(temp.c_str(), kept);
    }
    if (ok && !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        failure = GetLastError();
    }
    if (!ok) {
        DeleteFileW(temp.c_str());
        return Fail(path, SystemReason(failure), error, reason);
    }
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    Handle ha(OpenForQuery(WideFromUtf8(a)));
    Handle hb(OpenForQuery(WideFromUtf8(b)));
    if (!ha.Valid() || !hb.Valid()) return false;
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    if (!GetFileInformationByHandle(ha.get(), &ia) || !GetFileInformationByHandle(hb.get(), &ib)) return false;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}

bool AppendFile::Create(const std::string& path, std::string& error, std::string* reason) {
    Close();
    // CREATE_NEW refuses any existing name, a link included; sharing only reads keeps the file
    // from a second writer, and the system drops that when the process ends.
    HANDLE h = CreateFileW(WideFromUtf8(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail(path, SystemReason(GetLastError()), error, reason);
    handle_ = h;
    path_ = path;
    return true;
}

bool AppendFile::Append(const uint8_t* data, size_t size, std::string& error, std::string* reason) {
    if (!handle_) return Fail(path_, "not open", error, reason);
    if (!WriteAll(static_cast<HANDLE>(handle_), data, size)) return Fail(path_, SystemReason(GetLastError()), error, reason);
    return true;
}

bool AppendFile::Sync(std::string& error, std::string* reason) {
    if (!handle_) return Fail(path_, "not open", error, reason);
    if (!FlushFileBuffers(static_cast<HANDLE>(handle_))) return Fail(path_, SystemReason(GetLastError()), error, reason);
    return true;
}

bool AppendFile::IsOpen() const { return handle_ != nullptr; }

void AppendFile::Close() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    path_.clear();
}

bool LockedByOther(const std::string& path) {
    // A writer shares its journal for reading only: asking for write access meets its refusal.
    HANDLE h = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(h);
    return false;
}
