#include "widgets/TextFont.h"

#include <string>
#include <unistd.h>
#include <vector>

#include "widgets/Surface.h"

#ifndef TAMLO_FONT_FALLBACKS
#define TAMLO_FONT_FALLBACKS ""
#endif

const char* const kFontFileName = "Balcony Angels.ttf";
TTF_Font* TextFont = nullptr;

namespace {

constexpr int kPointSize = 18;

// Where the font is looked for after the name the caller gives: the build's copy, the installed
// copy, and the copy beside the running program.
std::vector<std::string> FallbackFontPaths() {
    std::vector<std::string> paths;
    std::string list = TAMLO_FONT_FALLBACKS;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) paths.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string dir(exe, size_t(n));
        size_t slash = dir.rfind('/');
        if (slash != std::string::npos) paths.push_back(dir.substr(0, slash + 1) + kFontFileName);
    }
    return paths;
}

void EnsureTtf() {
    if (!TTF_WasInit()) TTF_Init();
}

// Opens the first of `path` and the fallbacks that SDL_ttf accepts; null when none does.
void OpenFont(const char* path) {
    TextFont = nullptr;
    if (path) TextFont = TTF_OpenFont(path, kPointSize);
    for (const std::string& fallback : FallbackFontPaths()) {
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
