// The one font and text drawn straight onto the screen surface.
#pragma once

#include <SDL/SDL_ttf.h>

extern const char* const kFontFileName;  // "Balcony Angels.ttf"
extern TTF_Font* TextFont;               // null when no font file could be opened

void InitText();
// White text with its top-left corner at (x, y); draws nothing without a font.
void DrawScreenText(const char* text, int x, int y);
void ReopenFont(const char* path, int pointSize);
void CloseFont();
