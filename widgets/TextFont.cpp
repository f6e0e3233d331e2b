#include "widgets/TextFont.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "widgets/Surface.h"

const char* const kFontFileName = "Balcony Angels.ttf";
TTF_Font* TextFont = nullptr;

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

// Which file a font was read from; equal identities mean the same, unchanged file.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
    bool operator==(const FileIdentity& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

FileIdentity IdentityOf(const struct stat& st) {
    return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// The open TextFont, the name it was asked for and the file it came from, so that reopening an
// unchanged file keeps the font (FreeType's setup of a face is most of a typical level load).
struct OpenedFont {
    const TTF_Font* font = nullptr;
    std::string asked;                // the name given to ReopenFont
    std::vector<std::string> passed;  // names tried first, none of them a regular file then
    std::string from;                 // the name that gave the font
    FileIdentity file;                // and its file
};
OpenedFont opened;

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
    if (!TTF_WasInit()) TTF_Init();
}

bool IsRegularFile(const std::string& name, struct stat& st) { return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode); }

// Opens the first of `path` and the copies found from the running program that SDL_ttf accepts;
// null when none does.
void OpenFont(const char* path) {
    TextFont = nullptr;
    opened = OpenedFont{};
    std::vector<std::string> names = FontSearchPaths(RunningProgramPath());
    if (path) names.insert(names.begin(), path);
    std::vector<std::string> passed;
    bool onlyMissing = true;  // every name passed so far was no regular file
    for (const std::string& name : names) {
        FileIdentity file;
        TextFont = OpenFontFile(name.c_str(), file);
        if (TextFont) {
            if (onlyMissing) opened = OpenedFont{TextFont, path ? path : "", std::move(passed), name, file};
            break;
        }
        struct stat st {};
        onlyMissing = onlyMissing && !IsRegularFile(name, st);
        passed.push_back(name);
    }
    if (TextFont) TTF_SetFontStyle(TextFont, TTF_STYLE_NORMAL);
}

// Whether `path` would give the open font again: the names before it are still no regular files
// and its file is the same, unchanged.
bool GivesOpenedFont(const char* path) {
    if (!TextFont || TextFont != opened.font || !path || opened.asked != path) return false;
    struct stat st {};
    for (const std::string& name : opened.passed) {
        if (IsRegularFile(name, st)) return false;
    }
    return IsRegularFile(opened.from, st) && IdentityOf(st) == opened.file;
}

}  // namespace

void InitText() {
    EnsureTtf();
    CloseFont();
    OpenFont(kFontFileName);
}

void DrawScreenText(const char* text, int x, int y) {
    if (!TextFont || !text || !screenSurface) return;
    SDL_Surface* rendered = TTF_RenderText_Solid(TextFont, text, SDL_Color{255, 255, 255, 0});
    // An empty line has no width, so SDL_ttf gives no surface for it.
    if (!rendered) return;
    BlitSurfaceRect(rendered, ClipRect{0, 0, rendered->w, rendered->h}, screenSurface, x, y);
    SDL_FreeSurface(rendered);
}

void ReopenFont(const char* path, int /*pointSize: the editor's text is always 18 points*/) {
    EnsureTtf();
    // Any other answer (a file appeared before it, gone, replaced, rewritten, touched) reads anew.
    if (GivesOpenedFont(path)) return;
    CloseFont();
    OpenFont(path);
}

void CloseFont() {
    if (TextFont) TTF_CloseFont(TextFont);
    TextFont = nullptr;
    opened = OpenedFont{};
}
