#include "widgets/TextFont.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>
#ifdef _WIN32
#include <windows.h>

#include <iterator>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "widgets/ScreenDamage.h"
#include "widgets/Surface.h"

const char* const kFontFileName = "Balcony Angels.ttf";

std::vector<std::string> FontSearchPaths(const std::string& exePath) {
#ifdef _WIN32
    const size_t slash = exePath.find_last_of("/\\");
#else
    const size_t slash = exePath.rfind('/');
#endif
    if (slash == std::string::npos) return {};
    const std::string dir = exePath.substr(0, slash + 1);
    return {dir + "../share/tamloedit/" + kFontFileName, dir + kFontFileName, dir + "../" + kFontFileName};
}

namespace {

constexpr int kPointSize = 18;

using FileIdentity = TextFont::FileIdentity;

#ifdef _WIN32

// Names are UTF-8 throughout; Windows takes and gives them in UTF-16.
std::wstring Wide(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::string RunningProgramPath() {
    wchar_t exe[32768];
    const DWORD n = GetModuleFileNameW(nullptr, exe, DWORD(std::size(exe)));
    if (n == 0 || n >= std::size(exe)) return {};
    return Utf8(std::wstring(exe, n));
}

// Whether `name` is a regular file (on a disk, not a folder or a device), and which.
bool RegularFile(const std::string& name, FileIdentity& file) {
    const HANDLE h = CreateFileW(Wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
                         !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(h);
    if (!regular) return false;
    auto join = [](DWORD high, DWORD low) { return (unsigned long long)high << 32 | low; };
    file = FileIdentity{info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
                        join(info.nFileSizeHigh, info.nFileSizeLow),
                        join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime),
                        join(info.ftCreationTime.dwHighDateTime, info.ftCreationTime.dwLowDateTime)};
    return true;
}

#else

std::string RunningProgramPath() {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
    // A path that fills the buffer may be cut short: better no fallback than a wrong one.
    if (n <= 0 || size_t(n) >= sizeof exe) return {};
    return std::string(exe, size_t(n));
}

FileIdentity IdentityOf(const struct stat& st) {
    return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool RegularFile(const std::string& name, FileIdentity& file) {
    struct stat st {};
    if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    file = IdentityOf(st);
    return true;
}

#endif

// FreeType shares one library among all faces: making and freeing faces must not overlap.
std::mutex faceLock;

// SDL_ttf's font at `path`, or null; `file` tells which file was read. Only regular files are
// read (a named pipe would block).
TTF_Font* OpenFontFile(const char* path, FileIdentity& file) {
#ifdef _WIN32
    // SDL opens the file itself, through its UTF-16 name.
    if (!RegularFile(path, file)) return nullptr;
    SDL_RWops* rw = SDL_RWFromFile(path, "rb");
    if (!rw) return nullptr;
    return TTF_OpenFontRW(rw, 1, kPointSize);
#else
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat st {};
    FILE* stream = nullptr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(stream = fdopen(fd, "rb"))) {
        ::close(fd);
        return nullptr;
    }
    file = IdentityOf(st);
    // FreeType reads a few bytes at a time: stdio's buffer serves them.
    SDL_RWops* rw = SDL_RWFromFP(stream, 1);
    if (!rw) {
        fclose(stream);
        return nullptr;
    }
    return TTF_OpenFontRW(rw, 1, kPointSize);  // closes the file itself when it fails
#endif
}

void EnsureTtf() {
    std::lock_guard<std::mutex> hold(faceLock);
    if (!TTF_WasInit()) TTF_Init();
}

}  // namespace

TextFont::~TextFont() { Close(); }

// Opens the first of `path` and the copies found from the running program that SDL_ttf accepts;
// null when none does.
void TextFont::Open(const char* path) {
    font_ = nullptr;
    opened_ = Opened{};
    std::vector<std::string> names = FontSearchPaths(RunningProgramPath());
    if (path) names.insert(names.begin(), path);
    std::vector<std::string> passed;
    bool onlyMissing = true;  // every name passed so far was no regular file
    for (const std::string& name : names) {
        FileIdentity file;
        {
            std::lock_guard<std::mutex> hold(faceLock);
            font_ = OpenFontFile(name.c_str(), file);
        }
        if (font_) {
            if (onlyMissing) opened_ = Opened{font_, path ? path : "", std::move(passed), name, file};
            break;
        }
        FileIdentity other;
        onlyMissing = onlyMissing && !RegularFile(name, other);
        passed.push_back(name);
    }
    if (font_) TTF_SetFontStyle(font_, TTF_STYLE_NORMAL);
}

// Whether `path` would give the open font again: the names before it are still no regular files
// and its file is the same, unchanged.
bool TextFont::GivesOpenedFont(const char* path) const {
    if (!font_ || font_ != opened_.font || !path || opened_.asked != path) return false;
    FileIdentity file;
    for (const std::string& name : opened_.passed) {
        if (RegularFile(name, file)) return false;
    }
    return RegularFile(opened_.from, file) && file == opened_.file;
}

void TextFont::Init() {
    EnsureTtf();
    Close();
    Open(kFontFileName);
}

void TextFont::Draw(ScreenWrites& screen, const char* text, int x, int y) const {
    if (!font_ || !text || !screen.surface) return;
    SDL_Surface* rendered = TTF_RenderText_Solid(font_, text, SDL_Color{255, 255, 255, 0});
    // An empty line has no width, so SDL_ttf gives no surface for it.
    if (!rendered) return;
    BlitSurfaceRect(rendered, ClipRect{0, 0, rendered->w, rendered->h}, screen.surface, x, y, &screen);
    SDL_FreeSurface(rendered);
}

void TextFont::Reopen(const char* path, int /*pointSize: the editor's text is always 18 points*/) {
    EnsureTtf();
    // Any other answer (a file appeared before it, gone, replaced, rewritten, touched) reads anew.
    if (GivesOpenedFont(path)) return;
    Close();
    Open(path);
}

void TextFont::Close() {
    if (font_) {
        std::lock_guard<std::mutex> hold(faceLock);
        TTF_CloseFont(font_);
    }
    font_ = nullptr;
    opened_ = Opened{};
}
