// The one font and text drawn straight onto the screen surface.
#pragma once

#include <SDL/SDL_ttf.h>

#include <string>
#include <vector>

extern const char* const kFontFileName;  // "Balcony Angels.ttf"
extern TTF_Font* TextFont;               // null when no font file could be opened

void InitText();
// White text with its top-left corner at (x, y); draws nothing without a font.
void DrawScreenText(const char* text, int x, int y);
void ReopenFont(const char* path, int pointSize);
void CloseFont();

// Where the font is looked for, in order, after the name given (the working directory for the
// usual relative name), by the program at `exePath`: the installed copy in ../share/tamloedit/
// beside bin/, the copy beside the program (the build folder), and one folder up (the tools and
// tests inside the build folder). Empty for a path without a folder.
std::vector<std::string> FontSearchPaths(const std::string& exePath);
