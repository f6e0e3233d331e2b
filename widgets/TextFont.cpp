#include "widgets/TextFont.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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

// The font file as SDL_ttf reads it: FreeType seeks before nearly every read and reads a few bytes
// at a time, going back and forth between a few tables, so the position is kept here and small
// reads are served from a few aligned blocks read with pread. The file is still opened anew for
// each font.
struct FontFile {
    static constexpr size_t kBlock = 4096;
    static constexpr size_t kBlocks = 8;
    struct Block {
        int64_t start = -1;
        size_t length = 0;
        char bytes[kBlock];
    };
    int fd = -1;
    int64_t size = 0;
    int64_t position = 0;
    size_t nextBlock = 0;  // the block to replace next
    Block blocks[kBlocks];
};

// Reads up to `count` bytes at `at`; the number read.
size_t ReadAt(int fd, char* to, size_t count, int64_t at) {
    size_t got = 0;
    while (got < count) {
        const ssize_t n = pread(fd, to + got, count - got, off_t(at + int64_t(got)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    return got;
}

// Up to `count` bytes at `at` through the blocks; the number copied.
size_t ReadThroughBlocks(FontFile& f, char* to, size_t count, int64_t at) {
    size_t got = 0;
    while (got < count) {
        const int64_t here = at + int64_t(got);
        const int64_t start = here - here % int64_t(FontFile::kBlock);
        FontFile::Block* block = nullptr;
        for (FontFile::Block& b : f.blocks) {
            if (b.start == start) block = &b;
        }
        if (!block) {
            block = &f.blocks[f.nextBlock];
            f.nextBlock = (f.nextBlock + 1) % FontFile::kBlocks;
            block->start = start;
            block->length = ReadAt(f.fd, block->bytes, FontFile::kBlock, start);
        }
        const size_t offset = size_t(here - start);
        if (offset >= block->length) break;
        const size_t n = std::min(count - got, block->length - offset);
        std::memcpy(to + got, block->bytes + offset, n);
        got += n;
    }
    return got;
}

FontFile& FileOf(SDL_RWops* rw) { return *static_cast<FontFile*>(rw->hidden.unknown.data1); }

int FontSeek(SDL_RWops* rw, int offset, int whence) {
    FontFile& f = FileOf(rw);
    const int64_t from = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? f.position : f.size;
    const int64_t to = from + offset;
    if (to < 0 || to > INT32_MAX) return -1;
    f.position = to;
    return int(to);
}

int FontRead(SDL_RWops* rw, void* ptr, int size, int maxnum) {
    FontFile& f = FileOf(rw);
    if (size <= 0 || maxnum <= 0) return 0;
    const size_t wanted = size_t(size) * size_t(maxnum);
    char* to = static_cast<char*>(ptr);
    const size_t got = wanted >= FontFile::kBlock ? ReadAt(f.fd, to, wanted, f.position)
                                                  : ReadThroughBlocks(f, to, wanted, f.position);
    f.position += int64_t(got);
    return int(got / size_t(size));
}

int FontWrite(SDL_RWops*, const void*, int, int) { return -1; }

int FontClose(SDL_RWops* rw) {
    if (!rw) return 0;
    std::unique_ptr<FontFile> file(static_cast<FontFile*>(rw->hidden.unknown.data1));
    if (file) ::close(file->fd);
    SDL_FreeRW(rw);
    return 0;
}

// SDL_ttf's font at `path`, or null. Only regular files are read (a named pipe would block).
TTF_Font* OpenFontFile(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat st {};
    SDL_RWops* rw = nullptr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(rw = SDL_AllocRW())) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique_for_overwrite<FontFile>();
    file->fd = fd;
    file->size = st.st_size;
    rw->seek = FontSeek;
    rw->read = FontRead;
    rw->write = FontWrite;
    rw->close = FontClose;
    rw->hidden.unknown.data1 = file.release();
    return TTF_OpenFontRW(rw, 1, kPointSize);  // closes the file itself when it fails
}

void EnsureTtf() {
    if (!TTF_WasInit()) TTF_Init();
}

// Opens the first of `path` and the copies found from the running program that SDL_ttf accepts;
// null when none does.
void OpenFont(const char* path) {
    TextFont = nullptr;
    if (path) TextFont = OpenFontFile(path);
    if (!TextFont) {
        for (const std::string& fallback : FontSearchPaths(RunningProgramPath())) {
            TextFont = OpenFontFile(fallback.c_str());
            if (TextFont) break;
        }
    }
    if (TextFont) TTF_SetFontStyle(TextFont, TTF_STYLE_NORMAL);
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
    CloseFont();
    OpenFont(path);
}

void CloseFont() {
    if (TextFont) TTF_CloseFont(TextFont);
    TextFont = nullptr;
}
