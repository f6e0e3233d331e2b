// Pictures of whole levels, painted by the editor's own code, and their PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LevelPicture {
    int width = 0;   // map width in squares * 32
    int height = 0;  // 192
    std::vector<uint8_t> rgb;  // height rows of width pixels, each pixel red, green, blue
};

enum class RenderStatus {
    Rendered,
    Damaged,    // the editor would have reported the cartridge as damaged
    NoMap,      // the level's map is 0 squares wide
    NoSurface,  // the editor's surfaces could not be made
};

// Draws level n (0-49) of the cartridge held in romImage as the editor shows it, whole: the map
// at one screen pixel per pixel and, with `withObjects`, the objects and their ranges (no cursor,
// no selection frame). Needs the screen surface. Every level starts from a freshly built editor
// holding only the cartridge's banks, so a picture never depends on the level drawn before it;
// the globals are left as the level's drawing left them. `picture` is set only when Rendered.
RenderStatus RenderLevel(int n, bool withObjects, LevelPicture& picture);

// Writes an 8-bit RGB PNG through a temporary file beside `path` renamed into place, so `path`
// is either left as it was or holds the whole picture. False with `error` set otherwise.
bool WritePng(const std::string& path, const LevelPicture& picture, std::string& error);
