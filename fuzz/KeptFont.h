// The font as the fuzz targets keep it: opened once for the process, as the editor keeps it from
// one level load to the next (a load that finds the same file keeps it). Opening it for every
// input would cost more than most inputs' scripts.
#pragma once

#include <string>

#include "level/LevelLoader.h"
#include "widgets/TextFont.h"

// Opens the font under the name the loader asks for, and draws every letter a level name can
// show once onto the screen, which must exist: the glyphs SDL_ttf keeps are then all made before
// the first input, and libFuzzer runs again any input that leaves memory allocated, to look for
// a leak. True, for a static's initializer.
inline bool KeepFont() {
    ReopenFont(kFontFileName, 18);
    std::string letters;
    for (int byte = 0; byte < 256; ++byte) letters += NameByteText(byte);
    DrawScreenText(letters.c_str(), 0, 0);
    return true;
}
