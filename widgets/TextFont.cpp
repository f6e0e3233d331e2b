#include "widgets/TextFont.h"

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "widgets/ScreenDamage.h"
#include "widgets/Surface.h"

const char* const kFontFileName = "Balcony Angels.ttf";

std::vector<std::string> FontSearchPaths(const std::string& exePath) {
    const size_t slash = exePath.rfind('/');
    if (slash == std::string::npos) return {};
    const std::string dir = exePath.substr(0, slash + 1);
    return {dir + "../share/tamloedit/" + kFontFileName, dir + kFontFileName, dir + "../" + kFontFileName};
}

namespace {

constexpr int kPointSize = 18;

std::string RunningProgramPath() {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
    // A path that fills the buffer may be cut short: better no fallback than a wrong one.
    if (n <= 0 || size_t(n) >= sizeof exe) return {};
    return std::string(exe, size_t(n));
}

using FileIdentity = TextFont::FileIdentity;

FileIdentity IdentityOf(const struct stat& st) {
    return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// FreeType shares one library among all faces: making and freeing faces must not overlap.
std::mutex faceLock;

// SDL_ttf's font at `path`, or null; `file` tells which file was read. Only regular files are
// read (a named pipe would block).
TTF_Font* OpenFontFile(const char* path, FileIdentity& file) {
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
}

void EnsureTtf() {
    std::lock_guard<std::mutex> hold(faceLock);
    if (!TTF_WasInit()) TTF_Init();
}

bool IsRegularFile(const std::string& name, struct stat& st) { return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode); }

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
        struct stat st {};
        onlyMissing = onlyMissing && !IsRegularFile(name, st);
        passed.push_back(name);
    }
    if (font_) TTF_SetFontStyle(font_, TTF_STYLE_NORMAL);
}

// Whether `path` would give the open font again: the names before it are still no regular files
// and its file is the same, unchanged.
bool TextFont::GivesOpenedFont(const char* path) const {
    if (!font_ || font_ != opened_.font || !path || opened_.asked != path) return false;
    struct stat st {};
    for (const std::string& name : opened_.passed) {
        if (IsRegularFile(name, st)) return false;
    }
    return IsRegularFile(opened_.from, st) && IdentityOf(st) == opened_.file;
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
