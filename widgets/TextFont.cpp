#include "widgets/TextFont.h"
// STUB
const char* const kFontFileName = "Balcony Angels.ttf";
TTF_Font* TextFont = nullptr;
void InitText() {}
void DrawScreenText(const char*, int, int) {}
void ReopenFont(const char*, int) {}
void CloseFont() {}
