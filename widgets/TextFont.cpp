#include "widgets/TextFont.h"

#include <string>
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

void EnsureTtf() {
    if (!TTF_WasInit()) TTF_Init();
}

// Opens the first of `path` and the copies found from the running program that SDL_ttf accepts;
// null when none does.
void OpenFont(const char* path) {
    TextFont = nullptr;
    if (path) TextFont = TTF_OpenFont(path, kPointSize);
    for (const std::string& fallback : FontSearchPaths(RunningProgramPath())) {
        if (TextFont) break;
        TextFont = TTF_OpenFont(fallback.c_str(), kPointSize);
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
